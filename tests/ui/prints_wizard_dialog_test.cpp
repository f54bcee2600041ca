// The prints wizard offscreen on the demo design, over a cart with three problem prints of one
// group (two alike) and one of another: the list, the recommendation, applying to similar
// prints, the removal question, the end with OK or Cancel, and a cancelled analysis.
#include "ui/products/prints/prints_wizard_dialog.h"

#include "app/catalogue/active_product.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "common/test_util.h"
#include "foundation/log/debug_config.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "prints_wizard_fixture.h"
#include "ui/products/prints/frame_item_prints.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/progress_control.h"
#include "ui_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

namespace woc::test {
namespace {

struct TPosted {
    int Msg;
    intptr_t WParam, LParam;
};

class TPageSpy : public QWidget {
public:
    std::vector<TPosted> Messages;
    bool event(QEvent* e) override
    {
        if (auto* m = AsWOCMessage(e)) {
            Messages.push_back({m->Msg(), m->WParam, m->LParam});
            return true;
        }
        return QWidget::event(e);
    }
};

class PrintsWizardDialogTest : public UiTest {
protected:
    PrintsWizardDialogTest()
    {
        App.Settings.SetValue("printfitting_addborders_enabled", "true");
        App.CurrentPage = &Page;
        // One real picture for the prints that get cropped.
        Picture = TempPath(QStringLiteral("photo.jpg"));
        QImage image(4000, 3000, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        EXPECT_TRUE(image.save(Picture, "JPG", 60));
        First = Catalogue.AddPrint("Prints.10", 4000, 3000, pfoCut, Picture);
        Second = Catalogue.AddPrint("Prints.10", 4000, 3000, pfoCut, Picture);
        Small = Catalogue.AddPrint("Prints.10", 400, 300, pfoCut, QStringLiteral("/p/small.jpg"));
        Matte = Catalogue.AddPrint("Matte.10", 4000, 3000, pfoCut, Picture);
        Dialog = std::make_unique<TPrintsWizardDialog>(App);
    }
    ~PrintsWizardDialogTest() override
    {
        Dialog.reset();
        App.CurrentPage = nullptr;
    }
    std::vector<TPosted> Delivered()
    {
        QCoreApplication::sendPostedEvents();
        return Page.Messages;
    }
    int RecommendedCount() const
    {
        int count = 0;
        for (TECRadioButton* r : Dialog->findChildren<TECRadioButton*>())
            count += QString::fromUtf8(r->Caption()).contains(QStringLiteral(" (Recommended)"));
        return count;
    }

    TWizardCatalogue Catalogue{App};
    TPageSpy Page;
    QString Picture;
    TPrintCartItemData* First = nullptr;
    TPrintCartItemData* Second = nullptr;
    TPrintCartItemData* Small = nullptr;
    TPrintCartItemData* Matte = nullptr;
    std::unique_ptr<TPrintsWizardDialog> Dialog;
};

TEST_F(PrintsWizardDialogTest, ListsTheGroupsProblemsWithOneRecommendation)
{
    ASSERT_TRUE(Dialog->StartWizard(First));
    const TPrintsWizardBase& wizard = GetPrintsWizardBase();
    EXPECT_EQ(Dialog->ProblemsListBox->count(), 3);
    EXPECT_EQ(wizard.CurrentProblem()->CartPrint(), First);
    EXPECT_EQ(Dialog->ProblemsListBox->currentRow(), 0);
    EXPECT_TRUE(QString::fromUtf8(Dialog->IssuesRemainingLabel->Caption()).startsWith(
        QStringLiteral("3 photos with 4 issues remaining.")));
    EXPECT_EQ(RecommendedCount(), 1);
    EXPECT_TRUE(Dialog->StretchAndCropRadio->isChecked());
    ASSERT_EQ(wizard.Similar().size(), 1u);
    EXPECT_EQ(wizard.Similar()[0]->CartPrint(), Second);
    EXPECT_FALSE(Dialog->PreviousProblemButton->isEnabled());
    EXPECT_TRUE(Dialog->NextProblemButton->isEnabled());
}

// A print whose only problem is its resolution: the ratio section says the picture matches its
// format instead of reporting a mismatch above remedies that are all greyed.
TEST_F(PrintsWizardDialogTest, ASectionOfAProblemThePrintHasNotSaysSo)
{
    TPrintCartItemData* lowResolution = Catalogue.AddPrint("Prints.10", 600, 400, pfoCut, QStringLiteral("/p/low.jpg"));
    struct Case {
        TPrintCartItemData* print;
        const char* ratio;
        const char* quality;
    };
    const Case cases[] = {
        {lowResolution, "The picture matches the print format.", "Low quality on format."},
        {First, "No match with print format.", "The picture's quality suits the print format."},
        {Small, "No match with print format.", "Low quality on format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        Dialog = std::make_unique<TPrintsWizardDialog>(App);
        ASSERT_TRUE(Dialog->StartWizard(c.print));
        EXPECT_EQ(Dialog->AspectRatioMismatchLabel->WideCaption(), QString::fromLatin1(c.ratio));
        EXPECT_EQ(Dialog->PrintQualityDeficitLabel->WideCaption(), QString::fromLatin1(c.quality));
    }
}

// While the analysis runs, the window below the wizard is disabled, and with it every control
// of the dialog: the problem's choice is shown all the same.
TEST_F(PrintsWizardDialogTest, ShowsTheChoiceWhileTheWindowBelowIsDisabled)
{
    QWidget below;
    Dialog->setParent(&below, Dialog->windowFlags());
    struct TUnparent {
        QWidget* Dialog;
        ~TUnparent() { Dialog->setParent(nullptr, Dialog->windowFlags()); }
    } unparent{Dialog.get()};
    below.setEnabled(false);
    ASSERT_TRUE(Dialog->StartWizard(First));
    below.setEnabled(true);
    EXPECT_TRUE(Dialog->StretchAndCropRadio->isChecked());
    EXPECT_FALSE(Dialog->KeepWhiteBordersRadio->isChecked());
}

// Each control the wizard shows has a place of its own inside the window: a control style wider
// than its place piles it onto its neighbour or pushes it past the edge.
TEST_F(PrintsWizardDialogTest, TheShownControlsLieInsideTheWindowApart)
{
    ASSERT_TRUE(Dialog->StartWizard(First));
    ASSERT_NE(Dialog->BackgroundPanel, nullptr);
    EXPECT_EQ(Dialog->BackgroundPanel->geometry(), Dialog->rect());
    std::vector<QWidget*> shown;
    for (QWidget* c : Dialog->BackgroundPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!c->isHidden())
            shown.push_back(c);
    ASSERT_GT(shown.size(), 15u);
    const QRect inside = Dialog->BackgroundPanel->rect().adjusted(8, 8, -8, -8);
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(shown[i]->objectName().toStdString());
        EXPECT_TRUE(inside.contains(shown[i]->geometry())) << shown[i]->x() << "," << shown[i]->y() << " "
                                                           << shown[i]->width() << "x" << shown[i]->height();
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry())) << shown[j]->objectName().toStdString();
    }
}

// The crop arrows move the cut of a picture whose shape differs from the format; a print that
// only lacks pixels keeps its whole picture, so they stay off there.
TEST_F(PrintsWizardDialogTest, TheCropArrowsWorkOnlyWhileThePictureIsCut)
{
    TPrintCartItemData* coarse = Catalogue.AddPrint("Prints.10", 450, 300, pfoCut, QStringLiteral("/p/coarse.jpg"));
    ASSERT_TRUE(Dialog->StartWizard(coarse));
    TPrintsWizardBase& wizard = GetPrintsWizardBase();
    ASSERT_EQ(wizard.CurrentProblem()->CartPrint(), coarse);
    ASSERT_FALSE(wizard.CurrentProblem()->HasRatioProblem());
    ASSERT_TRUE(wizard.CurrentProblem()->HasQualityProblem());
    const auto arrows = [this] {
        return std::vector<TECButton*>{Dialog->CropButton_Left, Dialog->CropButton_Right, Dialog->CropButton_Up,
                                       Dialog->CropButton_Down};
    };
    for (TECButton* b : arrows())
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    wizard.ShowProblem(wizard.Problems().front().get());
    ASSERT_EQ(wizard.CurrentProblem()->CartPrint(), First);
    ASSERT_TRUE(Dialog->StretchAndCropRadio->isChecked());
    int enabled = 0;
    for (TECButton* b : arrows())
        enabled += !b->isHidden() && b->isEnabled();
    EXPECT_EQ(enabled, 2);
}

// The customer drags the crop zone with the mouse: the move cursor shows over the zone while the
// picture is cut, the zone follows the pointer as far as the picture reaches, and a moved zone
// belongs to this picture alone.
TEST_F(PrintsWizardDialogTest, TheCropZoneIsDraggedWithTheMouse)
{
    ASSERT_TRUE(Dialog->StartWizard(First));
    TPrintsWizardBase& wizard = GetPrintsWizardBase();
    ASSERT_TRUE(Dialog->StretchAndCropRadio->isChecked());
    const TCropLayout start = wizard.CropLayout();
    // A 4:3 photo on a 3:2 format: the zone is a band across the picture, moving up and down.
    ASSERT_EQ(start.Zone.Left, 0);
    ASSERT_EQ(start.Zone.Right, start.Bitmap.width());
    ASSERT_GT(start.Zone.Top, 5);
    QLabel* preview = Dialog->PreviewImage;
    const QPoint offset = wizard.PreviewOffset();
    const auto send = [&](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), preview->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(preview, &event);
    };
    const QPoint middle = offset + QPoint(start.Bitmap.width() / 2, (start.Zone.Top + start.Zone.Bottom) / 2);
    send(QEvent::MouseMove, middle, Qt::NoButton);
    EXPECT_EQ(preview->cursor().shape(), Qt::SizeAllCursor);
    send(QEvent::MouseMove, offset + QPoint(start.Bitmap.width() / 2, start.Zone.Top / 2), Qt::NoButton);
    EXPECT_EQ(preview->cursor().shape(), Qt::ArrowCursor) << "above the zone";
    EXPECT_EQ(wizard.CropLayout().Zone, start.Zone) << "a move without the button";

