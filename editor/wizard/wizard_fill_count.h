#pragma once
// The fill count as the wizard's photos page shows it: the page-count gauge with a price mark per
// book size, the filled-pages and price texts, and the photos that do not fit (the count, the
// gauge's and the info button's hint). Specific layout is counted on the spot; automatic layout
// comes from the fill-count worker's trial, whose progress and result reach ShowAutomatic and
// ShowResult through queued calls into this object.
//
// Main thread.

#include "controls/lists/photobook_gauge.h"
#include "editor/wizard/fill_count_display.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

namespace woc {

class TECLabel;

// The book the fill count measures.
struct TFillCountBook {
    std::vector<TWizardSizeOption> Options; // in the size list's order
    // The book's fixed leading pages (the editable insides of the covers).
    int FixedPages = 0;
    // The page whose first print area the photos start on.
    int FirstPageIndex = 1;
    // The pages shown for the first n print areas the photos fill (ShownPageCount over the
    // book); none: n + FirstPageIndex - 1.
    std::function<int(int areas)> ShownPages;

    // The largest maximum of the size options; 0 without options.
    int MaxPageCount() const;
    // The first option's minimum; 0 without options.
    int MinPageCount() const;
    int Capacity() const { return MaxPageCount() + FixedPages; }
    int Shown(int areas) const;
};

// The controls it fills; any may be missing.
struct TFillCountControls {
    QWidget* GaugePlaceholder = nullptr;
    TECLabel* FilledPagesTitleLabel = nullptr;
    TECLabel* FilledPagesLabel = nullptr;
    TECLabel* PriceTitleLabel = nullptr;
    TECLabel* PriceLabel = nullptr;
    TECLabel* NotInsertableLabel = nullptr;
    QWidget* BookFullInfoButton = nullptr;
};

class TWizardFillCount : public QObject {
    Q_OBJECT

public:
    struct TSettings {
        int GaugeAdditionalPages = 0;
        bool ShowMaxPagesWhenOnlyOnePicCount = false;
    };

    TWizardFillCount(const TFillCountControls& controls, const TSettings& settings, QObject* parent = nullptr);
    ~TWizardFillCount() override;

    // A new book: the gauge's scale and price marks, then 0 pages shown.
    void PrepareForBook(const TFillCountBook& book);
    const TFillCountBook& Book() const { return m_book; }

    // Specific layout: `photos` at `perPage` a page (the chosen layout's frames).
    void ShowSpecific(int photos, int perPage);
    // Automatic layout, from the trial: pages shown so far, pages expected, photos not placed
    // (-1 not yet known), whether the pass is done.
    void ShowAutomatic(int shown, int expected, int notPlaced, bool final);
    // The photos that do not fit; 0 hides the count, the hint and the info button.
    void ShowOverflow(int count);

    int CurrentPageCount() const { return m_currentPageCount; }
    int OverflowCount() const { return m_overflow; }
    // The book size for the current page count (as the finish page names it); -1 none.
    int CurrentOption() const;
    QString SizeName() const;
    // The price of that size for display; empty without one or with a negative price.
    QString PriceText() const;
    TPhotobookGauge* Gauge() const { return m_gauge; }

    // The too-many text the gauge and the info button show as their hint.
    QString TooManyText;
    // Runs whenever the overflow count changed.
    std::function<void(int count)> OverflowChanged;
    // Runs after every count shown.
    std::function<void()> Shown;

private:
    void MakeGauge();
    void Show(const TFillCountDisplay& display);
    void EnableDisplay();

    TFillCountControls m_c;
    TSettings m_settings;
    TFillCountBook m_book;
    QPointer<TPhotobookGauge> m_gauge;
    int m_currentPageCount = 0;
    int m_overflow = 0;
};

// "-" without a size or with a negative price, else the price for display.
QString GaugePriceText(const std::vector<TWizardSizeOption>& options, int option);

} // namespace woc
