// The fill count on the wizard's photos page: the gauge's scale and price marks per book size,
// the pages and price texts of a specific and of an automatic count, and the photos that do not
// fit (count, hint, info button), on real offscreen widgets.
#include "editor/wizard/wizard_fill_count.h"

#include "app/core/price_texts.h"
#include "controls/base/ec_label.h"
#include "controls/lists/photobook_gauge.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

namespace woc::test {
namespace {

class WizardFillCountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = std::make_unique<QWidget>();
        Controls.GaugePlaceholder = new QWidget(Form.get());
        Controls.GaugePlaceholder->setGeometry(0, 0, 400, 56);
        Controls.FilledPagesTitleLabel = new TECLabel(Form.get());
        Controls.FilledPagesLabel = new TECLabel(Form.get());
        Controls.PriceTitleLabel = new TECLabel(Form.get());
        Controls.PriceLabel = new TECLabel(Form.get());
        Controls.NotInsertableLabel = new TECLabel(Form.get());
        Controls.BookFullInfoButton = new QWidget(Form.get());
        for (QWidget* w : {static_cast<QWidget*>(Controls.PriceLabel), static_cast<QWidget*>(Controls.FilledPagesLabel)})
            w->setEnabled(false);
        Form->show();
        TWizardFillCount::TSettings settings;
        settings.GaugeAdditionalPages = 4;
        Count = std::make_unique<TWizardFillCount>(Controls, settings);
        Count->TooManyText = QStringLiteral("You have added more images.<br><br> - Remove some.");
        Count->OverflowChanged = [this](int n) { Overflows.push_back(n); };
    }

    // Two sizes of 24-60 and 62-100 pages, two fixed pages; photos start on page 1.
    static TFillCountBook TwoSizes()
    {
        TFillCountBook book;
        book.Options = {{24, 60, 29.9, QStringLiteral("24 to 60 pages")}, {62, 100, -1, QStringLiteral("62 to 100 pages")}};
        book.FixedPages = 2;
        return book;
    }

    QString Text(TECLabel* label) const { return label->WideCaption(); }
    bool Shown(QWidget* w) const { return !w->isHidden(); }

    std::unique_ptr<QWidget> Form;
    TFillCountControls Controls;
    std::unique_ptr<TWizardFillCount> Count;
    std::vector<int> Overflows;
};

TEST_F(WizardFillCountTest, GaugeScaleAndPriceMarksPerBookSize)
{
    Count->PrepareForBook(TwoSizes());
    TPhotobookGauge* gauge = Count->Gauge();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->parentWidget(), Controls.GaugePlaceholder);
    EXPECT_EQ(gauge->GetMinValue(), 0);
    EXPECT_EQ(gauge->GetMaxValue(), 100 + 2 + 4);
    EXPECT_EQ(gauge->GetMinPosition(), 24 + 2);
    EXPECT_EQ(gauge->GetMaxPosition(), 100 + 2);
    ASSERT_EQ(gauge->GetPriceMarks().Count(), 2);
    EXPECT_EQ(gauge->GetPriceMarks().GetItem(0).Position, 62);
    EXPECT_EQ(gauge->GetPriceMarks().GetItem(0).Price, 299000);
    EXPECT_EQ(gauge->GetPriceMarks().GetItem(1).Position, 102);
    EXPECT_FALSE(gauge->GetShowLegendText());
    // Nothing counted yet: 0 pages, the smallest size; the display is enabled.
    EXPECT_EQ(gauge->GetPosition1(), 0);
    EXPECT_EQ(Text(Controls.FilledPagesLabel), "0/62");
    EXPECT_TRUE(Controls.PriceLabel->isEnabled());

    // A second book (another format) replaces the marks, it does not add to them.
    TFillCountBook other = TwoSizes();
    other.Options.pop_back();
    Count->PrepareForBook(other);
    EXPECT_EQ(Count->Gauge(), gauge);
    EXPECT_EQ(gauge->GetPriceMarks().Count(), 1);
}

TEST_F(WizardFillCountTest, SpecificCountShowsPagesPriceAndWhatDoesNotFit)
{
    // A small format: 1 to 2 pages, no fixed pages.
    TFillCountBook book;
    book.Options = {{1, 2, 9.5, QStringLiteral("Mini")}};
    Count->PrepareForBook(book);

    // 10 photos at 4 a page need 3 pages; the book holds 2: 2 photos are left over.
    Count->ShowSpecific(10, 4);
    EXPECT_EQ(Count->OverflowCount(), 2);
    EXPECT_EQ(Count->Gauge()->GetPosition1(), 2);
    EXPECT_EQ(Count->Gauge()->GetPosition2(), 3);
    EXPECT_EQ(Text(Controls.FilledPagesLabel), "2/2");
    EXPECT_EQ(Text(Controls.PriceLabel), FormatPrice(true, false, 9.5f).trimmed());
    EXPECT_EQ(Text(Controls.NotInsertableLabel), "2 images can not be added to the photobook");
    EXPECT_TRUE(Shown(Controls.NotInsertableLabel));
    EXPECT_TRUE(Shown(Controls.BookFullInfoButton));
    // The hint reads as lines.
    EXPECT_EQ(Controls.BookFullInfoButton->toolTip(), "You have added more images.\n\n - Remove some.");
    EXPECT_EQ(Count->Gauge()->toolTip(), Controls.BookFullInfoButton->toolTip());
    EXPECT_EQ(Count->SizeName(), "Mini");

    // 8 photos fit exactly: nothing over, the hint and the button go.
    Count->ShowSpecific(8, 4);
    EXPECT_EQ(Count->OverflowCount(), 0);
    EXPECT_FALSE(Shown(Controls.NotInsertableLabel));
    EXPECT_FALSE(Shown(Controls.BookFullInfoButton));
    EXPECT_TRUE(Controls.BookFullInfoButton->toolTip().isEmpty());
    EXPECT_EQ(Overflows, (std::vector<int>{2, 0}));
}

TEST_F(WizardFillCountTest, AutomaticCountNamesTheSizeOnlyWhenDone)
{
    Count->PrepareForBook(TwoSizes());
    Count->ShowAutomatic(20, 35, -1, false);
    EXPECT_EQ(Text(Controls.FilledPagesLabel), "calculating...");
    EXPECT_EQ(Text(Controls.PriceLabel), "-");
    EXPECT_EQ(Count->Gauge()->GetPosition2(), 35);
    EXPECT_EQ(Count->OverflowCount(), 0);

    // Done in the larger size, which has no price: "-" on the page, none on the finish page.
    Count->ShowAutomatic(70, 0, 3, true);
    EXPECT_EQ(Text(Controls.FilledPagesLabel), "70/102");
    EXPECT_EQ(Text(Controls.PriceLabel), "-");
    EXPECT_EQ(Count->SizeName(), "62 to 100 pages");
    EXPECT_TRUE(Count->PriceText().isEmpty());
    EXPECT_EQ(Count->OverflowCount(), 3);

    Count->ShowAutomatic(30, 30, 0, true);
    EXPECT_EQ(Count->SizeName(), "24 to 60 pages");
    EXPECT_EQ(Count->PriceText(), FormatPrice(true, false, 29.9f).trimmed());
    EXPECT_EQ(Count->OverflowCount(), 0);
}

} // namespace
} // namespace woc::test
