// The DVD show's picture page: dropped files become pictures of the page and the view, the
// show's cover check asks once and adds the missing photos in order, unreadable pictures are
// refused, and the pictures are reported to the file-usage registry as "Mirelune".

#include "common/test_util.h"
#include "browser/folders/ec_image_view.h"
#include "controls/base/ec_label.h"
#include "editor/photobook/dvd_content_data.h"
#include "foundation/files/install_config.h"
#include "foundation/files/path_macros.h"
#include "foundation/ui/file_usage_db.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/dvd_show_document.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/print_def.h"
#include "ui/products/dvd/dvd_content_editor.h"
#include "ui/products/dvd/dvd_theme_editor.h"
#include "ui_fixture.h"

#include <QImage>

namespace woc {
namespace {

// Loads the demo show, opens its picture page in a TDVDContentEditor and attaches a real frame, so
// that each test can act through the editor, the frame's view or the show's own callbacks. The
// result is then read from the page's data, from the view and from the footer labels, which must
// agree after every change.
class DVDContentEditorTest : public test::UiTest {
protected:
    DVDContentEditorTest()
    {
        const QString file = test::DemoDataPath("Documents/DemoDVDShow.xml");
        int64_t version = 11000;
        EXPECT_TRUE(Show.LoadFromFile(file, file, version, -1, -1, {}));
        // Page 1 is the picture page; the theme page is page 0.
        Editor = std::make_unique<TDVDContentEditor>(Show.Pages.GetItem(1));
        Editor->SetData(nullptr);
        Frame = std::make_unique<TDVDContentFrame>(nullptr);
        Frame->Attach(Editor.get());
        // The photo book page hands its footer's labels over.
        Editor->CountLabel = &CountLabel;
        Editor->TimeLabel = &TimeLabel;
    }
    // The frame was attached to the editor, and the editor was given the labels and the show's
    // page. Frame first, then editor, while all the others still exist.
    ~DVDContentEditorTest() override
    {
        Frame.reset();
        Editor.reset();
    }

    // Writes a real 64 x 48 image, in the format that the suffix of the name selects. The content
    // is the same for every name, so tests tell pictures apart by path alone.
    QString Picture(const QString& name)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        const QString path = TempPath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Reads the page's data and not the view, so a comparison with ViewFiles() shows whether both
    // sides followed the same change.
    QStringList PageFiles() const
    {
        QStringList files;
        for (const TDVDContentPicture& picture : Editor->ContentData()->BuildImageList())
            files << picture.FileName;
        return files;
    }

