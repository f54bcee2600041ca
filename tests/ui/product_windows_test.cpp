// The small windows of the product pages: the auto-save question, the picture preview and the
// slide show's control bar.
#include "controls/base/ec_button.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "ui/products/photobook/pb_auto_save_dialog.h"
#include "ui/products/common/pic_preview.h"
#include "ui/products/dvd/slide_control_frame.h"
#include "ui_fixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <vector>

namespace woc::test {
namespace {

// ---- Auto-save question --------------------------------------------------------------------

class TRecordingDocument : public IAutoSaveDocument {
public:
    void SavePhotoBook() override { ++Saves; }
    void SetAutoSaveReferenceTime(const QDateTime& time) override { References.push_back(time); }
    int Saves = 0;
    std::vector<QDateTime> References;
};

// Registers the recording document for each test and withdraws it before the base teardown,
// because the registration is a plain pointer to a member that dies with the fixture.
class AutoSaveDialogTest : public UiTest {
protected:
    void SetUp() override
    {
        // The position in this list is the index in the dialog's combo box: "0" is entry 0, shown
        // as "Don't ask", and "15" is entry 2.
        App.AutoSaveIntervals = QStringList{QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("15"),
                                            QStringLiteral("30")};
        SetAutoSaveDocument(&Document);
    }
    void TearDown() override
    {
        SetAutoSaveDocument(nullptr);
        UiTest::TearDown();
    }
    TRecordingDocument Document;
};

TEST_F(AutoSaveDialogTest, TheStoredIntervalChoosesTheEntry)
{
    // A stored number that is not on the list, such as 10, selects entry 0, while text that is no
    // number, such as x, ends at entry 2 like the default.
    const struct {
        const char* stored;
        int index;
    } cases[] = {{"", 2}, {"0", 0}, {"5", 1}, {"15", 2}, {"30", 3}, {"10", 0}, {"x", 2}};
    // Nothing stored first: the setting's default of 15 minutes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Values stay stored from one round to the next, so the unset case works only as the
        // first. Writing "" for it would store an empty value instead of leaving the setting
        // missing.
        if (*c.stored != 0)
            App.RegConfig->WriteElement(TPBAutoSaveDialog::kIntervalValue, c.stored);
        TPBAutoSaveDialog dialog(App);
        EXPECT_EQ(dialog.PBAutoSaveInterval->currentIndex(), c.index);
        EXPECT_EQ(dialog.PBAutoSaveInterval->count(), 4);
        EXPECT_EQ(dialog.PBAutoSaveInterval->itemText(0), QStringLiteral("Don't ask"));
        EXPECT_TRUE(dialog.PrepareShow(nullptr, {}));
    }
    EXPECT_EQ(Document.Saves, 0);
}

TEST_F(AutoSaveDialogTest, OkStoresTheIntervalAndSaves)
{
    App.RegConfig->WriteElement(TPBAutoSaveDialog::kIntervalValue, "30");
    TPBAutoSaveDialog dialog(App);
    dialog.PBAutoSaveInterval->setCurrentIndex(0); // "Don't ask"
    dialog.OKButton->Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Document.Saves, 1);
    EXPECT_EQ(App.RegConfig->GetElement(TPBAutoSaveDialog::kIntervalValue, {}), QByteArray("0"));
    // The fallback of -1 tells a stored 0 from a missing value.
    EXPECT_EQ(App.RegConfig->GetIntValue(TPBAutoSaveDialog::kIntervalValue, -1), 0);
    // Without the tick the question comes again.
    EXPECT_FALSE(App.RegConfig->HasMessageAnswer(TPBAutoSaveDialog::kMessageKey));
    TPBAutoSaveDialog again(App);
    // Choosing "Don't ask" does not silence the dialog by itself here; that takes the ticked box,
    // as the next test shows.
    EXPECT_TRUE(again.PrepareShow(nullptr, {}));
}

