// The print item frame offscreen on the demo design: the quantity's step buttons and limits,
// "Add format" on a print in extended editing mode, the problem marker, the layout modes and the
// fitting entries.
#include "ui/products/prints/frame_item_prints.h"

#include "app/catalogue/active_product.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "prints_wizard_fixture.h"
#include "ui/products/prints/prints_problem.h"
#include "ui_fixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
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
            // This message carries the address of a QString in WParam. The text is copied while
            // the message is being handled, so the spy keeps no pointer into the sender's data.
            if (m->Msg() == kAddFormatMessage)
                AddedFile = *reinterpret_cast<QString*>(m->WParam);
            m->Result = 1;
            return true;
        }
        return QWidget::event(e);
    }
};

// The frame gets the page at construction and again as its notice window, so what it tells either
// one lands in the one list, in order of delivery.
class FrameItemPrintsTest : public UiTest {
protected:
    FrameItemPrintsTest()
    {
        SetCurrentProduct(Catalogue.Find("Prints"));
        Frame = std::make_unique<TFrameItemPrints>(App, &Page);
        Frame->SetNoticeWindow(&Page);
    }
    ~FrameItemPrintsTest() override
    {
        // The frame goes first, while the page and the current product still exist. The current
        // product is then cleared so that it does not go on naming an entry of this test's
        // catalogue.
        Frame.reset();
        SetCurrentProduct(nullptr);
    }
    // Delivers what was posted before reading the list, since a posted message is not in it until
    // then. The result is a copy of everything since the last clear, so a test that wants only the
    // next action's messages calls this and then clears Page.Messages.
    std::vector<int> Delivered()
    {
        QCoreApplication::sendPostedEvents();
        return Page.Messages;
    }

    TWizardCatalogue Catalogue{App};
    TPageSpy Page;
    std::unique_ptr<TFrameItemPrints> Frame;
};

// Walks the quantity between its ends with a maximum of 5: at 1 there is no step down, at 4 one
// step up is left, at 5 there is none, and a step back to 4 frees the increase button again. The
// argument of UpDownButtonClick is the step, and the print's Quantity must follow the box.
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
    // Typed key by key, so the box's own filter decides: a and - are refused, 1, 2 and 3 fill the
    // three places, and 4 finds none left.
    QTest::keyClicks(Frame->QuantityEdit, QStringLiteral("1a2-34"));
    EXPECT_EQ(Frame->QuantityEdit->text(), QStringLiteral("123"));
    EXPECT_EQ(print->Quantity, 123);

    Frame->QuantityEdit->clear();
    EXPECT_EQ(print->Quantity, 123); // nothing applied while the text is empty
    // Called directly in place of a real loss of focus. Leaving the box is what turns the empty
    // text into 1 and takes the print from 123 to 1.
    Frame->QuantityEditExit();
    EXPECT_EQ(Frame->QuantityEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(print->Quantity, 1);
    Frame->QuantityEdit->clear();
    Frame->UpDownButtonClick(1); // an empty text counts as 1 before the step
    EXPECT_EQ(Frame->QuantityEdit->text(), QStringLiteral("2"));
}

