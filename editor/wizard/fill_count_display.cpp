/*
 * Turns the wizard's fill count into a size option, a filled-pages text and two gauge values. Both
 * display functions take the fixed pages off before SizeOptionForPages compares the count with the
 * options, and FilledText adds them back to the capacity. Nothing is kept between calls.
 */
#include "editor/wizard/fill_count_display.h"

#include "app/core/language_texts.h"

#include <algorithm>

namespace woc {

int SizeOptionForPages(const std::vector<TWizardSizeOption>& options, int pages)
{
    int best = -1;
    // With options 20-40 and 30-80, 25 pages give the first and 41 the second. A count below every
    // minimum still gets an option, and equal minimums keep the earlier one.
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].MaxPageCount >= pages &&
            (best < 0 || options[i].MinPageCount < options[size_t(best)].MinPageCount))
            best = int(i);
    return best;
}

namespace {

QString FilledText(const std::vector<TWizardSizeOption>& options, int fixedPages, int shown, int option)
{
    // Without an option reaching the count the book's largest size is the measure.
    int capacity = 0;
    if (option >= 0)
        capacity = options[size_t(option)].MaxPageCount;
    else
        for (const TWizardSizeOption& o : options)
            capacity = std::max(capacity, o.MaxPageCount);
    return QStringLiteral("%1/%2").arg(shown).arg(fixedPages + capacity);
}

} // namespace

TFillCountDisplay SpecificFillCountDisplay(const std::vector<TWizardSizeOption>& options, int fixedPages,
                                           int shown, int needed)
{
    TFillCountDisplay d;
    // Pages beyond the photos' need do not raise the option: 30 shown, 26 needed and 2 fixed look
    // up 24 pages, while the text still says 30.
    d.CurrentPageCount = needed >= 1 ? std::min(shown, needed) : shown;
    d.Option = SizeOptionForPages(options, d.CurrentPageCount - fixedPages);
    d.FilledPages = FilledText(options, fixedPages, shown, d.Option);
    d.GaugeFirst = shown;
    d.GaugeSecond = std::max(needed, shown);
    return d;
}

TFillCountDisplay AutomaticFillCountDisplay(const std::vector<TWizardSizeOption>& options, int fixedPages,
                                            int maxPageCount, int shown, int second, bool final)
{
    TFillCountDisplay d;
    d.CurrentPageCount = shown;
    if (final) {
        // The cap keeps an overfilled count on an option: 90 shown with 2 fixed and a maximum of
        // 80 looks up 80, not 88.
        d.Option = SizeOptionForPages(options, std::min(shown - fixedPages, maxPageCount));
        d.FilledPages = FilledText(options, fixedPages, shown, d.Option);
    } else {
        d.FilledPages = QStringLiteral("calculating...");
    }
    d.GaugeFirst = shown;
    d.GaugeSecond = std::max(second, shown);
    return d;
}

QString NotInsertableText(int count)
{
    return count > 0 ? LanguageTextOrKey("%d images can not be added to the photobook")
                           .replace(QLatin1String("%d"), QString::number(count))
                     : QString();
}

QString BookFullText(int count)
{
    return LanguageTextOrKey("The maximum size of the photobook has been reached. %d pictures could not be added."
                             "<br><br>Remove pictures in order to add new ones.")
        .replace(QLatin1String("%d"), QString::number(count));
}

} // namespace woc
