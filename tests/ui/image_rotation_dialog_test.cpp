// The image rotation wizard over the real rotation module, with a stand-in for the application
// and for the browser's view: its turns wait on preview copies until OK, and a cancelled wizard
// leaves the photos as they were.
#include "ui/pages/image_rotation_dialog.h"

#include "browser/folders/ec_image_view.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_slider.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/rotation/image_transformations.h"
#include "imaging/server/image_server.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>

#include <vector>

namespace woc::test {
namespace {

// The browser's view as the module reads it: the photos of a folder, all of them selected.
class TSourceView : public QObject, public IImageGridView {
public:
    // Total and selected count are the same, which is why GetSelectedIndex can return its argument
    // unchanged.
    int GetImageCount() const override { return Files.size(); }
    TAbstractImage* GetImage(int) const override { return nullptr; }
    int GetSelectedCount() const override { return Files.size(); }
    int GetSelectedIndex(int selected) const override { return selected; }
    QStringList GetFileNames(bool) const override { return Files; }
    void SelectImage(int, bool) override {}
    void ClearSelection() override {}
    void AddImageList(std::unique_ptr<TAbstractImageList>, bool) override {}
    void RefreshImageSizes() override {}
    int FindImageInfoByFile(const QString& fileName) const override { return Files.indexOf(fileName); }
    int IndexOfFileName(const QString& name, bool) const override { return Files.indexOf(name); }
    void ClearImages() override { Files.clear(); }
    void ScanOrientationTags() override {}
    TFileOrientationList GetOrientationList() const override { return {}; }
    QString GetFolder() const override { return Folder; }
    void SetImageBusy(int, bool) override {}
    void RefreshDisplay() override {}

    QStringList Files;
    QString Folder;
};

class TRotationHost : public IRotationHost {
public:
    bool ReadBoolSetting(const QByteArray& name, bool defaultValue) override
    {
        // Grants the one setting that permits rotation and leaves every other at the default the
        // module asks with.
        return name == "allow_image_rotation" ? true : defaultValue;
    }
    bool IsTreeViewClipboardMode() override { return false; }
    void ExecuteAction(int, const QString&) override {}
    IImageGridView* GetMainBrowserView() override { return nullptr; }
};

// A file that cannot be opened gives an empty array, not an error.
QByteArray FileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ImageRotationDialogTest : public UiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_photos.isValid());
        ASSERT_TRUE(m_temp.isValid());
        // Set before the server and the module are created, and released in TearDown only after
        // both are gone.
        m_tempOverride = std::make_unique<TTempFolderOverride>(m_temp.path());
        try {
            // Throws when no image utilities are registered yet. The fixture then registers its
            // own and notes that in m_ownUtils, so that TearDown frees only what was registered
            // here.
            GetImageUtils();
        } catch (const std::exception&) {
            RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
            m_ownUtils = true;
        }
        m_server = std::make_unique<TImageServer>(false, 100000000, false);
        m_module = std::make_unique<TBaseImageTransformations>();
        // The module gets plain pointers to the host and the server, so both have to outlive it.
        m_module->SetHost(&m_host);
        m_module->SetImageServer(m_server.get());
        // A landscape photo: a turn makes it portrait.
        m_photo = m_photos.filePath(QStringLiteral("beach.jpg"));
        // The sides differ so that a quarter turn shows in the size: 64 by 32 becomes 32 by 64.
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(m_photo, "JPEG", 95));
        m_source.Files = {m_photo};
        m_source.Folder = m_photos.path();
        // The exact bytes, not the decoded picture: saving a JPEG again could change the file
        // while it still looked the same.
        m_before = FileBytes(m_photo);
    }
    void TearDown() override
    {
        // Users go before what they use: the dialog was given the module, and the module was given
        // the server.
        m_dialog.reset();
        m_module.reset();
        m_server.reset();
        if (m_ownUtils)
            FreeImageUtils();
        m_tempOverride.reset();
        UiTest::TearDown();
    }

    // More landscape photos beside the first one.
    void AddPhotos(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Two digits with a leading zero, photo_00 and onwards, so that sorting by name keeps
            // the order in which they were added.
            const QString name = m_photos.filePath(QStringLiteral("photo_%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            ASSERT_TRUE(image.save(name, "JPEG", 95));
            m_source.Files << name;
        }
    }

    // Prepares the wizard without running a modal loop, so a test can press its buttons directly
    // and look at the state between two steps. The reference holds until m_dialog is reset or Open
    // is called again.
    TImageRotationDialog& Open()
    {
        m_dialog = std::make_unique<TImageRotationDialog>(nullptr, m_module.get());
        EXPECT_TRUE(m_dialog->PrepareShow(&m_source, {}));
        return *m_dialog;
    }

    QTemporaryDir m_photos;
    QTemporaryDir m_temp;
    std::unique_ptr<TTempFolderOverride> m_tempOverride;
    bool m_ownUtils = false;
    std::unique_ptr<TImageServer> m_server;
    std::unique_ptr<TBaseImageTransformations> m_module;
    // Declared after the module and so destroyed before it, if it were left to the members' order.
    // TearDown resets the module earlier, while the host still exists.
    TRotationHost m_host;
    TSourceView m_source;
    QString m_photo;
    QByteArray m_before;
    std::unique_ptr<TImageRotationDialog> m_dialog;
};

