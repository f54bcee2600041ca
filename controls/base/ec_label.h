#pragma once
// The light-weight members of the styled controls: a skin picture by name, a label whose text
// is one of the program's byte strings drawn in its style's font (with an optional shadow), an
// invisible grid that places sibling controls by its table style, and a progress gauge drawn
// from two pictures.

#include "controls/base/ec_control.h"
#include "controls/styles/skin_styles.h"
#include "controls/styles/table_style.h"
#include "imaging/editor/base_image_edit.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace woc {

// ---- Rules -------------------------------------------------------------------------------------

// One control of a table: its first column (or row), span and size.
struct TSpanItem {
    int Start = 0;
    int Span = 1;
    int Size = 0;
};
// The column widths (or row heights): single spans first, then wider ones, each widening its
// columns in proportion to their sizes; a span over columns that are all 0 wide is split evenly
// (the first columns take the remainder).
std::vector<int> DistributeSpans(int count, int maxSpan, const std::vector<TSpanItem>& items);

// The pieces of a gauge bar of width `width` from a picture `pictureWidth` wide: the caps
// unscaled, the middle (only in Stretch mode) stretched between them.
struct TGaugeBar {
    QRect LeftSource, LeftTarget;
    QRect MiddleSource, MiddleTarget; // empty: no middle
    QRect RightSource, RightTarget;
};
TGaugeBar GaugeBarPieces(QSize picture, int centerWidth, int width, TFillMode mode);
// The width of the fore bar: width x progress / 100, rounded.
int GaugeForeWidth(int width, int progress);

// ---- Controls ----------------------------------------------------------------------------------

// One skin picture, stretched over the control.
class TECImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QByteArray ResourceID READ ResourceID WRITE SetResourceID)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool AvailableInDesignMode READ AvailableInDesignMode WRITE SetAvailableInDesignMode)

public:
    explicit TECImage(QWidget* parent = nullptr);
    ~TECImage() override;

    QByteArray ResourceID() const { return m_resourceId; }
    void SetResourceID(const QByteArray& id);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);
    bool AvailableInDesignMode() const { return m_availableInDesignMode; }
    void SetAvailableInDesignMode(bool value) { m_availableInDesignMode = value; }
    uint32_t Color = 0xFFFFFF;
    TECPictureResource* Picture() const { return m_picture; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AdjustToPicture();

    TECPictureResource* m_picture = nullptr;
    QByteArray m_resourceId;
    bool m_autoSize = false;
    bool m_availableInDesignMode = true;
    bool m_adjusting = false;
};

// Text in the label style's font; the caption is a byte string (marked UTF-8 or ANSI). Without
// Active the label lets the mouse through to what lies below.
class TECLabel : public QWidget, public IECLabel {
    Q_OBJECT
    Q_PROPERTY(QByteArray Style READ Style WRITE SetStyle)
    Q_PROPERTY(QByteArray Caption READ Caption WRITE SetLabelCaption)
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(bool AvailableInDesignMode READ AvailableInDesignMode WRITE SetAvailableInDesignMode)

public:
    explicit TECLabel(QWidget* parent = nullptr);

    QByteArray Style() const { return m_styleName; }
    void SetStyle(const QByteArray& name);
    QByteArray Caption() const { return m_caption; }
    void SetLabelCaption(const QByteArray& caption);
    QString WideCaption() const;
    void SetWideCaption(const QString& text);
    bool Active() const { return m_active; }
    void SetActive(bool value);
    bool AvailableInDesignMode() const { return m_availableInDesignMode; }
    void SetAvailableInDesignMode(bool value) { m_availableInDesignMode = value; }
    bool ShowAccelChar = true;
    bool WordWrap = false;
    bool AutoSize = false;
    Qt::Alignment Alignment() const { return m_alignment; }
    uint32_t ShadowColor() const { return m_shadowColor; }
    // The font the caption is drawn in now (the style's, else the widget's).
    QFont TextFont() const;
    // Byte dumps of the text for the form designer; empty for an empty text.
    QStringList GetTextDump() const;

    void ApplyStyle();

    // The picture editing engine writes into the label and finds it by its tag.
    void SetCaption(const QString& text) override { SetWideCaption(text); }
    int Tag() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const TLabelData* m_style;
    QByteArray m_styleName;
    QByteArray m_caption;
    bool m_active = true;
    bool m_availableInDesignMode = true;
    int m_disabledIndex = 0;
    uint32_t m_shadowColor = kNoColor;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_transparent = true;
};

// An invisible grid placing the parent's controls named by its table style's cells.
class TECTable : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QByteArray Style READ Style WRITE SetStyle)

public:
    explicit TECTable(QWidget* parent = nullptr);

    QByteArray Style() const { return m_styleName; }
    void SetStyle(const QByteArray& name);
    void ApplyStyle();
    const std::vector<int>& ColumnWidths() const { return m_columnWidths; }
    const std::vector<int>& RowHeights() const { return m_rowHeights; }

protected:
    bool event(QEvent* event) override;

private:
    QByteArray m_styleName;
    std::vector<int> m_columnWidths;
    std::vector<int> m_rowHeights;
    // The controls of the cells, kept here: the style record is shared by every table of it.
    std::vector<QPointer<QWidget>> m_cellControls;
};

// A progress bar from the "progress" style's back and fore pictures.
class TECGauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QByteArray Style READ Style WRITE SetStyle)
    Q_PROPERTY(int Progress READ Progress WRITE SetProgress)

public:
    explicit TECGauge(QWidget* parent = nullptr);
    ~TECGauge() override;

    QByteArray Style() const { return m_styleName; }
    void SetStyle(const QByteArray& name);
    int Progress() const { return m_progress; }
    void SetProgress(int value);
    void ApplyStyle();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawBar(QPainter& painter, TECPictureResource* picture, int width);

    const TECProgressStyle* m_style;
    QByteArray m_styleName;
    int m_progress = 0;
    TECPictureResource* m_back = nullptr;
    TECPictureResource* m_fore = nullptr;
};

} // namespace woc