TEST_F(AutoSaveDialogTest, TheTickedBoxSilencesLaterQuestionsWhichSaveAtOnce)
{
    {
        TPBAutoSaveDialog dialog(App);
        dialog.PBAutoSaveInterval->setCurrentIndex(1);
        dialog.DispControlCheck->setChecked(true);
        dialog.OKButton->Click();
    }
    EXPECT_EQ(Document.Saves, 1);
    EXPECT_EQ(App.RegConfig->GetIntValue(TPBAutoSaveDialog::kIntervalValue, -1), 5);
    // Two rounds show that the silence lasts. The click on OK made the first save, so the rounds
    // must end at 2 and 3: SkipDialog and PrepareShow together add exactly one save each time, and
    // PrepareShow returns false because there is nothing to show.
    for (int i = 0; i < 2; ++i) {
        TPBAutoSaveDialog later(App);
        EXPECT_TRUE(later.SkipDialog());
        EXPECT_FALSE(later.PrepareShow(nullptr, {}));
        EXPECT_EQ(Document.Saves, 2 + i);
    }
}

TEST_F(AutoSaveDialogTest, CancelStoresTheIntervalAndRestartsTheWaitWithoutSaving)
{
    TPBAutoSaveDialog dialog(App);
    dialog.PBAutoSaveInterval->setCurrentIndex(3);
    // Taken just before the click, so the reference time the dialog sets cannot be earlier.
    const QDateTime before = QDateTime::currentDateTime();
    dialog.CancelButton->Click();
    EXPECT_EQ(dialog.result(), TPBAutoSaveDialog::kCancelResult);
    EXPECT_EQ(Document.Saves, 0);
    // An ASSERT, because front() on an empty vector in the next check would be undefined.
    ASSERT_EQ(Document.References.size(), 1u);
    EXPECT_GE(Document.References.front(), before);
    EXPECT_EQ(App.RegConfig->GetIntValue(TPBAutoSaveDialog::kIntervalValue, -1), 30);
}

TEST_F(AutoSaveDialogTest, WithoutAnEditorModuleNothingIsSavedOrTouched)
{
    // Withdraws the document that SetUp registered. Both buttons must then work without one, and
    // the recorder proves that no call reached it by another way.
    SetAutoSaveDocument(nullptr);
    TPBAutoSaveDialog dialog(App);
    dialog.OKButton->Click();
    TPBAutoSaveDialog second(App);
    second.CancelButton->Click();
    EXPECT_EQ(Document.Saves, 0);
    EXPECT_TRUE(Document.References.empty());
    Snapshot(dialog, QStringLiteral("pb_auto_save_dialog"));
}

// ---- Picture preview -----------------------------------------------------------------------

class PicPreviewTest : public UiTest {
protected:
    QString WritePicture(const char* name, const char* format, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        // One flat colour lets a test recognise the picture in a snapshot from a single pixel.
        image.fill(qRgb(200, 40, 40));
        const QString file = TempPath(QLatin1String(name));
        EXPECT_TRUE(image.save(file, format));
        return file;
    }
};

TEST_F(PicPreviewTest, PicturesShowWithinTheirBox)
{
    // The expected sizes follow from a box of 800 x 600 that keeps the side ratio and never
    // enlarges: 1600 x 1000 is limited by its width and halved to 800 x 500, 300 x 1200 by its
    // height and halved to 150 x 600, and 320 x 240 already fits.
    const struct {
        const char* name;
        const char* format;
        QSize size;
        QSize shown;
    } cases[] = {
        {"big.jpg", "JPEG", {1600, 1000}, {800, 500}},
        {"tall.png", "PNG", {300, 1200}, {150, 600}},
        {"small.jpg", "JPEG", {320, 240}, {320, 240}},
        // A Windows bitmap is shown as it is.
        {"big.bmp", "BMP", {1000, 700}, {1000, 700}},
    };
    // One window serves all the cases, so each call must also replace the picture of the call
    // before.
    TPicPreview preview(App);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = WritePicture(c.name, c.format, c.size);
        ASSERT_TRUE(preview.PrepareShow(nullptr, {file}));
        EXPECT_TRUE(preview.isVisible());
        EXPECT_EQ(preview.FileName(), file);
        EXPECT_EQ(preview.PreviewImg->Picture().size(), c.shown);
    }
    // A file that cannot be read clears the last picture instead of leaving it on show, and the
    // window stays open.
    preview.ShowPicture(TempPath(QStringLiteral("missing.jpg")));
    EXPECT_TRUE(preview.PreviewImg->Picture().isNull());
    EXPECT_TRUE(preview.isVisible());
}

