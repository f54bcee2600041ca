/*
 * Checks when the image rotation bar shows, which of its two modes it takes, and how it lays
 * itself out in a panel owned by a page. The fixture hands the bar two callbacks that read plain
 * counters, so a test sets the counters, asks the bar to refresh, and then looks at the panel and
 * the buttons. Closed bars are remembered as stored message answers, kept in a registry file
 * inside a temporary folder. The last test skips the fixture and lets the application's view
 * services build the bar for a real folder view.
 */
#include "browser/folders/app_view_services.h"
#include "browser/folders/folder_image_view.h"
#include "browser/folders/frame_image_rotation_control.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_panel.h"
#include "foundation/files/registry.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace woc {
namespace {

// A page with the placeholder panel above a view that reports the counts the test sets.
class RotationBarTest : public ::testing::Test {
protected:
    RotationBarTest()
    {
        // The registry must point at the temporary file before the configuration is created, so
        // that the answers a test stores stay out of the user's own settings.
        SetRegistryFileNameForTests(Temp.filePath("registry.ini"));
        App.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\",
                                                             "Software\\DemoLab\\Account\\", "");
        Page.resize(600, 400);
        Container = new QWidget(&Page);
        Container->setGeometry(0, 0, 600, 30);
        Container->hide();
        Bar = new TFrameImageRotationControl(Container, App);
        // The callbacks capture the fixture and read its counters when called, so a changed count
        // takes effect at the next refresh without attaching again.
        Bar->AttachView({&ViewObject, [this] { return Tagged; }, [this] { return Pictures; }});
    }
    ~RotationBarTest() override
    {
        // The configuration goes first, while the registry name still points into the temporary
        // folder; the name is put back only after that.
        App.RegConfig.reset();
        SetRegistryFileNameForTests({});
    }

    // Asks for the panel's own hidden flag, because isVisible() would stay false for a child as
    // long as the page itself isn't shown, and most tests never show it.
    bool Shown() const { return !Container->isHidden(); }

    // Members are destroyed in reverse order, so the page and its child widgets go before the App
    // the bar was given, and the folder goes last.
    QTemporaryDir Temp;
    TWOCApp App;
    QWidget Page;
    QObject ViewObject;
    QWidget* Container = nullptr;
    TFrameImageRotationControl* Bar = nullptr;
    int Tagged = 0;
    int Pictures = 0;
};

