// The print item frame offscreen on the demo design: the quantity's step buttons and limits,
// "Add format" on a print in extended editing mode, the problem marker, the layout modes and the
// fitting entries.
#include "ui/products/frame_item_prints.h"

#include "app/catalogue/active_product.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "prints_wizard_fixture.h"
#include "ui/products/prints_problem.h"
#include "ui_fixture.h"

#include <QCoreApplication>
#include <QTest>

namespace woc::test {
namespace {

// Records the messages the frame sends or posts to the page.
class TPageSpy : public QWidget {
public:
    std::vector<int> Messages;
    QString AddedFile;
    bool event(QEvent* e) override
    {
        if (auto* m = AsWOCMessage(e)) {
            Messages.push_back(m->Msg());
            if (m->Msg() == kAddFormatMessage)
                AddedFile = *reinterpret_cast<QString*>(m->WParam);
            m->Result = 1;
            return true;
        }
        return QWidget::event(e);
    }
};

class FrameItemPrintsTest : public UiTest {
protected:
    FrameItemPrintsTest()
    {
        SetCurrentProduct(Catalogue.Find("Prints"));
        Frame = std::make_unique<TFrameItemPrints>(&Page);
        Frame->SetNoticeWindow(&Page);
    }
    ~FrameItemPrintsTest() override
    {
        Frame.reset();
        SetCurrentProduct(nullptr);
    }
    std::vector<int> Delivered()
    {
        QCoreApplication::sendPostedEvents();
        return Page.Messages;
    }