    // Show and labels are declared before the editor because members are destroyed in reverse
    // order, and the editor points to them.
    TDVDShowDocument Show;
    TECLabel CountLabel;
    TECLabel TimeLabel;
    std::unique_ptr<TDVDContentEditor> Editor;
    std::unique_ptr<TDVDContentFrame> Frame;
};

TEST_F(DVDContentEditorTest, DroppedFilesBecomePicturesOfPageAndViewTwiceWhenDroppedTwice)
{
    const QString a = Picture("a.png");
    const QString broken = TempPath("broken.jpg");
    // The file exists and has a picture's suffix, but its bytes cannot be decoded.
    test::WriteFile(broken, "no picture");
    EXPECT_FALSE(Editor->AddPictureFiles({}));
    // One readable file is enough for true; the broken one is left out without failing the call.
    // An empty list, as above, gives false.
    EXPECT_TRUE(Editor->AddPictureFiles({a, broken}));
    EXPECT_TRUE(Editor->AddPictureFiles({a}));
    // The same path twice stays two pictures: the lists are not reduced to distinct names.
    EXPECT_EQ(PageFiles(), (QStringList{a, a}));
    EXPECT_EQ(Editor->ViewFiles(), (QStringList{a, a}));
    EXPECT_EQ(Show.ImageCount, 2);
    EXPECT_EQ(CountLabel.WideCaption(), "2 pictures");
    EXPECT_EQ(TimeLabel.WideCaption(), Show.GetRunningTimeText());
}

TEST_F(DVDContentEditorTest, PhotosDraggedFromAnotherViewJoinTheShowAndNothingElseIsTaken)
{
    const QString a = Picture("a.png"), b = Picture("b.png");
    QWidget otherView;
    // The widget passed as from becomes the drag's source, which is all that separates the show's
    // own view from another one in the cases below.
    const auto drag = [](QWidget* from, const QStringList& files, bool folder) {
        auto object = std::make_unique<TPhotoFileDragObject>(from);
        object->Data = std::make_shared<TPhotoFileDataObject>();
        for (const QString& file : files)
            object->Data->AddFile(file, file, QString(), 0, 0);
        object->Data->SetIsFolder(folder);
        return object;
    };
    struct Case {
        const char* name;
        std::unique_ptr<TPhotoFileDragObject> object;
        bool accept;
    };
    Case cases[] = {
        {"photos of another view", drag(&otherView, {a, b}, false), true},
        {"no photos", drag(&otherView, {}, false), false},
        {"a folder", drag(&otherView, {TempPath("")}, true), false},
        {"the show's own view", drag(Frame->ContentImageView, {a}, false), false},
    };
    for (Case& c : cases) {
        // Starts as the opposite of the expected answer, so a DragOver that leaves the flag
        // untouched fails the case.
        bool accept = !c.accept;
        Frame->DragOver(c.object.get(), QPoint(5, 5), TDragState::Enter, accept);
        EXPECT_EQ(accept, c.accept) << c.name;
        // Dropped even where DragOver refused, so DragDrop has to turn the same drags away by
        // itself.
        Frame->DragDrop(c.object.get(), QPoint(5, 5));
    }
    // Only the accepted drop added its photos, at the end, in order.
    EXPECT_EQ(Editor->ViewFiles(), (QStringList{a, b}));
    EXPECT_EQ(PageFiles(), (QStringList{a, b}));
    EXPECT_EQ(CountLabel.WideCaption(), "2 pictures");
}

TEST_F(DVDContentEditorTest, DeletingAndReorderingInTheViewReachThePageAndTheTexts)
{
    const QString a = Picture("a.png"), b = Picture("b.png"), c = Picture("c.png");
    // The first picture comes again at the end, so a deletion or move that looked pictures up by
    // name could hit the wrong one.
    ASSERT_TRUE(Editor->AddPictureFiles({a, b, c, a}));
    Frame->ContentImageView->SelectImage(1, false);
    Frame->ContentImageView->DeleteSelected();
    // Index 1 was b; both copies of a stay.
    EXPECT_EQ(Editor->ViewFiles(), (QStringList{a, c, a}));
    EXPECT_EQ(PageFiles(), (QStringList{a, c, a}));
    EXPECT_EQ(Show.ImageCount, 3);
    EXPECT_EQ(CountLabel.WideCaption(), "3 pictures");
    // Moved up in the view: the page follows the view's move log.
    Frame->ContentImageView->SelectImage(1, false);
    // Index 1 is now c, which changes places with the a before it: a, c, a becomes c, a, a.
    Frame->upButtonClick();
    EXPECT_EQ(Editor->ViewFiles(), (QStringList{c, a, a}));
    EXPECT_EQ(PageFiles(), Editor->ViewFiles());
}

// Three selected pictures moved at once log three moves; the page replays them in log order, so
// the show saved and read again has the view's order.
TEST_F(DVDContentEditorTest, AMoveOfThreePicturesIsSavedInTheViewsOrder)
{
    const QStringList files{Picture("a.png"), Picture("b.png"), Picture("c.png"), Picture("d.png"), Picture("e.png")};
    ASSERT_TRUE(Editor->AddPictureFiles(files));
    // Passing true adds to the selection, where false in the test above picks a single picture.
    // Selected are b, d and e.
    for (int index : {1, 3, 4})
        Frame->ContentImageView->SelectImage(index, true);
    Frame->upButtonClick();
    // The moves 1 to 0, 3 to 2 and 4 to 3 turn a b c d e into b a c d e, then b a d c e, then b a
    // d e c. Replayed backwards they would give b a e c d, so the log's order matters.
    const QStringList moved{files[1], files[0], files[3], files[4], files[2]};
    ASSERT_EQ(Editor->ViewFiles(), moved);

    const QString saved = TempPath(QStringLiteral("show.ppd"));
    // Shows are written protected.
    SetInstallConfigValueForTests(QStringLiteral("DataFileKey"), QStringLiteral("Show test words"));
    // The result is kept and checked only after the reset, since a failing ASSERT leaves the test
    // at once and would carry the setting into later tests.
    const bool written = Show.SaveTo(saved, TSaveParams(), false);
    ResetInstallConfig();
    ASSERT_TRUE(written);
    // A fresh document, so the order below can come only from the file.
    TDVDShowDocument read;
    int64_t version = 11000;
    ASSERT_TRUE(read.LoadFromFile(saved, saved, version, -1, -1, {}));
    const TPrintDef* area = read.Pages.GetItem(1)->PrintDefs.GetItem(0);
    QStringList order;
    for (int i = 0; i < area->PictureDefs.Count(); ++i)
        order << area->PictureDefs.GetItem(i)->Photo->OriginalFileName;
    EXPECT_EQ(order, moved);
}

TEST_F(DVDContentEditorTest, TheCoverCheckAsksOnceAndYesAddsTheMissingPhotosInOrder)
{
    const QString a = Picture("a.png"), b = Picture("b.png"), c = Picture("c.png"), d = Picture("d.png");
    ASSERT_TRUE(Editor->AddPictureFiles({a}));
    test::InstallScriptedDialogs(App, Asked, {6});
    // Drops whatever was recorded before, so the size checked below counts the cover check's
    // questions only.
    Asked.clear();
    // Answer 6 is Yes. The photo a is already on the page, so c, b and d are appended in the order
    // given, and 1 lets the placement go on.
    EXPECT_EQ(Show.OnCheckPhotoFiles(nullptr, {c, a, b, d}), 1);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.startsWith("Some photos you added to the cover are not part of the DVD's contents."));
    EXPECT_EQ(PageFiles(), (QStringList{a, c, b, d}));
    EXPECT_EQ(Editor->ViewFiles(), (QStringList{a, c, b, d}));
    // Everything shown: no question.
    EXPECT_EQ(Show.OnCheckPhotoFiles(nullptr, {b}), 1);
    // Still the one question from before.
    EXPECT_EQ(Asked.size(), 1u);
}

TEST_F(DVDContentEditorTest, NoToTheCoverCheckRefusesThePlacementAndAddsNothing)
{
    // Answer 7 is No; the check then returns 0 and neither page nor view may change.
    test::InstallScriptedDialogs(App, Asked, {7});
    EXPECT_EQ(Show.OnCheckPhotoFiles(nullptr, {Picture("a.png")}), 0);
    EXPECT_TRUE(PageFiles().isEmpty());
    EXPECT_TRUE(Editor->ViewFiles().isEmpty());
}

TEST_F(DVDContentEditorTest, ThePicturesAreReportedAsUsedByTheShow)
{
    const QString a = Picture("a.png");
    ASSERT_TRUE(Editor->AddPictureFiles({a}));
    // Asked while the editor is open and nothing has been saved yet: adding the picture is enough
    // for it to be reported.
    const std::optional<TFileUsageList> usage = GetFileUsageDB()->GetUsage(a, false);
    ASSERT_TRUE(usage.has_value());
    ASSERT_GE(usage->Count(), 1);
    EXPECT_EQ(usage->Items(0)->Group, "Mirelune");
    // Leaving the page as the customer does ends the reporting, which the query after the
    // invalidation must show.
    Editor->SaveToDocument(TPageEditor::TLeave::Customer);
    GetFileUsageDB()->InvalidateUsage();
    EXPECT_FALSE(GetFileUsageDB()->IsFileInUse(a)) << "no longer reported once saved away";
    // The registry is shared by the whole program, so the group is cleared for the tests that
    // follow.
    GetFileUsageDB()->ClearCurrentGroup();
}

TEST_F(DVDContentEditorTest, TheLabelFillQuestionAsksTheShowsText)
{
    test::InstallScriptedDialogs(App, Asked, {6});
    Asked.clear();
    // The show hands the dialog's answer back unchanged.
    EXPECT_EQ(Show.OnConfirm(nullptr, QStringLiteral("Fill the label?")), 6);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, "Fill the label?");
}