TEST_F(RotationBarTest, TheViewsPicturesAndTheStoredAnswersChooseTheBar)
{
    // The first four values are the input and the last three the expected state; exifMode is
    // checked even where the bar stays hidden.
    struct Case {
        const char* name;
        int tagged, pictures;
        bool exifClosed, plainClosed;
        bool shown, exifMode, autoRotate;
    };
    // One tagged picture is enough for EXIF mode, and each mode heeds only its own closed answer.
    // In the third row the mode still turns to EXIF although the bar is not shown.
    const Case cases[] = {
        {"tagged pictures", 2, 5, false, false, true, true, true},
        {"pictures without tags", 0, 5, false, false, true, false, false},
        {"tagged, the EXIF bar closed", 2, 5, true, false, false, true, true},
        {"tagged, only the plain bar closed", 2, 5, false, true, true, true, true},
        {"untagged, the plain bar closed", 0, 3, false, true, false, false, false},
        {"no pictures", 0, 0, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one configuration and one bar, so answers, panel and mode are set back
        // first; otherwise a row could pass on what the one before it left.
        App.RegConfig->ResetMessageAnswers();
        if (c.exifClosed)
            App.RegConfig->SetMessageAnswer(kExifRotationBarAnswer, 1);
        if (c.plainClosed)
            App.RegConfig->SetMessageAnswer(kPlainRotationBarAnswer, 1);
        Container->hide();
        Bar->ExifMode = false;
        Tagged = c.tagged;
        Pictures = c.pictures;
        Bar->RefreshState();
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(Bar->ExifMode, c.exifMode);
        // With both counts at zero the refresh leaves the bar alone, so the button would only show
        // the state of the previous row.
        if (c.tagged > 0 || c.pictures > 0) {
            EXPECT_EQ(!Bar->AutoRotateButton->isHidden(), c.autoRotate);
        }
    }
}

TEST_F(RotationBarTest, ClosingThePlainBarKeepsTheExifBarAndAnEmptyFolderChangesNothing)
{
    Pictures = 4;
    Bar->UpdateBar();
    ASSERT_TRUE(Shown());
    ASSERT_FALSE(Bar->ExifMode);
    // The click stores an answer for the mode the bar is in, here the plain one, so the EXIF bar
    // can still appear later.
    Bar->HideBarButton->Click();
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(App.RegConfig->HasMessageAnswer(kPlainRotationBarAnswer));
    EXPECT_FALSE(App.RegConfig->HasMessageAnswer(kExifRotationBarAnswer));

    Bar->UpdateBar();
    EXPECT_FALSE(Shown()) << "another folder without tags";

    Tagged = 1;
    Bar->UpdateBar();
    EXPECT_TRUE(Shown()) << "a folder with tagged pictures";
    EXPECT_TRUE(Bar->ExifMode);

    // An empty folder leaves the shown bar and its mode as they are.
    Tagged = 0;
    Pictures = 0;
    Bar->UpdateBar();
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(Bar->ExifMode);
    EXPECT_FALSE(Bar->AutoRotateButton->isHidden());
}

TEST_F(RotationBarTest, TheBarFillsItsPanelWithAutoRotationJustLeftOfClose)
{
    Tagged = 1;
    Pictures = 1;
    Bar->UpdateBar();
    EXPECT_EQ(Container->height(), Bar->height());
    EXPECT_EQ(Bar->width(), Container->width());
    // QRect::right() is the last pixel inside, so adding 1 gives the first one outside, and 5 is
    // the gap. A button at x 100 and 80 wide has right() 179, which puts the close button at 185.
    EXPECT_EQ(Bar->AutoRotateButton->geometry().right() + 1 + 5, Bar->HideBarButton->x());
    EXPECT_LT(Bar->WizardButton->geometry().right(), Bar->AutoRotateButton->x());
    EXPECT_EQ(Bar->AutoRotateButton->toolTip(), "Auto-rotates the photos that provide rotation-information.");
}

// The page sizes its placeholder after the bar was made in it (and again on every resize): the
// bar follows, its close button at the new right edge.
TEST_F(RotationBarTest, TheBarFollowsItsPanelWhenThePageSizesItLater)
{
    Tagged = 1;
    Pictures = 1;
    Page.show(); // a hidden panel's resizes reach its watchers only when it shows
    Bar->UpdateBar();
    // The panel starts at 600, so the two widths cover growing and shrinking; the close button
    // should land at 884 and then at 404.
    for (const int width : {900, 420}) {
        SCOPED_TRACE(width);
        Container->resize(width, Container->height());
        EXPECT_EQ(Bar->width(), width);
        EXPECT_EQ(Bar->ImageRotationControlPanel->width(), width);
        EXPECT_EQ(Bar->HideBarButton->x(), width - 16);
        EXPECT_EQ(Bar->AutoRotateButton->geometry().right() + 1 + 5, Bar->HideBarButton->x());
    }
}

TEST(RotationBarServices, AFolderViewGetsABarInItsPanel)
{
    QTemporaryDir temp;
    // The inner block ends the application, services and page before the registry name is put back
    // and the temporary folder removed.
    SetRegistryFileNameForTests(temp.filePath("registry.ini"));
    {
        TWOCApp app;
        app.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\",
                                                            "Software\\DemoLab\\Account\\", "");
        TAppViewServices services(app);
        app.ViewServices = &services;
        QWidget page;
        auto* panel = new QWidget(&page);
        panel->hide();
        auto* view = new TImageViewEx(&page);
        app.AddRotationBar(panel, view);
        ASSERT_NE(view->RotationBar(), nullptr);
        EXPECT_NE(panel->findChild<TFrameImageRotationControl*>(), nullptr);
        EXPECT_TRUE(panel->isHidden()) << "no pictures yet";
        // A second call finds the panel taken.
        app.AddRotationBar(panel, view);
        EXPECT_EQ(panel->findChildren<TFrameImageRotationControl*>().size(), 1);
        // The services object is destroyed before app, being declared after it, so the pointer is
        // cleared while both still exist.
        app.ViewServices = nullptr;
        app.RegConfig.reset();
    }
    SetRegistryFileNameForTests({});
}

} // namespace
} // namespace woc