    send(QEvent::MouseButtonPress, middle, Qt::LeftButton);
    send(QEvent::MouseMove, middle + QPoint(7, -3), Qt::LeftButton);
    TCropZone up3 = start.Zone;
    up3.Top -= 3;
    up3.Bottom -= 3;
    EXPECT_EQ(wizard.CropLayout().Zone, up3) << "sideways there is no room";
    EXPECT_FALSE(Dialog->ApplyToSimilarCheckbox->isEnabled());
    // On up to the edge, where the zone stops.
    for (int y = middle.y() - 3; y >= middle.y() - start.Zone.Top - 10; --y)
        send(QEvent::MouseMove, QPoint(middle.x(), y), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(middle.x(), middle.y() - start.Zone.Top - 10), Qt::NoButton);
    EXPECT_EQ(wizard.CropLayout().Zone.Top, 0);
    EXPECT_EQ(wizard.CropLayout().Zone.Bottom - wizard.CropLayout().Zone.Top, start.Zone.Bottom - start.Zone.Top);
    EXPECT_FALSE(Dialog->CropButton_Up->isEnabled());
    EXPECT_TRUE(Dialog->CropButton_Down->isEnabled());

    // White borders keep the whole picture: nothing to drag.
    Dialog->KeepWhiteBordersRadio->setChecked(true);
    ASSERT_FALSE(Dialog->StretchAndCropRadio->isChecked());
    const TCropZone kept = wizard.CropLayout().Zone;
    const QPoint inZone = offset + QPoint(start.Bitmap.width() / 2, (kept.Top + kept.Bottom) / 2);
    send(QEvent::MouseMove, inZone, Qt::NoButton);
    EXPECT_EQ(preview->cursor().shape(), Qt::ArrowCursor);
    send(QEvent::MouseButtonPress, inZone, Qt::LeftButton);
    send(QEvent::MouseMove, inZone + QPoint(0, 4), Qt::LeftButton);
    EXPECT_EQ(wizard.CropLayout().Zone, kept);
}

