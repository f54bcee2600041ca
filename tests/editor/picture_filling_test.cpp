// Dropping photos onto the pages of a small photo book, with the project's layout engine on the
// demo database for the automatically laid-out pages.
#include "editor/photobook/picture_filling.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/ostrevo_actions.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/registry.h"
#include "foundation/resources/ec_resource_manager.h"
#include "imaging/server/meta_data_source.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/layout/quillmar.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "tests/common/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace woc::test {
namespace {

// A cover and four inner pages of one 420 x 297 area each (2..4 pictures per page at the medium
// density); pages 1-2 laid out automatically, pages 3-4 classic unless a test says otherwise.
class PictureFillingTest : public ::testing::Test {
protected:
    // Builds the whole setting from scratch. The table test below also calls it by hand once per
    // row, so it has to work on a fixture that was used before. The temporary directory is kept
    // between such calls, and the resources, the registry file, the photos and the metadata file
    // all lie in it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_dir.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        m_resources.SetProjectDirectory(m_dir.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        App.Resources = &m_resources;
        InstallScriptedDialogs(App, Asked, {kMrYes});
        // The registry is redirected before the configuration object is made, because tests store
        // message answers through that object and these belong in the temporary directory. The
        // file name outlives the fixture, so TearDown sets it back.
        SetRegistryFileNameForTests(m_dir.filePath(QStringLiteral("registry.ini")));
        Config = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\", "Software\\DemoLab\\Account\\",
                                                     QByteArray());
        ASSERT_TRUE(QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_LIBRARY)));

        Editor = std::make_unique<TPhotoBookBase>(std::make_unique<TEditorApplication>(App));
        auto book = std::make_unique<TPhotoBookDef>();
        book->LayoutDatabasePath = QStringLiteral(WOC_DATA_FOLDER "/Products/PhotoBook21x21");
        book->DensityIndex = 1;
        for (int p = 0; p < 5; ++p) {
            auto page = std::make_unique<TPageDef>(book.get());
            page->HCenter = 210;
            page->VCenter = 148.5;
            page->HSize = 420;
            page->VSize = 297;
            page->Tag = 0x2;
            // InsertPage takes the page over and returns its index, with -1 meaning the end, so
            // the raw pointer is read back from the document to build the area on.
            TPageDef* raw = book->Pages.GetItem(book->InsertPage(std::move(page), -1));
            auto area = std::make_unique<TPrintDef>(raw);
            area->HCenter = 210;
            area->VCenter = 148.5;
            area->HSize = 420;
            area->VSize = 297;
            area->Tag = 0x2;
            // Only pages 1 and 2 carry the flag. The cover and pages 3 and 4 stay classic, which
            // gives a run of automatic pages a definite end.
            area->OstrevoEnabled = p == 1 || p == 2;
            raw->InsertPrintDef(std::move(area), -1);
        }
        Editor->FDocument = std::move(book);
        Editor->FUndoBuffer = std::make_unique<TUndoBuffer>(100);
        MetaData = std::make_unique<TMetaDataSource>(m_dir.filePath(QStringLiteral("meta.bin")));
        Notes = std::make_unique<TOstrevoActions>(*Editor);
        // The filler is built on references to the editor and the actions and gets the
        // configuration and the metadata as plain pointers. The fixture owns all four, so they
        // have to live as long as the filler uses them.
        Filler = std::make_unique<TPictureFiller>(*Editor, *Notes);
        Filler->Config = Config.get();
        Filler->MetaData = MetaData.get();
        // Takes the place of showing the question: OK is pressed at once on the form's own
        // defaults, and the count tells a test whether the question came up at all.
        Filler->QueryRunner = [this](TDragDropQueryForm& form) {
            ++Queries;
            form.OKButtonClick();
            return form.ModalResult();
        };
    }
    void TearDown() override
    {
        // Released against the order of construction, since the filler refers to the actions and
        // the editor, and the actions to the editor. When a test has already called TearDown
        // itself, these resets find empty pointers and do nothing.
        Filler.reset();
        Notes.reset();
        Editor.reset();
        Config.reset();
        SetRegistryFileNameForTests({});
        QuillmarSetLibraryFile({});
        App.Resources = nullptr;
    }

    TPrintDef* Area(int page) const { return Editor->FDocument->Pages.GetItem(page)->PrintDefs.GetItem(0); }

    // Makes the photo on first use and returns the same file afterwards. Odd numbers are upright
    // (p1 is 200 x 300), even ones lie flat (p2 is 300 x 200), and the file time moves on by a
    // minute per number, so p1 counts as taken at 10:01 and p2 at 10:02. It returns a value, so it
    // can only use EXPECT, not ASSERT.
    QString Picture(int i)
    {
        const QString file = m_dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        if (!QFileInfo::exists(file)) {
            QImage image(i % 2 ? 200 : 300, i % 2 ? 300 : 200, QImage::Format_RGB32);
            image.fill(Qt::gray);
            EXPECT_TRUE(image.save(file));
            QFile handle(file);
            EXPECT_TRUE(handle.open(QIODevice::ReadWrite));
            EXPECT_TRUE(handle.setFileTime(QDateTime(QDate(2024, 5, 1), QTime(10, i % 60)),
                                           QFileDevice::FileModificationTime));
        }
        return file;
    }

    void Photos(TPhotoFileList& list, int from, int count)
    {
        for (int i = from; i < from + count; ++i) {
            const QString file = Picture(i);
            list.Add(file, file, QString(), 0, 0, 0, 0, 0);
        }
    }

    // Adds a frame of 80 x 60 whose centre is at (x, 100). An empty file name leaves the frame
    // without a photo, which is how tests offer a free place.
    TPictureDef* Frame(int page, double x, const QString& file)
    {
        TPrintDef* area = Area(page);
        TPictureDef* frame = area->PictureDefs.GetItem(area->InsertPictureDef(nullptr, -1));
        frame->SetRect(x, 100, 80, 60);
        if (!file.isEmpty())
            frame->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
        return frame;
    }

    // Lists the file names in frame order, with an empty string for a frame without a photo, so
    // one comparison checks both the places and the photos in them.
    QStringList Files(int page) const
    {
        QStringList files;
        for (int i = 0; i < Area(page)->PictureDefs.Count(); ++i)
            files << QFileInfo(Area(page)->PictureDefs.GetItem(i)->Photo->File).fileName();
        return files;
    }

    int PhotosOn(int page) const
    {
        int n = 0;
        for (const QString& f : Files(page))
            n += f.isEmpty() ? 0 : 1;
        return n;
    }

    // Declared first and therefore destroyed last, after the objects that work with files inside
    // it.
    QTemporaryDir m_dir;
    TECResourceManager m_resources;
    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    std::unique_ptr<TRegConfiguration> Config;
    std::unique_ptr<TMetaDataSource> MetaData;
    std::unique_ptr<TPhotoBookBase> Editor;
    std::unique_ptr<TOstrevoActions> Notes;
    std::unique_ptr<TPictureFiller> Filler;
    int Queries = 0;
};