    TWizardCatalogue Catalogue{App};
    TPageSpy Page;
    std::unique_ptr<TFrameItemPrints> Frame;
};

TEST_F(FrameItemPrintsTest, QuantityStepsStopAtOneAndAtTheMaximum)
{
    TPrintCartItemData* print = Catalogue.AddPrint("Prints.10", 3000, 2000);
    Frame->SetMaxQuantity(5);
    Frame->SetItem(print);
    EXPECT_EQ(Frame->QuantityEdit->text(), QStringLiteral("1"));
    EXPECT_FALSE(Frame->DecreaseButton->isEnabled());
    EXPECT_TRUE(Frame->IncreaseButton->isEnabled());

    Frame->QuantityEdit->setText(QStringLiteral("4")); // the maximum less one: one more step
    EXPECT_TRUE(Frame->IncreaseButton->isEnabled());
    Frame->UpDownButtonClick(1);
    EXPECT_EQ(Frame->QuantityEdit->text(), QStringLiteral("5"));
    EXPECT_EQ(print->Quantity, 5);
    EXPECT_FALSE(Frame->IncreaseButton->isEnabled());
    EXPECT_TRUE(Frame->DecreaseButton->isEnabled());
    Frame->UpDownButtonClick(-1);
    EXPECT_EQ(print->Quantity, 4);
    EXPECT_TRUE(Frame->IncreaseButton->isEnabled());
}

TEST_F(FrameItemPrintsTest, QuantityTakesThreeDigitsAndAnEmptyTextBecomesOne)
{
    TPrintCartItemData* print = Catalogue.AddPrint("Prints.10", 3000, 2000);
    Frame->SetItem(print);
    Frame->QuantityEdit->clear();
    QTest::keyClicks(Frame->QuantityEdit, QStringLiteral("1a2-34"));
    EXPECT_EQ(Frame->QuantityEdit->text(), QStringLiteral("123"));
    EXPECT_EQ(print->Quantity, 123);

    Frame->QuantityEdit->clear();
    EXPECT_EQ(print->Quantity, 123); // nothing applied while the text is empty
    Frame->QuantityEditExit();
    EXPECT_EQ(Frame->QuantityEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(print->Quantity, 1);
    Frame->QuantityEdit->clear();
    Frame->UpDownButtonClick(1); // an empty text counts as 1 before the step
    EXPECT_EQ(Frame->QuantityEdit->text(), QStringLiteral("2"));
}

TEST_F(FrameItemPrintsTest, AddFormatAsksThePageExceptInExtendedEditing)
{
    TPrintCartItemData* print = Catalogue.AddPrint("Prints.10", 3000, 2000, pfoCut, QStringLiteral("/p/beach.jpg"));
    Frame->SetItem(print);
    Delivered();
    Page.Messages.clear();

    print->ExtendedEditingMode = true;
    Frame->AddFormatButtonClick();
    EXPECT_TRUE(Delivered().empty());

    print->ExtendedEditingMode = false;
    Frame->AddFormatButtonClick();
    const std::vector<int> messages = Delivered();
    // The box is the page here: it hears the frame's Tag first, then the page the picture.
    EXPECT_EQ(messages, (std::vector<int>{kItemFrameAddFormatMessage, kAddFormatMessage}));
    EXPECT_EQ(Page.AddedFile, print->GetPictureFileName());

    Page.Messages.clear();
    Frame->DeleteButtonClick();
    EXPECT_EQ(Delivered(), (std::vector<int>{kRemovePrintMessage}));
}

TEST_F(FrameItemPrintsTest, ProblemMarkerFollowsThePrintAndItsMarks)
{
    struct Row {
        const char* name;
        int pw, ph;
        bool ratioAccepted, qualityAccepted;
        bool shown;
        const char* picture;
    };
    const std::vector<Row> rows = {
        {"suits", 3000, 2000, false, false, false, ""},
        {"3:4 photo cut to 2:3", 4000, 3000, false, false, true, "ImageProblem"},
        {"accepted crop", 4000, 3000, true, false, true, "ImageProblemIgnored"},
        {"too few pixels", 300, 200, false, false, true, "ImageProblem"},
        {"too few pixels, accepted", 300, 200, false, true, true, "ImageProblemIgnored"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto print = Catalogue.MakePrint("Prints.10", row.pw, row.ph);
        print->WizardFlags[kRatioAcceptedFlag] = row.ratioAccepted;
        print->WizardFlags[kQualityAcceptedFlag] = row.qualityAccepted;
        Frame->SetItem(print.get());
        EXPECT_EQ(Frame->PrintHasProblemButton->isVisibleTo(Frame.get()), row.shown);
        if (row.shown) {
            EXPECT_EQ(Frame->PrintHasProblemButton->property("PictureId").toByteArray(), QByteArray(row.picture));
        }
        Frame->SetItem(nullptr);
    }
}

TEST_F(FrameItemPrintsTest, LayoutModesShowTheFormatControls)
{
    struct Row {
        uint8_t mode;
        bool caption, combo, add, name;
    };
    for (const Row& row : std::vector<Row>{{0, true, true, true, false}, {1, false, false, false, false},
                                           {2, true, false, true, true}}) {
        SCOPED_TRACE(int(row.mode));
        Frame->SetLayoutMode(row.mode);
        EXPECT_EQ(Frame->FormaTECLabel->isVisibleTo(Frame.get()), row.caption);
        EXPECT_EQ(Frame->FormatCombo->isVisibleTo(Frame.get()), row.combo);
        EXPECT_EQ(Frame->AddFormatButton->isVisibleTo(Frame.get()), row.add);
        EXPECT_EQ(Frame->FormatLabel->isVisibleTo(Frame.get()), row.name);
    }
    EXPECT_EQ(Frame->DeleteButton->x(), Frame->AddFormatButton->x()); // moved left in mode 1
}

TEST_F(FrameItemPrintsTest, FittingEntrySetsTargetThenFitting)
{
    TPrintCartItemData* print = Catalogue.AddPrint("Prints.10", 4000, 3000);
    Frame->SetItem(print);
    Frame->ApplyFitting(faAdjust);
    EXPECT_EQ(print->FittingMode, pfoAddBorders);
    EXPECT_EQ(print->TargetRatio, 1.5f);
    EXPECT_EQ(print->GetProduct(), Catalogue.Find("Prints.10"));
    Frame->ApplyFitting(faVariable);
    EXPECT_EQ(print->FittingMode, pfoCutPaper);
    EXPECT_EQ(print->TargetRatio, 0.0f);
}

} // namespace
} // namespace woc::test