// A photo the customer moved in its frame keeps the part it shows: the crop zone starts there,
// not in the middle.
TEST_F(PrintsWizardDialogTest, TheCropZoneStartsOnThePartOfThePhotoTheFrameShows)
{
    TPhotoDef& photo = *First->GetFirstPictureDef()->Photo;
    ASSERT_GT(photo.VSize, First->GetFirstPictureDef()->VSize);
    photo.VCenter = photo.VSize / 2; // the photo's top edge on the frame's top edge
    ASSERT_TRUE(Dialog->StartWizard(First));
    EXPECT_EQ(GetPrintsWizardBase().CropLayout().Zone.Top, 0);
    ASSERT_TRUE(Dialog->StartWizard(Second)); // left centred
    const TCropLayout centred = GetPrintsWizardBase().CropLayout();
    EXPECT_NEAR(centred.Zone.Top, centred.Bitmap.height() - centred.Zone.Bottom, 1);
}

// The list tells its entries apart by the lab's colours and marks each entry's problems.
TEST_F(PrintsWizardDialogTest, TheListColoursTheEntriesAndMarksTheirProblems)
{
    App.Settings.SetValue("pwiz_thumbcolor_selected", "255");      // red, as blue-green-red
    App.Settings.SetValue("pwiz_thumbcolor_similar", "65280");     // green
    App.Settings.SetValue("pwiz_thumbcolor_normal", "16711680");   // blue
    ASSERT_TRUE(Dialog->StartWizard(First));
    const TPrintsWizardBase& wizard = GetPrintsWizardBase();
    ASSERT_EQ(Dialog->ProblemsListBox->count(), 3);
    EXPECT_EQ(wizard.EntryColor(0), QColor(255, 0, 0)) << "the selected entry";
    EXPECT_EQ(wizard.EntryColor(1), QColor(0, 255, 0)) << "a similar one";
    EXPECT_EQ(wizard.EntryColor(2), QColor(0, 0, 255)) << "another";
    EXPECT_FALSE(wizard.FormatProblemIcon().isNull());
    EXPECT_FALSE(wizard.QualityProblemIcon().isNull());
    // Drawn: the selected entry's background and the format icon at its thumbnail's left.
    Dialog->show();
    QCoreApplication::processEvents();
    const QImage shot = Snapshot(*Dialog->ProblemsListBox, QStringLiteral("prints_wizard_list"));
    const QRect first = Dialog->ProblemsListBox->visualItemRect(Dialog->ProblemsListBox->item(0));
    ASSERT_FALSE(first.isEmpty());
    const QPoint corner = Dialog->ProblemsListBox->viewport()->mapTo(Dialog->ProblemsListBox, first.bottomRight());
    EXPECT_EQ(QColor(shot.pixel(corner - QPoint(1, 1))), QColor(255, 0, 0));
}