TEST_F(PictureFillingTest, AFullLastPageAsksWhetherAllGoThereOnlyWithFewerTargetsThanPhotos)
{
    struct TCase {
        const char* Name;
        int Selected;  // filled frames selected on the page
        int Answer;
        bool Asked;
        int PhotosOnPage;
    };
    // Page 4 is the last page, full with four photos: no room after it and the book cannot grow.
    const TCase cases[] = {
        {"no targets, Yes: all on the page", 0, kMrYes, true, 6},
        {"no targets, No: nothing inserted", 0, kMrNo, true, 4},
        {"as many targets as photos: replaced without a question", 2, kMrNo, false, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The test framework has already run SetUp once; this call replaces that book with a fresh
        // one, because each row changes page 4. Asked is not emptied by SetUp, so it is cleared
        // here, and the row's answer replaces the standard Yes.
        SetUp();
        Asked.clear();
        InstallScriptedDialogs(App, Asked, {c.Answer});
        std::vector<TPictureDef*> frames;
        for (int k = 0; k < 4; ++k)
            frames.push_back(Frame(4, 60 + 90 * k, Picture(10 + k)));
        // The first selected frame also acts as the frame dropped on. With nothing selected, the
        // drop goes to the print area alone.
        TInsertTarget target;
        target.PrintArea = Area(4);
        for (int k = 0; k < c.Selected; ++k)
            target.Selected.push_back(frames[size_t(k)]);
        target.Frame = target.Selected.empty() ? nullptr : target.Selected.front();
        TPhotoFileList photos;
        Photos(photos, 0, 2);
        EXPECT_TRUE(Filler->InsertPictures(photos, target, false, false, 0, 0));
        const bool asked = std::any_of(Asked.begin(), Asked.end(), [](const TAskedDialog& a) {
            return a.Text == QString::fromLatin1(kAllOnThisPageQuestion);
        });
        EXPECT_EQ(asked, c.Asked);
        EXPECT_EQ(Filler->Cancelled, c.Asked && c.Answer == kMrNo);
        // In the last row two of four photos are replaced, so the page holds four just as it does
        // after No. The count cannot tell these two apart; the checks of the question and of
        // Cancelled do.
        EXPECT_EQ(PhotosOn(4), c.PhotosOnPage);
        TearDown();
    }
}

TEST_F(PictureFillingTest, SelectedFramesAreFilledInSelectionOrderAsOneUndoStep)
{
    std::vector<TPictureDef*> frames;
    for (int k = 0; k < 4; ++k)
        frames.push_back(Frame(3, 60 + 90 * k, k == 3 ? QString() : Picture(10 + k)));
    TInsertTarget target;
    target.PrintArea = Area(3);
    // The selection runs against the page order on purpose. Filling in page order would put p0
    // into frame 0, while selection order puts p0 into frame 2 and p1 into frame 0. Frame 1 is not
    // selected and keeps p11.
    target.Selected = {frames[2], frames[0]};
    target.Frame = frames[2];
    TPhotoFileList photos;
    Photos(photos, 0, 3);
    ASSERT_TRUE(Filler->InsertPictures(photos, target, false, false, 0, 0));
    // The target first, then the other selected frame, then the empty one.
    EXPECT_EQ(Files(3), (QStringList{"p1.jpg", "p11.jpg", "p0.jpg", "p2.jpg"}));
    // Placed photos leave the caller's list, so an empty list means that all three found a frame.
    EXPECT_EQ(photos.Count(), 0);
    ASSERT_EQ(Editor->FUndoBuffer->GetCount(), 1);
    Editor->FUndoBuffer->Undo();
    EXPECT_EQ(Files(3), (QStringList{"p10.jpg", "p11.jpg", "p12.jpg", ""}));
}

TEST_F(PictureFillingTest, NewFramesAreCappedPerCallAndTheRestIsReported)
{
    // The limit counts new frames, not photos. With one empty frame on the page and a limit of 2,
    // three of the five photos find a place and 5 - 3 = 2 are reported.
    App.Settings.SetValue("pb_max_pictures_per_printdef", "2");
    Frame(4, 60, QString());
    TInsertTarget target;
    target.PrintArea = Area(4);
    TPhotoFileList photos;
    Photos(photos, 0, 5);
    ASSERT_TRUE(Filler->InsertPictures(photos, target, false, false, 0, 0));
    // The empty frame and two new ones; two photos are left on a book that cannot grow.
    EXPECT_EQ(PhotosOn(4), 3);
    EXPECT_EQ(Area(4)->PictureDefs.Count(), 3);
    ASSERT_FALSE(Asked.empty());
    EXPECT_EQ(Asked.back().Text, QStringLiteral("2 pictures could not be inserted."));
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1);
}

