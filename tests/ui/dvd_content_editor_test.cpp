// The DVD show's picture page: dropped files become pictures of the page and the view, the
// show's cover check asks once and adds the missing photos in order, unreadable pictures are
// refused, and the pictures are reported to the file-usage registry as "Mirelune".

#include "common/test_util.h"
#include "browser/folders/ec_image_view.h"
#include "controls/base/ec_label.h"
#include "editor/photobook/dvd_content_data.h"
#include "foundation/ui/file_usage_db.h"
#include "model/documents/dvd_show_document.h"
#include "model/pages/print_def.h"
#include "ui/products/dvd_content_editor.h"
#include "ui_fixture.h"

#include <QImage>

namespace woc {
namespace {

class DVDContentEditorTest : public test::UiTest {
protected:
    DVDContentEditorTest()
    {
        const QString file = test::DemoDataPath("Documents/DemoDVDShow.xml");
        int64_t version = 11000;
        EXPECT_TRUE(Show.LoadFromFile(file, file, version, -1, -1, {}));
        Editor = std::make_unique<TDVDContentEditor>(Show.Pages.GetItem(1));
        Editor->SetData(nullptr);
        Frame = std::make_unique<TDVDContentFrame>(nullptr);
        Frame->Attach(Editor.get());
    }
    ~DVDContentEditorTest() override
    {
        Frame.reset();
        Editor.reset();
    }

    QString Picture(const QString& name)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        const QString path = TempPath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QStringList PageFiles() const
    {
        QStringList files;
        for (const TDVDContentPicture& picture : Editor->ContentData()->BuildImageList())
            files << picture.FileName;
        return files;
    }

    TDVDShowDocument Show;
    std::unique_ptr<TDVDContentEditor> Editor;
    std::unique_ptr<TDVDContentFrame> Frame;
};

TEST_F(DVDContentEditorTest, DroppedFilesBecomePicturesOfPageAndViewTwiceWhenDroppedTwice)
{
    const QString a = Picture("a.png");
    const QString broken = TempPath("broken.jpg");
    test::WriteFile(broken, "no picture");
    EXPECT_FALSE(Editor->AddPictureFiles({}));
    EXPECT_TRUE(Editor->AddPictureFiles({a, broken}));
    EXPECT_TRUE(Editor->AddPictureFiles({a}));
    EXPECT_EQ(PageFiles(), (QStringList{a, a}));
    EXPECT_EQ(Editor->ViewFiles(), (QStringList{a, a}));
    EXPECT_EQ(Show.ImageCount, 2);
    EXPECT_EQ(Frame->PictureCountLabel->WideCaption(), "2 pictures");
    EXPECT_EQ(Frame->RunningTimeLabel->WideCaption(), Show.GetRunningTimeText());
}

TEST_F(DVDContentEditorTest, DeletingAndReorderingInTheViewReachThePageAndTheTexts)
{
    const QString a = Picture("a.png"), b = Picture("b.png"), c = Picture("c.png");
    ASSERT_TRUE(Editor->AddPictureFiles({a, b, c, a}));
    Frame->ContentImageView->SelectImage(1, false);
    Frame->ContentImageView->DeleteSelected();
    EXPECT_EQ(Editor->ViewFiles(), (QStringList{a, c, a}));
    EXPECT_EQ(PageFiles(), (QStringList{a, c, a}));
    EXPECT_EQ(Show.ImageCount, 3);
    EXPECT_EQ(Frame->PictureCountLabel->WideCaption(), "3 pictures");
    // Moved up in the view: the page follows the view's move log.
    Frame->ContentImageView->SelectImage(1, false);
    Frame->upButtonClick();
    EXPECT_EQ(Editor->ViewFiles(), (QStringList{c, a, a}));
    EXPECT_EQ(PageFiles(), Editor->ViewFiles());
}

TEST_F(DVDContentEditorTest, TheCoverCheckAsksOnceAndYesAddsTheMissingPhotosInOrder)
{
    const QString a = Picture("a.png"), b = Picture("b.png"), c = Picture("c.png"), d = Picture("d.png");
    ASSERT_TRUE(Editor->AddPictureFiles({a}));
    test::InstallScriptedDialogs(App, Asked, {6});
    Asked.clear();
    EXPECT_EQ(Show.OnCheckPhotoFiles(nullptr, {c, a, b, d}), 1);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.startsWith("Some photos you added to the cover are not part of the DVD's contents."));
    EXPECT_EQ(PageFiles(), (QStringList{a, c, b, d}));
    EXPECT_EQ(Editor->ViewFiles(), (QStringList{a, c, b, d}));
    // Everything shown: no question.
    EXPECT_EQ(Show.OnCheckPhotoFiles(nullptr, {b}), 1);
    EXPECT_EQ(Asked.size(), 1u);
}

TEST_F(DVDContentEditorTest, NoToTheCoverCheckRefusesThePlacementAndAddsNothing)
{
    test::InstallScriptedDialogs(App, Asked, {7});
    EXPECT_EQ(Show.OnCheckPhotoFiles(nullptr, {Picture("a.png")}), 0);
    EXPECT_TRUE(PageFiles().isEmpty());
    EXPECT_TRUE(Editor->ViewFiles().isEmpty());
}

TEST_F(DVDContentEditorTest, ThePicturesAreReportedAsUsedByTheShow)
{
    const QString a = Picture("a.png");
    ASSERT_TRUE(Editor->AddPictureFiles({a}));
    const std::optional<TFileUsageList> usage = GetFileUsageDB()->GetUsage(a, false);
    ASSERT_TRUE(usage.has_value());
    ASSERT_GE(usage->Count(), 1);
    EXPECT_EQ(usage->Items(0)->Group, "Mirelune");
    Editor->SaveToDocument();
    GetFileUsageDB()->InvalidateUsage();
    EXPECT_FALSE(GetFileUsageDB()->IsFileInUse(a)) << "no longer reported once saved away";
    GetFileUsageDB()->ClearCurrentGroup();
}

TEST_F(DVDContentEditorTest, TheLabelFillQuestionAsksTheShowsText)
{
    test::InstallScriptedDialogs(App, Asked, {6});
    Asked.clear();
    EXPECT_EQ(Show.OnConfirm(nullptr, QStringLiteral("Fill the label?")), 6);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, "Fill the label?");
}

} // namespace
} // namespace woc
