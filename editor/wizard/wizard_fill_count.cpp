/*
 * Turns page and photo counts into the gauge, the texts and the overflow hint. PrepareForBook
 * comes first: it stores the book that later counts are measured against and makes the gauge, so a
 * count shown earlier would find no size options. A specific or automatic count is then made into
 * a display and passes through Show, while the photos left over go separately through
 * ShowOverflow. The size name and price asked for later are derived from the page count Show last
 * stored, not from the labels.
 */
#include "editor/wizard/wizard_fill_count.h"

#include "app/core/price_texts.h"
#include "controls/base/ec_label.h"
#include "controls/lists/photobook_gauge.h"
#include "editor/wizard/user_input.h"
#include "foundation/log/log.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace woc {

int TFillCountBook::MaxPageCount() const
{
    int most = 0;
    for (const TWizardSizeOption& o : Options)
        most = std::max(most, o.MaxPageCount);
    return most;
}

// The front option is the smallest book because the options arrive sorted by their lowest page
// count; an unsorted list would give a wrong gauge minimum.
int TFillCountBook::MinPageCount() const { return Options.empty() ? 0 : Options.front().MinPageCount; }

int TFillCountBook::Shown(int areas) const
{
    // Without the function, each area counts as a page and the pages before the first filled one
    // are added: 10 areas from page index 3 show 12 pages.
    return ShownPages ? ShownPages(areas) : areas + FirstPageIndex - 1;
}

QString GaugePriceText(const std::vector<TWizardSizeOption>& options, int option)
{
    // The index is checked before it is used, as callers pass -1 when no size applies.
    if (option < 0 || size_t(option) >= options.size() || options[size_t(option)].Price < 0)
        return QStringLiteral("-");
    return FormatPrice(true, false, float(options[size_t(option)].Price)).trimmed();
}

namespace {

void SetText(TECLabel* label, const QString& text)
{
    if (label)
        label->SetWideCaption(text);
}

} // namespace

TWizardFillCount::TWizardFillCount(const TFillCountControls& controls, const TSettings& settings, QObject* parent)
    : QObject(parent), m_c(controls), m_settings(settings)
{
    // Hides the info button and the count label before a book is known. The count is 0 already, so
    // OverflowChanged does not run.
    ShowOverflow(0);
}

TWizardFillCount::~TWizardFillCount() = default;

void TWizardFillCount::MakeGauge()
{
    // One gauge serves every book: a later PrepareForBook rescales the existing one. It is a child
    // of the placeholder, which therefore owns it.
    if (m_gauge || !m_c.GaugePlaceholder)
        return;
    m_gauge = new TPhotobookGauge(m_c.GaugePlaceholder);
    m_gauge->setObjectName(QStringLiteral("PagesGauge"));
    m_gauge->setFont(m_c.GaugePlaceholder->window()->font());
    m_gauge->SetStyle("Standard");
    m_gauge->SetShowLegendText(false);
    m_gauge->SingleMarkIsMax = m_settings.ShowMaxPagesWhenOnlyOnePicCount;
    m_gauge->setGeometry(m_c.GaugePlaceholder->rect());
    m_gauge->show();
}

void TWizardFillCount::PrepareForBook(const TFillCountBook& book)
{
    m_book = book;
    MakeGauge();
    if (m_gauge) {
        const int fixed = m_book.FixedPages;
        m_gauge->SetMinValue(0);
        // The scale can reach past the largest book. With 100 pages at most, 2 fixed and 10
        // additional, it ends at 112 while the maximum position stays at 102.
        m_gauge->SetMaxValue(m_book.MaxPageCount() + fixed + m_settings.GaugeAdditionalPages);
        m_gauge->SetMinPosition(m_book.MinPageCount() + fixed);
        m_gauge->SetMaxPosition(m_book.MaxPageCount() + fixed);
        // Marks of the previous book have to go first, since the loop adds to what the gauge
        // holds. Each mark carries its price as an integer in ten-thousandths: 19.95 becomes
        // 199500.
        m_gauge->ClearPriceMarks();
        for (const TWizardSizeOption& o : m_book.Options)
            m_gauge->AddPriceMark(o.MaxPageCount + fixed, std::llround(o.Price * 10000.0));
    }
    Show(SpecificFillCountDisplay(m_book.Options, m_book.FixedPages, 0, 0));
    ShowOverflow(0);
}