TEST_F(PictureFillingTest, AStoredAnswerPutsAllPhotosOnTheAutomaticPageWithoutTheDialog)
{
    // Six photos on an automatic page would normally raise the question, as the next test shows.
    // The stored answer is read instead, so Queries stays at 0.
    Config->SetMessageAnswer(kDragDropQueryKey, kDragDropAnswerAllOnOnePage);
    TInsertTarget target;
    target.PrintArea = Area(1);
    TPhotoFileList photos;
    Photos(photos, 0, 6);
    ASSERT_TRUE(Filler->InsertPictures(photos, target, false, false, 0, 0));
    EXPECT_EQ(Queries, 0);
    EXPECT_EQ(PhotosOn(1), 6);
    EXPECT_EQ(PhotosOn(2), 0);
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1);
}

TEST_F(PictureFillingTest, ACancelledQuestionPlacesNothingAndSaysSo)
{
    Filler->QueryRunner = [this](TDragDropQueryForm& form) {
        ++Queries;
        form.CancelButtonClick();
        return form.ModalResult();
    };
    TInsertTarget target;
    target.PrintArea = Area(1);
    TPhotoFileList photos;
    Photos(photos, 0, 6);
    // A cancelled question still returns true, because the call dealt with the drop. Only
    // Cancelled tells it from an insertion, and the untouched list of six can be used again below.
    ASSERT_TRUE(Filler->InsertPictures(photos, target, false, false, 0, 0));
    EXPECT_EQ(Queries, 1);
    EXPECT_TRUE(Filler->Cancelled) << "the drop must not place the photos some other way";
    EXPECT_EQ(photos.Count(), 6);
    for (int page = 0; page < 5; ++page)
        EXPECT_EQ(PhotosOn(page), 0) << page;

    // The next insertion starts afresh.
    Config->SetMessageAnswer(kDragDropQueryKey, kDragDropAnswerAllOnOnePage);
    ASSERT_TRUE(Filler->InsertPictures(photos, target, false, false, 0, 0));
    EXPECT_FALSE(Filler->Cancelled);
    EXPECT_EQ(PhotosOn(1), 6);
}

