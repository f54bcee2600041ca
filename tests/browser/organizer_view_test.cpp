// The organizer on a real folder view: the scan's end knows the folder's pictures, a keyword
// given to the selected pictures is saved, the view shows the folder again through the filter,
// and the same pictures are selected after it.
#include "browser/organizer/ctx_organizing.h"
#include "browser/organizer/organizer_view.h"

#include "common/test_util.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/keywords.h"
#include "imaging/server/meta_data_source.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace woc {
namespace {

using test::WaitUntil;

// An upper limit for waiting on a scan, not a fixed delay.
constexpr int kWaitMs = 20000;

class OrganizerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        QDir(Dir.path()).mkpath("appdata");
        // Metadata goes into the temporary folder, so the test leaves no data of its own in the
        // user's folder.
        SetMetaDataFolder(Dir.filePath("appdata"));
        TKeywordFileAccess access;
        // Both readers report no keywords, so every picture starts without one, whatever its file
        // holds.
        access.GetIPTCKeywords = [](const QString&) -> std::optional<QStringList> { return std::nullopt; };
        access.ReadXPKeywords = [](const QString&) -> std::optional<QStringList> { return std::nullopt; };
        // Keyword edits are noted instead of written into the pictures.
        access.WriteXPKeywords = [this](const QString& fileName, const QStringList&) {
            Written << QFileInfo(fileName).fileName();
        };
        access.SetIPTCKeywords = [](const QString&, const QStringList&) {};
        SetKeywordFileAccess(access);
        try {
            // GetImageUtils throws when none are registered. Only then does the fixture register
            // its own, and OwnUtils remembers that TearDown has to free them.
            GetImageUtils();
        } catch (const std::exception&) {
            RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
            OwnUtils = true;
        }
        // The order follows the pointers: the folder view wraps the raw View pointer and the
        // module gets the raw Folder pointer. The callbacks come last, since they use Module.
        View = std::make_unique<TImageViewEx>();
        View->resize(400, 300);
        View->SetFormatSet(QStringLiteral(".jpg,.jpeg"));
        View->SetKeywordsNeeded(true);
        Folder = std::make_unique<TOrganizerFolderView>(View.get());
        Module = std::make_unique<TCtxOrganizing>(TOrganizerPorts{});
        Module->SetView(Folder.get());
        View->OnScanFinished = [this](TImageViewEx*) { Module->FolderScanFinished(); };
        View->OnBeforeDirChange = [this](TImageViewEx*) { Module->BeforeDirChange(); };
    }
    void TearDown() override
    {
        // The callbacks are taken off first, because they would call a module that is about to be
        // destroyed. The objects then go in the reverse order of their making.
        View->OnScanFinished = nullptr;
        View->OnBeforeDirChange = nullptr;
        Module.reset();
        Folder.reset();
        View.reset();
        FreeMetaDataSource();
        // The keyword hooks include a lambda that holds this fixture's this pointer, so they must
        // not outlast the test.
        SetKeywordFileAccess({});
        SetMetaDataFolder({});
        if (OwnUtils)
            FreeImageUtils();
    }

    // The view reads these files, so they are real JPEG pictures. The photos folder must exist
    // already, since saving does not create it.
    void Picture(const QString& name)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(Dir.filePath("photos/" + name), "JPG", 90));
    }
    // Waits for the scan's end and for the expected number of pictures together; a finished scan
    // with another number does not count as settled.
    bool Settled(int pictures)
    {
        return WaitUntil([&] { return View->ScanFinished() && View->GetImageCount() == pictures; }, kWaitMs);
    }
    QStringList SelectedNames() const
    {
        QStringList names;
        for (const TOrganizerPicture& picture : Folder->GridPictures()) {
            if (picture.Selected)
                names << QFileInfo(picture.FileName).fileName();
        }
        // Sorted, so a comparison does not depend on the order of the grid.
        names.sort();
        return names;
    }
    // The position in GridPictures is passed to SelectImage as an index into the view, so both
    // must list the pictures in the same order. A name not shown gives -1.
    int IndexOf(const QString& name) const
    {
        const auto pictures = Folder->GridPictures();
        for (size_t i = 0; i < pictures.size(); ++i) {
            if (QFileInfo(pictures[i].FileName).fileName() == name)
                return static_cast<int>(i);
        }
        return -1;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TImageViewEx> View;
    std::unique_ptr<TOrganizerFolderView> Folder;
    std::unique_ptr<TCtxOrganizing> Module;
    QStringList Written;
    bool OwnUtils = false;
};

TEST_F(OrganizerViewTest, TheSelectedPicturesAreSelectedAgainAfterTheirKeywordWasSaved)
{
    QDir(Dir.path()).mkpath("photos");
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        Picture(QString::fromLatin1(name));
    View->SetFolder(Dir.filePath("photos"));
    ASSERT_TRUE(Settled(3));
    // The scan's end saw every picture: one entry for the pictures without a keyword.
    ASSERT_EQ(Module->FilterEntries().size(), 1u);

    // Starts from an empty selection, so that exactly a.jpg and c.jpg are selected and b.jpg
    // serves as the counterexample.
    View->ClearSelection();
    View->SelectImage(IndexOf("a.jpg"), true);
    View->SelectImage(IndexOf("c.jpg"), true);
    ASSERT_EQ(SelectedNames(), (QStringList{"a.jpg", "c.jpg"}));

    Module->AssignKeyword(QStringLiteral("Sea"), true);
    // The order in which the files are written does not matter here, only that the two selected
    // ones are written once each.
    Written.sort();
    EXPECT_EQ(Written, (QStringList{"a.jpg", "c.jpg"}));
    // The new keyword must hide nothing: all three pictures have to be back before the selection
    // is compared.
    ASSERT_TRUE(Settled(3));
    EXPECT_EQ(SelectedNames(), (QStringList{"a.jpg", "c.jpg"}));

    // Unchecking every keyword empties the grid; All shows and keeps the folder's pictures.
    Module->SelectNoKeywordAction->trigger();
    ASSERT_TRUE(Settled(0));
    // The grid is empty at this point, so the three pictures can only come back if the module or
    // the view still knows the folder's content.
    Module->SelectAllKeywordsAction->trigger();
    ASSERT_TRUE(Settled(3));
}

} // namespace
} // namespace woc