TEST_F(PrintsWizardDialogTest, ApplyWithSimilarWritesThemBackUncropped)
{
    ASSERT_TRUE(Dialog->StartWizard(First));
    Dialog->ApplyToSimilarCheckbox->setChecked(true);
    GetPrintsWizardBase().Apply();
    EXPECT_TRUE(Asked.empty()) << (Asked.empty() ? "" : Asked.front().Text.toStdString());
    // The current print: its picture cut to the format, kept under its original name.
    const TPhotoDef& photo = *First->GetFirstPictureDef()->Photo;
    EXPECT_NE(photo.File, Picture);
    EXPECT_TRUE(photo.IsTempFile);
    EXPECT_EQ(photo.OriginalFileName, Picture);
    EXPECT_TRUE(First->WizardFlags[kRatioAcceptedFlag]);
    // The similar print took the choice without a cut.
    EXPECT_EQ(Second->GetPictureFileName(), Picture);
    EXPECT_EQ(Second->FittingMode, pfoCut);
    EXPECT_TRUE(Second->WizardFlags[kRatioAcceptedFlag]);
    // The small print is left, and shown.
    EXPECT_EQ(Dialog->ProblemsListBox->count(), 1);
    EXPECT_EQ(GetPrintsWizardBase().CurrentProblem()->CartPrint(), Small);
    EXPECT_EQ(Dialog->result(), 0); // still open
    QFile::remove(photo.File);
}

