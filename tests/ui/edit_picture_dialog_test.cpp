/*
 * Checks how the picture editing dialog chooses its pages, enables its buttons and follows the
 * engine, using an engine that holds no picture. The fixture builds the engine and registers the
 * dialog with it; Open then fills the starter, looks the dialog class up by name and creates the
 * dialog. From there the tests play the engine's part by calling its callbacks by hand or sending
 * it messages, and play the customer's part by clicking controls. Results are read from the
 * dialog's widgets, the engine's EditMode and spies on the engine's actions.
 */
#include "ui/pages/edit_picture_dialog.h"

#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/messages/messages.h"
#include "imaging/editor/base_image_edit.h"
#include "imaging/effects/effect_library.h"
#include "imaging/server/image_server.h"
#include "ui_fixture.h"

#include <QSignalSpy>
#include <QTest>

namespace woc::test {
namespace {

// The engine with an empty effect library and its own image server; no picture is loaded, so
// the dialog shows as it does before the engine reports the picture.
class EditPictureDialogTest : public UiTest {
protected:
    void SetUp() override
    {
        // The engine is given plain pointers to the library and the server, so both are made first
        // and must outlive it.
        Library = std::make_unique<TEffectLibrary>();
        Server = std::make_unique<TImageServer>(false, 100000000, false);
        Engine = std::make_unique<TBaseImageEdit>(nullptr, Library.get(), Server.get());
        RegisterEditPictureDialog(App, Engine.get());
    }
    void TearDown() override
    {
        // The dialog goes before the engine it works with. The engine has to be reset here as
        // well: Starter is declared after Engine, so plain member destruction would end Starter
        // while the engine still points at it.
        Dialog.reset();
        Engine.reset();
        UiTest::TearDown();
    }
    // The dialog as the engine makes it for a run of the starter.
    TEditPictureDialog_3* Open(uint8_t tool, bool singleTool)
    {
        // The starter is filled and handed to the engine before Create, so that the new dialog can
        // already find the requested tool and mode.
        Starter.StartPage = tool;
        Starter.DirectMode = singleTool;
        Engine->Starter = &Starter;
        TEditDialogClassRef cls = FindEditDialogClass(kEditPictureDialogClassName);
        EXPECT_NE(cls, nullptr);
        // The fixture owns the dialog, so a returned pointer holds only until the next Open or
        // TearDown. On a repeated Open the new dialog is created while the previous one still
        // exists, because reset deletes the old object last.
        Dialog.reset(dynamic_cast<TEditPictureDialog_3*>(cls->Create(nullptr)));
        EXPECT_NE(Dialog, nullptr);
        Dialog->show();
        return Dialog.get();
    }
    // Asks whether the widget would show if its window did, so a hidden parent page counts but the
    // window's own state on the screen does not.
    static bool Shown(QWidget* w) { return w->isVisibleTo(w->window()); }