TEST_F(PicPreviewTest, IsAToolWindowOnTopFirstPlacedAtTheScreenCornerAndKeepsAMovedPlace)
{
    const QString file = WritePicture("a.jpg", "JPEG", {640, 480});
    // A first run centres every restored window; this is a later one.
    App.RegConfig->FirstRun = false;
    TPicPreview preview(App);
    EXPECT_TRUE(preview.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The window type is a value within the mask and not a single bit, so it is compared whole:
    // Qt::SplashScreen, for one, contains all the bits of Qt::Tool.
    EXPECT_EQ(preview.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(preview.minimumSize(), QSize(200, 200));
    preview.ShowPicture(file);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame counts, not just the client area, and the available area leaves out space reserved
    // by the desktop, such as a task bar.
    EXPECT_EQ(preview.frameGeometry().bottomRight(), area.bottomRight());

    // The window is still visible here, so a new picture must not send it back to the corner.
    preview.move(40, 50);
    preview.ShowPicture(WritePicture("b.png", "PNG", {100, 100}));
    EXPECT_EQ(preview.pos(), QPoint(40, 50));

    // The place is kept when the window closes and comes back from the registry.
    preview.resize(300, 260);
    preview.close();
    // A second window object, so that its place and size can only come from what the first one
    // stored on closing.
    TPicPreview next(App);
    next.ShowPicture(file);
    EXPECT_EQ(next.pos(), QPoint(40, 50));
    EXPECT_EQ(next.size(), QSize(300, 260));
    const QImage shot = Snapshot(next, QStringLiteral("pic_preview"));
    // The picture fills the middle; the borders stay white.
    EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() / 2), qRgb(200, 40, 40));
}

// ---- Slide show control bar ----------------------------------------------------------------

class TFakeShow : public ISlideShowControl {
public:
    void ShowPrevious() override { Calls.push_back("previous"); }
    void ShowNext() override { Calls.push_back("next"); }
    void SetAutoInterval(int milliseconds) override { Calls.push_back("interval " + std::to_string(milliseconds)); }
    void SetAutoPlay(bool on) override { Calls.push_back(on ? "auto on" : "auto off"); }
    void CloseShow() override { Calls.push_back("close"); }
    // One entry for each call, with its argument, so that a single comparison checks which calls
    // came, with what values and in which order.
    std::vector<std::string> Calls;
};

// Gets the bar from the installed maker instead of its constructor, so the registration is tested
// as well. The maker is global and is reset after each test.
class SlideControlTest : public UiTest {
protected:
    void SetUp() override
    {
        InstallSlideControlBar();
        const auto& maker = SlideControlBarClass();
        // A failed ASSERT in SetUp keeps googletest from running the test body, which uses Bar
        // without checking it.
        ASSERT_TRUE(maker);
        Bar = dynamic_cast<TSlideControlFrame*>(maker(&Host));
        ASSERT_NE(Bar, nullptr);
        Bar->SetSlideShow(&Show);
        Host.resize(900, 60);
        Bar->resize(900, 48);
        Host.show();
    }
    void TearDown() override
    {
        SetSlideControlBarClass({});
        UiTest::TearDown();
    }
    // Sends real key events, so the edit's input filter takes part; SetWideText sets the text from
    // code instead.
    void Type(const QString& keys) { QTest::keyClicks(Bar->AutoPlayTime, keys); }

    QWidget Host;
    TFakeShow Show;
    TSlideControlFrame* Bar = nullptr;
};

TEST_F(SlideControlTest, MinusStopsAtZeroAndPlusEnablesItAgain)
{
    EXPECT_EQ(Bar->AutoPlayTime->WideText(), QStringLiteral("3"));
    Bar->AutoPlayTime->SetWideText(QStringLiteral("1"));
    EXPECT_TRUE(Bar->MinusButton->isEnabled());
    Bar->MinusButton->Click();
    EXPECT_EQ(Bar->AutoPlayTime->WideText(), QStringLiteral("0"));
    EXPECT_FALSE(Bar->MinusButton->isEnabled());
    // Called directly because the button is disabled by now: the handler itself must refuse to go
    // below 0.
    Bar->MinusButtonClick(); // refused at "0"
    EXPECT_EQ(Bar->AutoPlayTime->WideText(), QStringLiteral("0"));
    Bar->PlusButton->Click();
    EXPECT_EQ(Bar->AutoPlayTime->WideText(), QStringLiteral("1"));
    EXPECT_TRUE(Bar->MinusButton->isEnabled());
}