TEST_F(ImageRotationDialogTest, ACancelledWizardRunsNothingAndEndsTheSession)
{
    TImageRotationDialog& dialog = Open();
    ASSERT_TRUE(dialog.SessionOpen());
    ASSERT_EQ(dialog.TransformationImageView->GetImageCount(), 1);
    ASSERT_TRUE(dialog.RotateRightButton->isEnabled());

    dialog.RotateRightButton->Click();
    ASSERT_EQ(m_module->GetPending().Count(), 1);
    // The turn swaps the grid's entry for a preview copy. Its path is kept now because the cancel
    // deletes the copy, and the test has to check that very file afterwards.
    const QString preview = dialog.TransformationImageView->GetFileNames(true).value(0);
    EXPECT_NE(preview, m_photo);
    EXPECT_TRUE(QFileInfo::exists(preview));

    dialog.CancelButton->Click();

    // The wizard closes with 2 when cancelled and with 1 when its turns were carried out.
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_FALSE(dialog.SessionOpen());
    EXPECT_FALSE(m_module->IsDialogMode());
    EXPECT_FALSE(m_module->IsBusy());
    EXPECT_TRUE(m_module->GetPending().IsEmpty());
    EXPECT_FALSE(QFileInfo::exists(preview));
    // The turn touched the preview copy alone, so the photo has to match byte for byte.
    EXPECT_EQ(FileBytes(m_photo), m_before);
}

TEST_F(ImageRotationDialogTest, OkRunsTheTurnsAndTheModulesDoneMessageClosesTheWizard)
{
    TImageRotationDialog& dialog = Open();
    dialog.RotateRightButton->Click();
    ASSERT_TRUE(dialog.OKButton->isEnabled());

    dialog.OKButton->Click();

    // The click only starts the batch. The module becoming idle is not enough: its done message
    // must also have closed the wizard's session before the result can be read.
    ASSERT_TRUE(WaitUntil([&] { return !m_module->IsBusy() && !dialog.SessionOpen(); }, 30000));
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_FALSE(m_module->IsDialogMode());
    const QImage turned(m_photo);
    // Read again from the photo's own path: after OK the turn is in the original file, not in a
    // copy.
    EXPECT_EQ(turned.size(), QSize(32, 64));
}

