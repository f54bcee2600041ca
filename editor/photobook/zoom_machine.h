#pragma once
// The zoom combo of a control that shows one page inside a scroll box (the product designer of
// the photo book editor, the zoom panel of the page preview): a fit-to-window entry, the preset
// percentages between the fit and the largest zoom (the page's larger side at 2000 pixels), and
// "Whole page size". A zoom at the fit makes the control fill its parent; a larger one sizes it
// and centres it horizontally. Every zoom is a whole percentage.
//
// Main thread. After a zoom the combo applied, ZoomApplied is emitted.

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QWidget;

namespace woc {

class TProductDesigner;

class TZoomMachine : public QObject {
    Q_OBJECT

public:
    using TSizeSource = std::function<float()>;

    // The page size in screen pixels at 100 %.
    TZoomMachine(QWidget* control, float pageWidth, float pageHeight, QComboBox* combo);
    // The designer variant: the page size comes from the two callbacks, and the designer's
    // margins around its page area are added to the zoomed size.
    static std::unique_ptr<TZoomMachine> CreateForDesigner(TProductDesigner* designer, TSizeSource pageWidth,
                                                           TSizeSource pageHeight, QComboBox* combo);
    ~TZoomMachine() override;
    TZoomMachine(const TZoomMachine&) = delete;
    TZoomMachine& operator=(const TZoomMachine&) = delete;

    // Recomputes the fit and the largest zoom and refills the combo; with forceFit, or when the
    // current zoom is below the fit, the control returns to filling its parent.
    void UpdateZoomList(bool forceFit);
    // Reads the combo's text and applies it (a selection or Enter in the combo).
    void ApplyComboText();

    // The value of a zoom text: "Whole page size" gives the fit; a text that is no integer shows
    // "Not a valid value." and gives 0.
    int ReadZoomText(const QString& text) const;

    int FitZoom() const { return m_fitZoom; }
    int LargestZoom() const { return m_largestZoom; }
    int CurrentZoom() const { return m_currentZoom; }
    // The control fills its parent (fit mode).
    bool FitMode() const;
    QSize ExtraSize() const { return {m_extraWidth, m_extraHeight}; }

    float PageWidth() const;
    float PageHeight() const;

    // The widget whose size the fit and the centring use (the control's parent when none): a
    // control in a scroll area fits the area's viewport, not the scrolled content it widens.
    void SetFitArea(QWidget* area) { m_fitArea = area; }

Q_SIGNALS:
    // A zoom chosen in the combo was applied: the control has its new size (or fills its parent
    // again), so whatever scrolls it can fit its content to it.
    void ZoomApplied();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Bind();
    void ShowMessage(const QString& text) const;

    const QWidget* FitArea() const;

    QWidget* m_control;
    QComboBox* m_combo;
    QWidget* m_fitArea = nullptr;
    TProductDesigner* m_designer = nullptr;
    float m_pageWidth = 0;
    float m_pageHeight = 0;
    TSizeSource m_pageWidthSource;
    TSizeSource m_pageHeightSource;
    QStringList m_presets;
    int m_lowest = 25;
    int m_highest = 250;
    int m_fitZoom = 0;
    int m_largestZoom = 100;
    int m_currentZoom = 0;
    int m_extraWidth = 0;
    int m_extraHeight = 0;
    bool m_filling = false;
};

} // namespace woc