void TWizardFillCount::ShowSpecific(int photos, int perPage)
{
    const TSpecificFillCount count = SpecificFillCount(photos, perPage, m_book.Capacity());
    const int shown = count.Pages > 0 ? m_book.Shown(count.Pages) : 0;
    // The pages needed beyond the book's room count as the filled ones do.
    const int needed = count.Needed > 0 ? count.Needed + (shown - count.Pages) : 0;
    const TFillCountDisplay display = SpecificFillCountDisplay(m_book.Options, m_book.FixedPages, shown, needed);
    LogMessage("UpdateGauge CurrentPageCount = " + QByteArray::number(display.CurrentPageCount));
    Show(display);
    ShowOverflow(std::max(0, count.LeftOver));
}

void TWizardFillCount::ShowAutomatic(int shown, int expected, int notPlaced, bool final)
{
    LogMessage("OstrevoUpdateGauge PageCount = " + QByteArray::number(shown));
    Show(AutomaticFillCountDisplay(m_book.Options, m_book.FixedPages, m_book.MaxPageCount(), shown, expected, final));
    // While a pass runs, -1 leaves the last overflow standing, so the hint does not flicker. A
    // final -1 counts as 0 and clears it.
    if (notPlaced >= 0 || final)
        ShowOverflow(std::max(0, notPlaced));
}

void TWizardFillCount::Show(const TFillCountDisplay& display)
{
    // Stored before the Shown callback runs, so a listener asking for the size name or the price
    // gets those of the new count.
    m_currentPageCount = display.CurrentPageCount;
    SetText(m_c.FilledPagesLabel, display.FilledPages);
    // An automatic count names no size (so no price) until it is done.
    SetText(m_c.PriceLabel, GaugePriceText(m_book.Options, display.Option));
    if (m_gauge) {
        m_gauge->SetPosition1(display.GaugeFirst);
        m_gauge->SetPosition2(display.GaugeSecond);
    }
    EnableDisplay();
    if (Shown)
        Shown();
}

void TWizardFillCount::EnableDisplay()
{
    for (QWidget* w : {static_cast<QWidget*>(m_gauge.data()), static_cast<QWidget*>(m_c.PriceLabel),
                       static_cast<QWidget*>(m_c.FilledPagesLabel), static_cast<QWidget*>(m_c.PriceTitleLabel),
                       static_cast<QWidget*>(m_c.FilledPagesTitleLabel)})
        if (w)
            w->setEnabled(true);
}

void TWizardFillCount::ShowOverflow(int count)
{
    // Compared before the old count is overwritten. The controls below are refreshed even for an
    // equal count, because the gauge may have been made or TooManyText set since; listeners hear
    // of real changes only.
    const bool changed = count != m_overflow;
    m_overflow = count;
    // The hint reads as lines, not as the message's HTML.
    QString hint = TooManyText;
    hint.replace(QLatin1String("<br>"), QLatin1String("\n"));
    if (count <= 0)
        hint.clear();
    if (m_gauge)
        m_gauge->setToolTip(hint);
    if (m_c.BookFullInfoButton) {
        m_c.BookFullInfoButton->setToolTip(hint);
        m_c.BookFullInfoButton->setVisible(count > 0);
    }
    if (m_c.NotInsertableLabel) {
        SetText(m_c.NotInsertableLabel, NotInsertableText(count));
        m_c.NotInsertableLabel->setVisible(count > 0);
    }
    if (changed && OverflowChanged)
        OverflowChanged(count);
}

int TWizardFillCount::CurrentOption() const
{
    // The stored count includes the fixed pages, the size options do not. Capping it lets an
    // overfull book name a size by its maximum: with 2 fixed pages and 100 at most, a count of 130
    // gives 128 and is looked up as 100.
    return SizeOptionForPages(m_book.Options, std::min(m_currentPageCount - m_book.FixedPages, m_book.MaxPageCount()));
}

QString TWizardFillCount::SizeName() const
{
    const int option = CurrentOption();
    return option >= 0 ? m_book.Options[size_t(option)].Name : QString();
}

QString TWizardFillCount::PriceText() const
{
    const int option = CurrentOption();
    // Differs from the price label, which shows a dash here: the finish page gets an empty text.
    if (option < 0 || m_book.Options[size_t(option)].Price < 0)
        return {};
    return GaugePriceText(m_book.Options, option);
}

} // namespace woc