TEST_F(PrintsWizardDialogTest, RemovalAsksAndOnlyYesRemoves)
{
    ASSERT_TRUE(Dialog->StartWizard(Small));
    Dialog->RemoveFromCartRadio->setChecked(true);
    EXPECT_EQ(GetPrintsWizardBase().CurrentProblem()->GetQualityChoice(), qcRemove);

    InstallScriptedDialogs(App, Asked, {kMrNo});
    GetPrintsWizardBase().Apply();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, QStringLiteral("Are you sure the print shall be removed from cart?"));
    EXPECT_EQ(Dialog->ProblemsListBox->count(), 3);
    EXPECT_TRUE(Delivered().empty());

    InstallScriptedDialogs(App, Asked, {kMrYes});
    GetPrintsWizardBase().Apply();
    const std::vector<TPosted> posted = Delivered();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Msg, kRemovePrintMessage);
    EXPECT_EQ(posted[0].LParam, reinterpret_cast<intptr_t>(Small));
    EXPECT_EQ(Dialog->ProblemsListBox->count(), 2);
    EXPECT_EQ(App.Cart->Count(), 4); // the page removes it
}

TEST_F(PrintsWizardDialogTest, LastApplyEndsWithOkAndCloseWithCancel)
{
    ASSERT_TRUE(Dialog->StartWizard(Matte));
    EXPECT_EQ(Dialog->ProblemsListBox->count(), 1);
    Dialog->KeepWhiteBordersRadio->setChecked(true);
    EXPECT_EQ(GetPrintsWizardBase().CurrentProblem()->GetRatioChoice(), rcBorders);
    GetPrintsWizardBase().Apply();
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Matte->FittingMode, pfoAddBorders);
    EXPECT_EQ(Matte->GetPictureFileName(), Picture);
    ASSERT_EQ(Delivered().size(), 1u); // closing with OK redraws the page too
    EXPECT_EQ(Page.Messages[0].Msg, kRefreshPrintRowsMessage);

    // Close: nothing of the choices reaches the cart; the page redraws.
    auto second = std::make_unique<TPrintsWizardDialog>(App);
    Page.Messages.clear();
    ASSERT_TRUE(second->StartWizard(First));
    second->KeepWhiteBordersRadio->setChecked(true);
    second->CloseButton->OnClick(second->CloseButton);
    EXPECT_EQ(second->result(), QDialog::Rejected);
    EXPECT_EQ(First->FittingMode, pfoCut);
    EXPECT_FALSE(First->WizardFlags[kRatioAcceptedFlag]);
    const std::vector<TPosted> posted = Delivered();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Msg, kRefreshPrintRowsMessage);
    EXPECT_EQ(posted[0].LParam, 1);
}

