#pragma once
// What the wizard shows of the fill count: the book size option a page count falls into, the
// filled-pages and price texts, and the messages about photos that do not fit.

#include <QString>

#include <vector>

namespace woc {

// One size option of a format: its page range and price (negative: none).
struct TWizardSizeOption {
    int MinPageCount = 0;
    int MaxPageCount = 0;
    double Price = -1;
    QString Name;
};

// The option with the smallest minimum among those whose maximum reaches `pages`; -1 none.
int SizeOptionForPages(const std::vector<TWizardSizeOption>& options, int pages);

struct TFillCountDisplay {
    int CurrentPageCount = 0;
    int Option = -1; // the size option shown, -1 none
    QString FilledPages; // "shown/capacity", or "calculating..."
    int GaugeFirst = 0;
    int GaugeSecond = 0;
};

// Specific layout: `shown` pages of prints filled, `needed` pages the photos need.
TFillCountDisplay SpecificFillCountDisplay(const std::vector<TWizardSizeOption>& options, int fixedPages,
                                           int shown, int needed);
// Automatic layout, from the trial's progress: `shown` pages so far, `second` the pages expected.
TFillCountDisplay AutomaticFillCountDisplay(const std::vector<TWizardSizeOption>& options, int fixedPages,
                                            int maxPageCount, int shown, int second, bool final);

// "%d images can not be added to the photobook" above 0, else empty.
QString NotInsertableText(int count);
// The message after an add or a trial that overfilled the book.
QString BookFullText(int count);

} // namespace woc