TEST_F(ImageRotationDialogTest, TheGridFlowsItsPhotosIntoItsWidthWithoutASidewaysBar)
{
    // With the photo from SetUp that makes 24.
    AddPhotos(23); // more rows than fit: the grid scrolls down, never sideways
    TImageRotationDialog& dialog = Open();
    dialog.show();
    QApplication::processEvents();
    TECImageView& grid = *dialog.TransformationImageView;
    const auto* sideways = grid.findChild<QScrollBar*>(QStringLiteral("HorzScrollBar"));
    const auto* down = grid.findChild<QScrollBar*>(QStringLiteral("VertScrollBar"));
    ASSERT_TRUE(sideways && down);
    // From the slider's start to twice the photo size: fewer photos a row, never a sideways bar.
    for (const int position : {-70, 0}) {
        SCOPED_TRACE(position);
        dialog.ZoomSlider->ChangePosition(position, true);
        QApplication::processEvents();
        EXPECT_TRUE(down->isVisible());
        EXPECT_FALSE(sideways->isVisible());
        // A column may use only the width left beside the vertical bar. A wider one would need the
        // sideways bar.
        EXPECT_LE(grid.GetColWidth(), grid.width() - down->width());
        // Four columns fill at least half the grid, so a column is no narrower than about an
        // eighth of its width.
        EXPECT_GE(grid.GetColWidth() * 4, grid.width() / 2) << "rows of a few photos, not a strip of stamps";
    }
}

// Between OK and the batch's end the turned photos carry the busy mark; the others are drawn as
// before. The batch ends on the event loop, which the test does not run until it has looked.
TEST_F(ImageRotationDialogTest, TheTurnedPhotosShowTheBusyMarkWhileTheBatchRuns)
{
    AddPhotos(1);
    TImageRotationDialog& dialog = Open();
    dialog.show();
    QApplication::processEvents();
    TECImageView& grid = *dialog.TransformationImageView;
    // Only the first photo is selected and turned. The second stays as it is and serves as the
    // comparison.
    grid.SelectImage(0, false);
    dialog.RotateRightButton->Click();
    const auto middles = [&] {
        // repaint() draws at once, without returning to the event loop, so the back buffer is
        // current and the batch cannot end in the meantime.
        grid.repaint();
        std::vector<QRgb> pixels;
        for (int i = 0; i < grid.GetImageCount(); ++i) {
            const TImageInfo* cell = grid.CellList().Get(i);
            // Just above the middle: inside the mark's hourglass.
            pixels.push_back(grid.BackBuffer().pixel(cell->PictureLeft + cell->PictureWidth / 2,
                                                     cell->PictureTop + cell->PictureHeight / 2 - 4));
        }
        return pixels;
    };
    // Taken after the turn, so that the turned preview is in both samples and the busy mark is the
    // only thing that can change the first pixel.
    const std::vector<QRgb> before = middles();

    dialog.OKButton->Click();

    // The batch needs the event loop to end, so it is surely still running here. Processing events
    // before the second sample could remove the mark.
    ASSERT_TRUE(m_module->IsBusy());
    IImageGridView& cells = *grid.RotationGridView();
    ASSERT_EQ(cells.GetImageCount(), 2);
    const std::vector<QRgb> during = middles();
    EXPECT_NE(during[0], before[0]) << "the turned photo is marked";
    EXPECT_EQ(during[1], before[1]) << "the other one is not";

    ASSERT_TRUE(WaitUntil([&] { return !m_module->IsBusy() && !dialog.SessionOpen(); }, 30000));
    EXPECT_EQ(dialog.result(), 1);
}

TEST_F(ImageRotationDialogTest, ASubjectThatIsNoPictureGridShowsNothing)
{
    QObject notAView;
    // Built directly and not through Open(), which expects PrepareShow to succeed.
    TImageRotationDialog dialog(nullptr, m_module.get());
    EXPECT_FALSE(dialog.PrepareShow(&notAView, {}));
    EXPECT_FALSE(dialog.PrepareShow(nullptr, {}));
    // The refusal has to come before the module enters dialog mode, or the module would be left in
    // it with no wizard to end the session.
    EXPECT_FALSE(m_module->IsDialogMode());
}

} // namespace
} // namespace woc::test
