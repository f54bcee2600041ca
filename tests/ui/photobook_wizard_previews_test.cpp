// The photo book wizard window's page pictures: what it asks the editor's side to draw (the
// cover photo, the title, the photos and the layout mode, at the room of its panels) and that it
// shows the answer.
#include "ui/products/photobook/photobook_wizard_dialog.h"

#include "browser/folders/ec_image_view.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "ui_fixture.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>

namespace woc::test {
namespace {

struct TPictureRequest {
    QSize Size;
    QString Photo;
    QString Title;
    QStringList Photos;
    bool Specific = false;
};

// The editor's side drawing a plain picture of the size asked for, or none.
struct TDrawingEditor : IWizardHost {
    bool CoverHasFramesOrText() const override { return true; }
    void BuildBook() override {}
    QImage CoverPreview(const QSize& size, const QString& photo, const QString& title, const QColor&) override
    {
        Covers.push_back({size, photo, title, {}, false});
        return Picture(size);
    }
    QImage InnerPagesPreview(const QSize& size, const QStringList& photos, bool specific, const QColor&) override
    {
        Inners.push_back({size, {}, {}, photos, specific});
        return Picture(size);
    }
    QImage Picture(const QSize& size) const
    {
        if (!Draws)
            return {};
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        return picture;
    }
    bool Draws = true;
    std::vector<TPictureRequest> Covers;
    std::vector<TPictureRequest> Inners;
};

class PhotobookWizardPreviewsTest : public UiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* name : {"a.jpg", "b.jpg"}) {
            QImage photo(60, 40, QImage::Format_RGB32);
            photo.fill(Qt::gray);
            const QString file = m_dir.filePath(QLatin1String(name));
            ASSERT_TRUE(photo.save(file));
            Photos << file;
        }
    }

    QTemporaryDir m_dir;
    QStringList Photos;
    TDrawingEditor Editor;
};

TEST_F(PhotobookWizardPreviewsTest, TheCoverPictureFollowsThePhotoAndTheTitle)
{
    TPhotobookWizard3 dialog(App, nullptr, &Editor, false);
    dialog.show();
    dialog.Wizard().Selection = Photos;
    dialog.Wizard().ShowPage(TWizardPage::Cover);
    ASSERT_FALSE(Editor.Covers.empty());
    const TPictureRequest first = Editor.Covers.back();
    // The first photo and the proposed title, in the panel's room.
    EXPECT_EQ(first.Photo, Photos[0]);
    EXPECT_EQ(first.Title, QStringLiteral("My Photobook"));
    EXPECT_EQ(dialog.CoverTextEdit->text(), QStringLiteral("My Photobook"));
    EXPECT_EQ(first.Size, dialog.CoverPreviewImage->size() - QSize(8, 8));
    EXPECT_EQ(dialog.CoverPreviewPicture->pixmap().size(), first.Size);
    EXPECT_EQ(dialog.CoverPicImageView->GetFileNames(true), Photos);

    dialog.CoverTextEdit->setText(QStringLiteral("Summer"));
    dialog.UpdateCoverPreview();
    EXPECT_EQ(Editor.Covers.back().Title, QStringLiteral("Summer"));

    // Nothing drawn: the panel shows nothing, not the old picture.
    Editor.Draws = false;
    dialog.UpdateCoverPreview();
    EXPECT_TRUE(dialog.CoverPreviewPicture->pixmap().isNull());
}

TEST_F(PhotobookWizardPreviewsTest, TheInnerPictureIsDrawnWhenTheLayoutTabShowsAndFollowsTheLayoutMode)
{
    TPhotobookWizard3 dialog(App, nullptr, &Editor, false);
    dialog.show();
    dialog.Wizard().Selection = Photos;
    Editor.Inners.clear();
    dialog.InsideTabs->setCurrentWidget(dialog.LayoutPage);
    ASSERT_FALSE(Editor.Inners.empty());
    EXPECT_EQ(Editor.Inners.back().Photos, Photos);
    EXPECT_FALSE(Editor.Inners.back().Specific);
    EXPECT_EQ(Editor.Inners.back().Size, dialog.InnerPreviewImage->size() - QSize(8, 8));
    EXPECT_EQ(dialog.InnerPreviewPicture->pixmap().size(), Editor.Inners.back().Size);

    // A layout change draws again once the window is idle, in the chosen mode.
    const size_t before = Editor.Inners.size();
    dialog.LayoutManualRadioClick();
    QCoreApplication::processEvents();
    ASSERT_GT(Editor.Inners.size(), before);
    EXPECT_TRUE(Editor.Inners.back().Specific);

    // On another tab a change draws nothing.
    dialog.InsideTabs->setCurrentWidget(dialog.PictureSelectPage);
    const size_t hidden = Editor.Inners.size();
    dialog.LayoutOstrevoRadioClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(Editor.Inners.size(), hidden);
}

} // namespace
} // namespace woc::test