    std::unique_ptr<TEffectLibrary> Library;
    std::unique_ptr<TImageServer> Server;
    std::unique_ptr<TBaseImageEdit> Engine;
    TImageEditDialogStarter Starter;
    std::unique_ptr<TEditPictureDialog_3> Dialog;
};

TEST_F(EditPictureDialogTest, TheRequestedToolChoosesTheFirstPage)
{
    struct Case {
        uint8_t tool;
        TEditPictureDialog_3::TPage page;
    };
    // The last case passes 9, which stands for a tool number without a page of its own: the dialog
    // is expected to fall back to the start page.
    for (const Case c : {Case{spStartPage, TEditPictureDialog_3::pgStart}, Case{spEffectsPage, TEditPictureDialog_3::pgEffects},
                         Case{spCropPage, TEditPictureDialog_3::pgCrop}, Case{spRedEyePage, TEditPictureDialog_3::pgRedEye},
                         Case{spEnhancementPage, TEditPictureDialog_3::pgEnhancement}, Case{9, TEditPictureDialog_3::pgStart}}) {
        // Cast to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.tool));
        TEditPictureDialog_3* d = Open(c.tool, false);
        EXPECT_EQ(d->CurrentPage(), c.page);
        // The engine's edit mode and the page share one numbering, so changing the order of TPage
        // changes what the engine is told.
        EXPECT_EQ(Engine->EditMode, uint8_t(c.page));
        EXPECT_TRUE(Shown(d->LeftPanel));
        EXPECT_FALSE(d->LeftPanel->isEnabled()) << "no picture yet";
    }
}

TEST_F(EditPictureDialogTest, TheCropToolOpensTheCropPageWithOkAndCancelDisabled)
{
    TEditPictureDialog_3* d = Open(spCropPage, false);
    EXPECT_EQ(d->LeftPanel->ActivePage(), d->CropPage);
    EXPECT_FALSE(d->OKButton->isEnabled());
    EXPECT_FALSE(d->CancelButton->isEnabled());
    EXPECT_TRUE(Shown(d->OKPageButton));
    EXPECT_TRUE(Shown(d->CancelPageButton));
    // The panel with the page buttons is expected inside the page that is open, here the crop
    // page.
    EXPECT_EQ(d->SidePageNavigationPanel->parentWidget(), d->CropPage);

    // The picture arrives: the dialog becomes usable, but OK and Cancel wait for the start page.
    ASSERT_TRUE(Engine->OnOriginalLoaded);
    // Only the notification is given; the engine still has no picture.
    Engine->OnOriginalLoaded();
    EXPECT_TRUE(d->LeftPanel->isEnabled());
    EXPECT_FALSE(d->OKButton->isEnabled());
    Snapshot(*d, QStringLiteral("edit_picture_dialog_crop"));
    // A busy engine leaves a side page alone.
    Engine->OnBusyChanged(*Engine, true);
    // The same call with true enables the buttons on the start page, see below; here the crop page
    // keeps OK disabled.
    EXPECT_FALSE(d->OKButton->isEnabled());

    // The engine sends the dialog back to its start page.
    SendWOCMessage(d, kReturnToStartPageMessage);
    EXPECT_EQ(d->CurrentPage(), TEditPictureDialog_3::pgStart);
    EXPECT_TRUE(d->OKButton->isEnabled());
    EXPECT_FALSE(Shown(d->OKPageButton));
    Engine->OnBusyChanged(*Engine, false);
    // Passing false disables OK and the whole start page, and passing true enables them again.
    // Read the flag by this effect, not by the callback's name.
    EXPECT_FALSE(d->OKButton->isEnabled());
    EXPECT_FALSE(d->StartPage->isEnabled());
    Engine->OnBusyChanged(*Engine, true);
    EXPECT_TRUE(d->CancelButton->isEnabled());
    Snapshot(*d, QStringLiteral("edit_picture_dialog_start"));
}

TEST_F(EditPictureDialogTest, SingleToolModeNeverShowsTheSidePageButtons)
{
    for (uint8_t tool : {spStartPage, spEffectsPage, spCropPage, spRedEyePage, spEnhancementPage}) {
        SCOPED_TRACE(int(tool));
        TEditPictureDialog_3* d = Open(tool, true);
        for (auto page : {TEditPictureDialog_3::pgEffects, TEditPictureDialog_3::pgStart, TEditPictureDialog_3::pgRedEye,
                          TEditPictureDialog_3::pgCrop, TEditPictureDialog_3::pgEnhancement}) {
            // Every tool is combined with every page, 25 pairs in all, so the buttons must stay
            // hidden even on pages the starter did not ask for.
            d->ShowPage(page);
            EXPECT_FALSE(Shown(d->OKPageButton)) << int(page);
            EXPECT_FALSE(Shown(d->CancelPageButton)) << int(page);
        }
        // Busy state applies on any page in single-tool mode.
        Engine->OnBusyChanged(*Engine, false);
        // The inner loop ends on pgEnhancement, so this is checked with a side page open.
        EXPECT_FALSE(d->OKButton->isEnabled());
    }
}

TEST_F(EditPictureDialogTest, ClickingAFormatLabelChecksItsRadioAndSetsItsRatio)
{
    TEditPictureDialog_3* d = Open(spCropPage, false);
    struct Case {
        TECLabel* label;
        TECRadioButton* radio;
        QAction* action;
    };
    const std::vector<Case> cases{{d->Format4to3Label, d->Format4to3Radio, Engine->SetRectRatioTo34Action},
                                  {d->Format3to2Label, d->Format3to2Radio, Engine->SetRectRatioTo23Action},
                                  {d->FormatDigitalLabel, d->FormatDigitalRadio, Engine->SetRectRatioToFreeAction}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label->objectName().toStdString());
        // A disabled QAction does not emit triggered, so all three are enabled anew before each
        // click, whatever the click before did to them.
        for (const Case& other : cases)
            other.action->setEnabled(true);
        QSignalSpy ran(c.action, &QAction::triggered);
        QTest::mouseClick(c.label, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_TRUE(c.radio->isChecked());
        // Exactly one run: checking the radio button and clicking its label must not each trigger
        // the action.
        EXPECT_EQ(ran.count(), 1);
    }
}

TEST_F(EditPictureDialogTest, ButtonsRunTheEngineActionsAndPagesSwitchModes)
{
    TEditPictureDialog_3* d = Open(spStartPage, false);
    Engine->OnOriginalLoaded();
    // Enabled by hand, since without a picture the test cannot count on the engine to do it.
    Engine->AutoContrastAction->setEnabled(true);
    QSignalSpy contrast(Engine->AutoContrastAction, &QAction::triggered);
    d->AutoContrastButton->Click();
    EXPECT_EQ(contrast.count(), 1);
    Engine->AutoContrastAction->setEnabled(false);
    // Nothing is called on the dialog in between; the change of the action alone must reach the
    // button.
    EXPECT_FALSE(d->AutoContrastButton->isEnabled()) << "the button follows its action";

    struct Case {
        TECButton* button;
        TEditPictureDialog_3::TPage page;
    };
    for (const Case& c : {Case{d->EffectsButton, TEditPictureDialog_3::pgEffects}, Case{d->MoreRedEyeFixButton, TEditPictureDialog_3::pgRedEye},
                          Case{d->MoreImageEnhancementButton, TEditPictureDialog_3::pgEnhancement},
                          Case{d->MoreRotateButton, TEditPictureDialog_3::pgCrop}}) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        // Back to the start page each time, so that the page found afterwards comes from this
        // click and not from the one before.
        d->ShowPage(TEditPictureDialog_3::pgStart);
        c.button->Click();
        EXPECT_EQ(d->CurrentPage(), c.page);
        EXPECT_EQ(Engine->EditMode, uint8_t(c.page));
        // OK stays disabled on a side page even though the picture has been reported as loaded.
        EXPECT_FALSE(d->OKButton->isEnabled());
    }
}

TEST_F(EditPictureDialogTest, TheRegisteredClassIsFoundByName)
{
    TEditDialogClassRef cls = FindEditDialogClass(kEditPictureDialogClassName);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->ClassName, QByteArray("TEditPictureDialog_3"));
    // Without the engine there is no dialog to make.
    Engine.reset();
    // The registration outlives the engine, so Create has to notice that the engine is gone and
    // return null instead of using the old pointer. TearDown resets the empty pointer again, which
    // does nothing.
    EXPECT_EQ(cls->Create(nullptr), nullptr);
}

} // namespace
} // namespace woc::test