TEST_F(PictureFillingTest, SpreadingRunsOverTheFollowingAutomaticPages)
{
    Config->SetMessageAnswer(kDragDropQueryKey, kDragDropAnswerSpread);
    Frame(2, 60, Picture(20));
    TInsertTarget target;
    target.PrintArea = Area(1);
    TPhotoFileList photos;
    Photos(photos, 0, 6);
    ASSERT_TRUE(Filler->InsertPictures(photos, target, false, false, 0, 0));
    EXPECT_EQ(Queries, 0);
    // Seven photos (the one already on page 2 joins them) over the automatic pages and the empty
    // classic page after them.
    EXPECT_EQ(PhotosOn(1) + PhotosOn(2) + PhotosOn(3), 7);
    // How many photos each page gets is up to the layout engine, so only the sum is fixed and both
    // automatic pages must get at least one.
    EXPECT_GT(PhotosOn(1), 0);
    EXPECT_GT(PhotosOn(2), 0);
    EXPECT_EQ(Editor->FUndoBuffer->GetCount(), 1);
    Editor->FUndoBuffer->Undo();
    EXPECT_EQ(Files(2), QStringList{"p20.jpg"});
    EXPECT_EQ(PhotosOn(1), 0);
}

TEST_F(PictureFillingTest, AFailedArrangementKeepsThePhotosAlreadyThereAndIsReported)
{
    Config->SetMessageAnswer(kDragDropQueryKey, kDragDropAnswerSpread);
    // Both automatic pages hold photos, so the run takes both and empties them first.
    Frame(1, 60, Picture(22));
    Frame(2, 60, Picture(20));
    Frame(2, 160, Picture(21));
    // Throws in place of scoring a page, so the arrangement breaks off after the pages were
    // emptied. That forces the filler to put the old photos back.
    Filler->ScorePage = [](const TPhotoFileListEx&, float&) -> bool {
        throw EWOCException::CreateCode(703, "HOG", "5 6");
    };
    TInsertTarget target;
    target.PrintArea = Area(1);
    TPhotoFileList photos;
    Photos(photos, 0, 6);
    // A failure returns false, unlike a cancelled question, and the error dialog is the last one
    // recorded.
    EXPECT_FALSE(Filler->InsertPictures(photos, target, false, false, 0, 0));
    EXPECT_EQ(Files(1), QStringList{"p22.jpg"});
    EXPECT_EQ(Files(2), (QStringList{"p20.jpg", "p21.jpg"}));
    ASSERT_FALSE(Asked.empty());
    EXPECT_EQ(Asked.back().Params.Kind, mkError);
}

} // namespace
} // namespace woc::test