// In debug mode a double click on the preview saves the current problem's weighting lines to a
// file the user names; otherwise it asks nothing.
TEST_F(PrintsWizardDialogTest, ADoubleClickOnThePreviewSavesTheWeightingsInDebugModeOnly)
{
    ASSERT_TRUE(Dialog->StartWizard(First));
    const TPrintsProblem* problem = GetPrintsWizardBase().CurrentProblem();
    ASSERT_NE(problem, nullptr);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("weights"));
    for (const bool debugMode : {false, true}) {
        SCOPED_TRACE(debugMode ? "debug mode" : "normal");
        if (debugMode)
            LoadDebugConfigText(folder.path(), "DebugMode=1\n");
        else
            ResetDebugConfig();
        bool asked = false;
        if (debugMode)
            OnNextModal([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(dialog, nullptr);
                asked = true;
                EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save weighting debug file"));
                dialog->selectFile(file);
                static_cast<QDialog*>(dialog)->accept(); // the Save button
            });
        QTest::mouseDClick(Dialog->PreviewImage, Qt::LeftButton, {}, Dialog->PreviewImage->rect().center());
        EXPECT_EQ(asked, debugMode);
    }
    ResetDebugConfig();
    QFile saved(file + QStringLiteral(".txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), (WeightingDebugLines(*problem).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

TEST_F(PrintsWizardDialogTest, StartsOnlyForAPrintTheCartHolds)
{
    InstallPrintsWizard(App);
    const auto maker = ShellDialogClasses().Find("TPrintsWizardDialog");
    ASSERT_TRUE(maker);
    std::unique_ptr<QDialog> made((*maker)(nullptr));
    auto* dialog = dynamic_cast<IShellDialog*>(made.get());
    ASSERT_NE(dialog, nullptr);

    TFrameItemPrints frame(App);
    auto outside = Catalogue.MakePrint("Prints.10", 4000, 3000); // a problem, but not in the cart
    frame.SetItem(outside.get());
    EXPECT_FALSE(dialog->PrepareShow(&frame, {}));
    EXPECT_FALSE(dialog->PrepareShow(&Page, {}));
    EXPECT_FALSE(dialog->PrepareShow(nullptr, {}));
    frame.SetItem(Second);
    EXPECT_TRUE(dialog->PrepareShow(&frame, {}));
    EXPECT_EQ(GetPrintsWizardBase().CurrentProblem()->CartPrint(), Second);
    frame.SetItem(nullptr);
}

// The analysis shows the program's progress window (kind 13), a step per print of the group,
// whose cancel button stops it: nothing is shown then, and the window is ended in every case.
TEST_F(PrintsWizardDialogTest, AnalysisShowsTheProgressWindowWhichCancelsIt)
{
    class TProgressWindow : public QObject {
    public:
        std::vector<intptr_t> Kinds;
        std::vector<float> Steps;
        bool event(QEvent* e) override
        {
            if (auto* m = AsWOCMessage(e, kAppProgressMessage)) {
                Kinds.push_back(m->LParam);
                if (m->LParam == kAppProgressReplaceable) {
                    Steps.push_back(AppProgressValueFromWParam(m->WParam));
                    if (Steps.size() == 2)
                        GetAppProgressData().OnCancel(this); // the customer cancels at the second
                }
                return true;
            }
            return QObject::event(e);
        }
    } window;
    SetAppProgressWindow(&window);
    const bool shown = Dialog->StartWizard(First);
    QCoreApplication::sendPostedEvents(&window);
    SetAppProgressWindow(nullptr);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(GetPrintsWizardBase().Problems().empty());
    EXPECT_EQ(Dialog->ProblemsListBox->count(), 0);
    ASSERT_EQ(window.Steps.size(), 2u);
    EXPECT_FLOAT_EQ(window.Steps[0], 1.f / 3.f);
    EXPECT_FLOAT_EQ(window.Steps[1], 2.f / 3.f);
    EXPECT_EQ(window.Kinds.back(), intptr_t(kAppProgressHide));
}

} // namespace
} // namespace woc::test