TEST_F(FrameItemPrintsTest, ReturnLeavesTheQuantityBoxAndAnEmptyBoxReadsOne)
{
    TPrintCartItemData* print = Catalogue.AddPrint("Prints.10", 3000, 2000);
    Frame->SetItem(print);
    struct Case {
        Qt::Key key;
        const char* typed; // into the emptied box
        const char* after;
    };
    // The third row shows that the refused x leaves no trace and that Return keeps a valid number.
    // It stands last, so the print's Quantity after the loop is 7.
    const Case cases[] = {{Qt::Key_Return, "", "1"}, {Qt::Key_Enter, "", "1"}, {Qt::Key_Return, "x7", "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Frame->QuantityEdit->clear();
        QTest::keyClicks(Frame->QuantityEdit, QString::fromLatin1(c.typed));
        QTest::keyClick(Frame->QuantityEdit, c.key);
        EXPECT_EQ(Frame->QuantityEdit->text(), QString::fromLatin1(c.after));
    }
    EXPECT_EQ(print->Quantity, 7);
}

TEST_F(FrameItemPrintsTest, AddFormatAsksThePageExceptInExtendedEditing)
{
    TPrintCartItemData* print = Catalogue.AddPrint("Prints.10", 3000, 2000, pfoCut, QStringLiteral("/p/beach.jpg"));
    Frame->SetItem(print);
    // Whatever SetItem may have posted is delivered first and then cleared. Clearing alone would
    // leave it in the queue, to turn up in the checks below.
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
    // Prints.10 is a 2:3 format, ratio 1.5. A photo of 3000 by 2000 has that ratio; 4000 by 3000
    // gives 1.33 and is cut; 300 by 200 has the ratio but too few pixels. Accepting a problem does
    // not hide the marker, it changes its picture, and the flag set is the one for that row's kind
    // of problem.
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
        // The frame is not shown here, so isVisible would be false in any case. isVisibleTo tells
        // whether the button would show if the frame did.
        EXPECT_EQ(Frame->PrintHasProblemButton->isVisibleTo(Frame.get()), row.shown);
        if (row.shown) {
            EXPECT_EQ(Frame->PrintHasProblemButton->property("PictureId").toByteArray(), QByteArray(row.picture));
        }
        // The print belongs to this pass of the loop and is destroyed at its end, so the frame has
        // to let go of it first.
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
    // Read after the loop, so this is the place left by mode 1 and then mode 2. Only the x is
    // compared.
    EXPECT_EQ(Frame->DeleteButton->x(), Frame->AddFormatButton->x()); // moved left in mode 1
}

TEST_F(FrameItemPrintsTest, FittingEntrySetsTargetThenFitting)
{
    TPrintCartItemData* print = Catalogue.AddPrint("Prints.10", 4000, 3000);
    Frame->SetItem(print);
    // The photo is 4:3 and the format 2:3. Adjusting aims at the format's ratio, 3 / 2 = 1.5, adds
    // borders, and leaves the product as it was.
    Frame->ApplyFitting(faAdjust);
    EXPECT_EQ(print->FittingMode, pfoAddBorders);
    EXPECT_EQ(print->TargetRatio, 1.5f);
    EXPECT_EQ(print->GetProduct(), Catalogue.Find("Prints.10"));
    // A variable length has no target ratio, which is written as 0. Both 1.5 and 0 are exact in a
    // float, so plain equality is enough.
    Frame->ApplyFitting(faVariable);
    EXPECT_EQ(print->FittingMode, pfoCutPaper);
    EXPECT_EQ(print->TargetRatio, 0.0f);
}

TEST_F(FrameItemPrintsTest, PopupShowsTheFittingsThePrintAllowsAndChecksItsOwn)
{
    App.Settings.SetValue("printfitting_addborders_enabled", "true");
    App.Settings.SetValue("printfitting_cut43_enabled", "true");
    struct Row {
        const char* name;
        const char* product;
        TPrintFittingOption fitting;
        float target;
        // Exactly one of the four is true in each row, as the popup marks a single fitting. The
        // second and fifth rows share fitting and target and differ in the product alone: the
        // fixed Prints.10 counts as classical, Prints.Pano as variable.
        bool classical, digital, adjust, variable;
    };
    // A fixed format's own side ratio decides; a variable one's the target ratio.
    const Row rows[] = {
        {"classical", "Prints.10", pfoCut, 1.5f, true, false, false, false},
        {"fixed 2:3 cut to paper", "Prints.10", pfoCutPaper, 0.0f, true, false, false, false},
        {"digital", "Prints.Four", pfoCut, 1.33f, false, true, false, false},
        {"adjusted", "Prints.10", pfoAddBorders, 1.5f, false, false, true, false},
        {"variable, no target", "Prints.Pano", pfoCutPaper, 0.0f, false, false, false, true},
        {"variable, 2:3 target", "Prints.Pano", pfoCut, 1.5f, true, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto print = Catalogue.MakePrint(row.product, 3000, 2000, row.fitting);
        print->TargetRatio = row.target;
        Frame->SetItem(print.get());
        Frame->ActionList1Update();
        // The group offers 2:3, 3:4 and a variable length: every entry shows.
        for (QAction* a : {Frame->ActionActivateFillIn, Frame->ActionFillIn43, Frame->ActionActivateFitIn,
                           Frame->ActionCutPaper, Frame->ActionActivateFillInForAll, Frame->ActionCutPaperForAll})
            EXPECT_TRUE(a->isVisible()) << a->objectName().toStdString();
        EXPECT_EQ(Frame->ActionActivateFillIn->isChecked(), row.classical);
        EXPECT_EQ(Frame->ActionFillIn43->isChecked(), row.digital);
        EXPECT_EQ(Frame->ActionActivateFitIn->isChecked(), row.adjust);
        EXPECT_EQ(Frame->ActionCutPaper->isChecked(), row.variable);
        // The correction entries need the setting and the group's "indiv".
        EXPECT_FALSE(Frame->ActionToggleBIO->isVisible());
        // isVisible on the menu itself would tell whether it is open; its menuAction stands for
        // the entry in the parent menu.
        EXPECT_FALSE(Frame->BIOForAllMenuItem->menuAction()->isVisible());
        Frame->SetItem(nullptr);
    }
}

TEST_F(FrameItemPrintsTest, PopupEntriesChangeThePrintOrTheWholeGroup)
{
    TPrintCartItemData* a = Catalogue.AddPrint("Prints.10", 4000, 3000);
    TPrintCartItemData* b = Catalogue.AddPrint("Prints.10", 4000, 3000);
    Frame->SetItem(a);
    // Both prints start from a known false, since the toggle flips what it finds. It changes a,
    // the print in the frame, and not b, while the entries for all reach beyond the frame's print.
    a->GetFirstPictureDef()->SetBackendImageOptimization(false);
    b->GetFirstPictureDef()->SetBackendImageOptimization(false);
    Frame->ActionToggleBIO->trigger();
    EXPECT_TRUE(a->GetFirstPictureDef()->GetBackendImageOptimization());
    EXPECT_FALSE(b->GetFirstPictureDef()->GetBackendImageOptimization());
    Frame->ActionActivateBIOForAll->trigger();
    EXPECT_TRUE(b->GetFirstPictureDef()->GetBackendImageOptimization());
    Frame->ActionDeactivateBIOForAll->trigger();
    EXPECT_FALSE(a->GetFirstPictureDef()->GetBackendImageOptimization());

    // Messages from the correction entries are delivered and dropped, so the check below sees this
    // one entry's. Two changed prints give a single refresh message, not one each.
    Delivered();
    Page.Messages.clear();
    Frame->ActionActivateFitInForAll->trigger();
    EXPECT_EQ(a->FittingMode, pfoAddBorders);
    EXPECT_EQ(b->FittingMode, pfoAddBorders);
    EXPECT_EQ(Delivered(), std::vector<int>{kRefreshPrintRowsMessage});
}

TEST_F(FrameItemPrintsTest, ExtendedHintOnlyWithItsSetting)
{
    TPrintCartItemData* print = Catalogue.AddPrint("Prints.10", 3000, 2000);
    print->UnitPrice = 0.5f;
    print->PriceSteps = {{0, 0, 0.5f}, {100, 0, 0.4f}};
    print->PriceStepsApply = true;
    Frame->SetItem(print);
    const QString plain = Frame->ThumbPaintBox->toolTip();
    EXPECT_EQ(plain, QStringLiteral("You can edit this photo with one click."));

    // The setting changes after SetItem, so the tooltip still has its old text until RefreshPart
    // builds it again.
    App.Settings.SetValue("printcart_show_extended_hint", "true");
    Frame->RefreshPart(0);
    // The hint parts its lines with \n\r, in this order. Splitting at \n alone would leave a \r in
    // front of the later lines and break the comparisons.
    const QStringList lines = Frame->ThumbPaintBox->toolTip().split(QStringLiteral("\n\r"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("With one click you can edit this picture."));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("One print costs ")));
    EXPECT_EQ(lines[2], QStringLiteral("Progressive price rate:"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("from 99 prints"))) << lines[3].toStdString();
}

TEST_F(FrameItemPrintsTest, RowRefreshMessageRunsBothParts)
{
    TPrintCartItemData* print = Catalogue.AddPrint("Prints.10", 3000, 2000);
    Frame->SetItem(print);
    // Changed on the print directly, so the box keeps its old text until the message makes the
    // frame read the print again. The message is sent, not posted, so the box can be checked at
    // once.
    print->Quantity = 7;
    SendWOCMessage(Frame.get(), kPrintRowRefreshMessage, -2, 0);
    EXPECT_EQ(Frame->QuantityEdit->text(), QStringLiteral("7"));
}

TEST_F(FrameItemPrintsTest, ThumbnailShowsThePicture)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("red.jpg"));
    QImage red(300, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(file));
    for (TPrintFittingOption fitting : {pfoCut, pfoAddBorders}) {
        SCOPED_TRACE(int(fitting));
        TPrintCartItemData* print = Catalogue.AddPrint("Prints.10", 300, 200, fitting, file);
        print->FittingMode = fitting;
        Frame->SetItem(print);
        const QImage shot = Frame->ThumbPaintBox->grab().toImage();
        const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        // JPEG and scaling shift the colour a little, hence limits instead of an exact red. The
        // green limit rules out a white background, which would pass the red check as well.
        EXPECT_GT(centre.red(), 200);
        EXPECT_LT(centre.green(), 60);
    }
}

} // namespace
} // namespace woc::test
