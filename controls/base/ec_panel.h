#pragma once
// The skinned container of every window, and the pages it shows one at a time.
//
// A panel's picture is cut into five columns by three rows: the corners and the fixed-width
// centre pieces of the top and bottom edges keep their size, the other edge pieces are
// stretched or tiled by the style's fill modes, and the centre is drawn only with FillCenter.
// Pages switch at once, or with AnimatePages by sliding the old page out and the new one in.

#include "controls/base/ec_control.h"
#include "controls/geometry/control_geometry.h"
#include "controls/styles/skin_styles.h"
#include "foundation/ui/form_utils.h"
#include "imaging/editor/base_image_edit.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace woc {

// The edges of the five columns and three rows: source columns s0..s5, destination columns
// d0..d5, source rows r0..r3, destination rows e0..e3.
struct TSliceEdges {
    std::array<int, 6> S{};
    std::array<int, 6> D{};
    std::array<int, 4> R{};
    std::array<int, 4> E{};
};

// From the picture size, the panel size, the borders and the centre width.
TSliceEdges ComputeSliceEdges(QSize picture, QSize panel, int left, int top, int right, int bottom, int centerWidth);

// The tiles [start, end) that cover [d0, d1) with a source of `sourceSize`, by the fill mode;
// none for a source of size 0.
std::vector<std::pair<int, int>> FillTiles(TFillMode mode, int d0, int d1, int sourceSize);
// The horizontal mode of column 3: the tiling directions swap.
TFillMode MirroredFillMode(TFillMode mode);

class TECPage;

class TECPanel : public TECControl, public IAlignClient, public IECClonablePanel {
    Q_OBJECT
    Q_PROPERTY(QByteArray Style READ Style WRITE SetStyle)
    Q_PROPERTY(bool FillCenter READ FillCenter WRITE SetFillCenter)
    Q_PROPERTY(bool AnimatePages READ AnimatePages WRITE SetAnimatePages)

public:
    explicit TECPanel(QWidget* parent = nullptr);
    ~TECPanel() override;

    QByteArray Style() const { return m_styleName; }
    void SetStyle(const QByteArray& name);
    bool FillCenter() const { return m_fillCenter; }
    void SetFillCenter(bool value);
    bool AnimatePages() const { return m_animatePages; }
    void SetAnimatePages(bool value) { m_animatePages = value; }
    // Set while the form is being built: pages then switch at once.
    bool Loading() const { return m_loading; }
    void SetLoading(bool value) { m_loading = value; }

    TECPage* ActivePage() const;
    void SetActivePage(TECPage* page);
    // Moved along with every page slide (a dialog's start page).
    QPointer<QWidget> CompanionPage;
    // Called at the end of PaintBackground with the panel as sender.
    std::function<void(QObject* sender, QPainter& painter)> OnPaintBackGnd;

    void ApplyStyle() override;
    void LoadSkinPictures() override;
    void ReleaseSkinPictures() override;
    void PaintBackground(QPainter& painter) override;
    void AdjustClientRect(QRect& rect) const override;
    // A copy with copies of its styled children (panels, labels, images, buttons), shown in
    // `parent` (panel_clone.cpp).
    QWidget* ClonePanel(QWidget* parent) override;

    // The style record in use (never null once constructed).
    const TPanelStyle& PanelStyle() const { return *m_style; }
    TECPictureResource* CurrentPicture() const { return m_current; }
    const TSliceEdges& SliceEdges() const { return m_edges; }
    bool IsSliding() const { return bool(m_animator); }

protected:
    bool event(QEvent* event) override;

private:
    void SwitchToPage(TECPage* page);
    void SlideFinished(TControlMoveAnimator* animator, int tag);
    void StartSlide(QWidget* page, const TControlMove& move, int tag);
    void FillPiece(QPainter& painter, const QImage& bitmap, const QRect& source, const QRect& target,
                   TFillMode modeX, TFillMode modeY);

    TECPictureResource* m_normal = nullptr;
    TECPictureResource* m_disabled = nullptr;
    TECPictureResource* m_current = nullptr;
    bool m_fillCenter = false;
    const TPanelStyle* m_style = nullptr;
    QByteArray m_styleName;
    QPointer<TECPage> m_activePage;
    TSliceEdges m_edges;
    bool m_animatePages = false;
    bool m_loading = false;
    std::unique_ptr<TControlMoveAnimator> m_animator;
    QPointer<TECPage> m_pendingPage;
};

// A page of a panel: hidden when made; shown, it becomes its panel's active page.
class TECPage : public TECPanel {
    Q_OBJECT

public:
    explicit TECPage(QWidget* parent = nullptr);

    TControlMove ControlMoveOnEnabling;
    TControlMove ControlMoveOnDisabling;
    void SetControlMoveOnEnabling(const TControlMove& move) { ControlMoveOnEnabling.CopyFrom(move); }
    void SetControlMoveOnDisabling(const TControlMove& move) { ControlMoveOnDisabling.CopyFrom(move); }

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace woc