TEST_F(SlideControlTest, TheEditTakesAtMostThreeDigits)
{
    // Each key is judged by itself. From "1" the keys 2 and 3 fill the three places and 4 is
    // dropped; from "99" the minus sign is dropped and 9 still fits; from an empty edit the first
    // 0 is taken and the second is not, since a lone 0 takes no further 0.
    const struct {
        const char* start;
        const char* typed;
        const char* result;
    } cases[] = {
        {"1", "234", "123"}, {"1", "a2", "12"}, {"5", "x", "5"}, {"99", "-9", "999"}, {"", "00", "0"}, {"0", "00", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " + " + c.typed);
        Bar->AutoPlayTime->SetWideText(QLatin1String(c.start));
        Bar->AutoPlayTime->setFocus();
        // Puts the cursor behind the text, without a selection, so that the typed keys are
        // appended and replace nothing.
        Bar->AutoPlayTime->end(false);
        Type(QLatin1String(c.typed));
        EXPECT_EQ(Bar->AutoPlayTime->WideText(), QLatin1String(c.result));
        EXPECT_EQ(Bar->MinusButton->isEnabled(), QLatin1String(c.result) != QLatin1String("0"));
    }
    // Backspace passes at the limit; a selected digit can be typed over.
    Bar->AutoPlayTime->SetWideText(QStringLiteral("123"));
    Bar->AutoPlayTime->end(false);
    QTest::keyClick(Bar->AutoPlayTime, Qt::Key_Backspace);
    EXPECT_EQ(Bar->AutoPlayTime->WideText(), QStringLiteral("12"));
    Bar->AutoPlayTime->SetWideText(QStringLiteral("123"));
    // Selects one character from position 2, the 3 of "123". Typing 9 over it keeps the length at
    // three, so the limit must not refuse it.
    Bar->AutoPlayTime->setSelection(2, 1);
    Type(QStringLiteral("9"));
    EXPECT_EQ(Bar->AutoPlayTime->WideText(), QStringLiteral("129"));
}

TEST_F(SlideControlTest, PictureButtonsKeepTheirPictureWidth)
{
    // The arrows, plus and minus are pictures: a caption button's least width stretched them to
    // the width of "Close".
    for (TECButton* button : {Bar->PreviousButton, Bar->NextButton, Bar->PlusButton, Bar->MinusButton}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_LE(button->width(), 40);
        EXPECT_LT(button->width(), Bar->CloseButton->width());
        // A lower bound as well, since a button that had collapsed would pass the two checks
        // above.
        EXPECT_GE(button->width(), 28);
    }
}

TEST_F(SlideControlTest, ButtonsDriveTheShow)
{
    Bar->PreviousButton->Click();
    Bar->NextButton->Click();
    // The edit holds seconds and the show is given milliseconds, so 12 becomes 12000. The interval
    // is set before auto play goes on, and a 0 is passed on in the same way instead of blocking
    // the start.
    Bar->AutoPlayTime->SetWideText(QStringLiteral("12"));
    Bar->StartAutoModeButton->Click();
    Bar->AutoPlayTime->SetWideText(QStringLiteral("0"));
    Bar->StartAutoModeButton->Click();
    EXPECT_TRUE(Bar->isVisible());
    Bar->CloseButton->Click();
    EXPECT_FALSE(Bar->isVisible());
    EXPECT_EQ(Show.Calls, (std::vector<std::string>{"previous", "next", "interval 12000", "auto on", "interval 0",
                                                     "auto on", "close"}));
    // Detached from its show the bar does nothing.
    Bar->SetSlideShow(nullptr);
    Bar->NextButton->Click();
    // Still the seven entries compared above: the click after detaching added none.
    EXPECT_EQ(Show.Calls.size(), 7u);
}

TEST_F(SlideControlTest, TheControlsStayInTheMiddle)
{
    // The bar gets narrower and then wider than at the start, so the panel has to be centred again
    // on each resize.
    for (int width : {900, 700, 1400}) {
        SCOPED_TRACE(width);
        Bar->resize(width, 48);
        const QRect centre = Bar->CenterPanel->geometry();
        // One pixel of tolerance for whole-number rounding. A panel 300 wide in a bar of 900
        // covers 300 to 599, whose QRect centre is 449, while 900 / 2 gives 450.
        EXPECT_LE(std::abs(centre.center().x() - Bar->BackgroundPanel->width() / 2), 1);
    }
    Snapshot(*Bar, QStringLiteral("slide_control_bar"));
}

} // namespace
} // namespace woc::test