// The shipped demo show: enough pictures for every style the options offer, and each stored as
// the picture page stores a picture added from its file (frame of the picture size, the photo
// covering it), so the show's page looks as one the customer made.
TEST_F(DVDContentEditorTest, TheDemoShowHoldsTheStylesMinimumAndStoresEachPictureAsThePageAddsIt)
{
    InstallDVDShowEditors(); // the theme page names its editor
    const QString file = test::DemoDataPath("Documents/DemoSlideShow.ppd");
    int64_t version = 11000;
    // One file loaded twice: demo stays as stored and is the reference, remade is emptied and
    // filled again through the page's own code.
    TDVDShowDocument demo, remade;
    ASSERT_TRUE(demo.LoadFromFile(file, file, version, -1, -1, {}));
    ASSERT_TRUE(remade.LoadFromFile(file, file, version, -1, -1, {}));
    for (const char* style : {"Documents/DVDShowClassic.xml", "Documents/DVDShowLively.xml"}) {
        SCOPED_TRACE(style);
        demo.LoadStyle(test::DemoDataPath(style));
        EXPECT_GT(demo.MinImages, 0);
        EXPECT_FALSE(demo.HasTooFewImages()) << demo.UpdateImageCount() << " of " << demo.MinImages;
    }

    // Used without an editor, so the page, resolution and picture size have to be set by hand
    // before AddPicture.
    TDVDContentData data;
    data.ContentPage = remade.Pages.GetItem(1);
    data.DotsPerMM = 10.0; // the show's product names none: the program's default
    data.PictureWidth = 720;
    data.PictureHeight = 576;
    const TPrintDef* stored = demo.Pages.GetItem(1)->PrintDefs.GetItem(0);
    // The page must be empty first, so that picture i added below lines up with stored picture i.
    while (data.ContentPage->PrintDefs.GetItem(0)->PictureDefs.Count() > 0)
        data.DeletePicture(0);
    for (int i = 0; i < stored->PictureDefs.Count(); ++i) {
        const TPictureDef* frame = stored->PictureDefs.GetItem(i);
        // The stored name may begin with a path macro and has to be expanded before the file can
        // be read.
        const QString name = ExpandPathMacros(frame->Photo->OriginalFileName);
        SCOPED_TRACE(name.toStdString());
        TDVDContentPicture picture;
        // ASSERT and not EXPECT: one picture left out would shift the indexes of all that follow.
        ASSERT_TRUE(ReadDVDContentPicture(name, picture));
        ASSERT_TRUE(data.AddPicture(picture));
        const TPictureDef* made = data.ContentPage->PrintDefs.GetItem(0)->PictureDefs.GetItem(i);
        EXPECT_EQ(frame->Photo->PixelWidth, picture.Width);
        EXPECT_EQ(frame->Photo->PixelHeight, picture.Height);
        // Frame and photo geometry is calculated and gets a small tolerance; the pixel sizes above
        // must match exactly.
        EXPECT_NEAR(frame->GetHSize(), made->GetHSize(), 0.01);
        EXPECT_NEAR(frame->GetVSize(), made->GetVSize(), 0.01);
        EXPECT_NEAR(frame->Photo->GetHSize(), made->Photo->GetHSize(), 0.01);
        EXPECT_NEAR(frame->Photo->GetVSize(), made->Photo->GetVSize(), 0.01);
        EXPECT_NEAR(frame->Photo->GetHCenter(), made->Photo->GetHCenter(), 0.01);
        EXPECT_NEAR(frame->Photo->GetVCenter(), made->Photo->GetVCenter(), 0.01);
    }
}


} // namespace
} // namespace woc
