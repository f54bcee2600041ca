#pragma once
// The splitter painted from its "splitter" style. It sits beside an aligned control of the same
// parent and, dragged with the left button, resizes that control (live) within MinSize and what
// the parent's other aligned controls leave; the geometry layer then moves the splitter and the
// client-aligned control along. No QSplitter: the neighbours keep their own alignment, so forms
// whose layout Forms.dat changes keep working.

#include "controls/geometry/control_geometry.h"
#include "controls/styles/skin_styles.h"
#include "foundation/messages/progress.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace woc {

// ---- Rules -------------------------------------------------------------------------------------

// One stretch of the splitter picture along the splitter's length.
struct TSplitterPiece {
    int SourceStart = 0;
    int SourceLength = 0;
    int TargetStart = 0;
    int TargetLength = 0;
    bool operator==(const TSplitterPiece&) const = default;
};
// The pieces of a picture `pictureLength` long over a splitter `controlLength` long. With
// 0 < centerSize < pictureLength: both ends (e = (pictureLength - centerSize) / 2 pixels of the
// picture, rounded half to even) stretch over the halves beside a centre that keeps its size;
// the end piece is the picture's last e pixels, so it never reads past the picture. Otherwise
// one piece: the whole picture over the whole splitter. Pieces with no target are left out.
std::vector<TSplitterPiece> SplitterPieces(int pictureLength, int centerSize, int controlLength);

// The size a drag gives the resized control: its size at the press plus the drag (minus for a
// control right of or below the splitter), held to minSize..maxSize (minSize winning when they
// cross); with autoSnap, a size at or below minSize becomes 0.
int SplitterDragSize(TAlign align, int startSize, int drag, int minSize, int maxSize, bool autoSnap);

// ---- Control -----------------------------------------------------------------------------------

class TECSplitter : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QByteArray Style READ Style WRITE SetStyle)
    Q_PROPERTY(int MinSize READ MinSize WRITE SetMinSize)
    Q_PROPERTY(bool AutoSnap READ AutoSnap WRITE SetAutoSnap)

public:
    // Left-aligned and 3 pixels wide until its style says otherwise.
    explicit TECSplitter(QWidget* parent = nullptr);
    ~TECSplitter() override;

    QByteArray Style() const { return m_styleName; }
    void SetStyle(const QByteArray& name);
    void ApplyStyle();
    int MinSize() const { return m_minSize; }
    void SetMinSize(int value) { m_minSize = std::max(0, value); }
    bool AutoSnap() const { return m_autoSnap; }
    void SetAutoSnap(bool value) { m_autoSnap = value; }
    const TSplitterStyle& StyleData() const { return *m_style; }

    // The sibling the splitter resizes: the visible, enabled control touching it on the side its
    // alignment faces (left of an alLeft splitter, ...); nullptr without one or when unaligned.
    QWidget* FindControl() const;

    // After a drag that changed the control's size.
    TNotifyEvent OnMoved;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void UpdateCursor();
    bool Vertical() const; // the drag runs left-right
    void ResizeControl(int newSize);

    const TSplitterStyle* m_style;
    QByteArray m_styleName;
    TECPictureResource* m_picture = nullptr;
    int m_minSize = 30;
    bool m_autoSnap = true;
    // The drag in progress.
    QPointer<QWidget> m_control;
    QPoint m_pressGlobal;
    int m_startSize = 0;
    int m_maxSize = 0;
    bool m_moved = false;
};

} // namespace woc
