// The photo book wizard's page pictures: the cover's front half cut from the drawn spread, the
// user's photo and title put into a copy of the editor's cover, the inner page that shows the
// photos, and the editor's document left as it was.
#include "editor/wizard/wizard_previews.h"

#include "editor/commands/undo_buffer.h"
#include "editor/photobook/pb_definitions.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/preview/pb_preview.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_string_list.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include "app/core/woc_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace woc::test {
namespace {

// A page whose left half the renderer paints red and whose right half blue.
class CoverCutTest : public ::testing::Test {
protected:
    // The spread is twice as wide as high (420 x 210), so each half is a square, and the size
    // alone is enough here: the page gets no print areas because the renderer below paints by
    // size.
    void SetUp() override
    {
        m_book.SetHSize(420);
        m_book.SetVSize(210);
        m_preview.Editor = &m_source;
    }

    struct TSource : IPreviewEditor {
        TMultiPageDef* PreviewDocument() const override { return nullptr; }
        QString GetPageTitle(int) const override { return {}; }
        QSize SetDesignerExtraSpace(TPageDef*, bool) override { return {}; }
        bool IsPhotoBook() const override { return false; }
        bool IsDesignedProduct() const override { return false; }
        void PaintPageDecorations(QPainter&, int, double, TPageDef*, int, int, int) override {}
        void PaintBindingPicture(QPainter&, int, int, double, TPageDef*, int, int) override {}
        void PaintProductMask(QPainter&, int, TPageDef*, int, int, int) override {}
        QString GetScene3DConfigFile() const override { return {}; }
    } m_source;
    TPageDef m_book{nullptr};
    // The first callback answers a settings lookup with the caller's default, so no stored setting
    // can influence the picture.
    TPBPreviewBase m_preview{nullptr, [](const QByteArray&, bool def) { return def; },
                             TPreviewRenderers{[](QPainter& canvas, TSizeDef* element, double scale) {
                                                   // The halves are computed from the scaled size of
                                                   // the element, so the red/blue border stays on the
                                                   // spine at whatever scale the preview draws.
                                                   const double w = element->GetHSize() * scale;
                                                   const double h = element->GetVSize() * scale;
                                                   canvas.fillRect(QRectF(0, 0, w / 2, h), Qt::red);
                                                   canvas.fillRect(QRectF(w / 2, 0, w / 2, h), Qt::blue);
                                               },
                                               {}}};
};

TEST_F(CoverCutTest, TheFrontHalfOfTheSpreadIsTheReadingDirectionsFront)
{
    // Blue is the right half and red the left: a book read left to right has its front on the
    // right of the spread, one read right to left on the left.
    const struct {
        bool rightToLeft;
        QRgb front;
    } cases[] = {{false, qRgb(0, 0, 255)}, {true, qRgb(255, 0, 0)}};
    for (const auto& c : cases) {
        // Twice the asked width is the room for the whole spread, and one half of it becomes the
        // picture. The drawn spread covers columns 20 to 180 of 200: the right half shows blue in
        // its columns 0 to 80, the left half red in its columns 20 to 100.
        const QImage picture = RenderCoverFront(m_preview, &m_book, QSize(100, 80), Qt::white, c.rightToLeft);
        ASSERT_EQ(picture.size(), QSize(100, 80));
        // The spread 200 x 80 fits to its width (200 x 100 would not fit): 200 x 100 -> 160 x 80,
        // centred with 20 pixels of background on either side.
        EXPECT_EQ(picture.pixel(c.rightToLeft ? 50 : 40, 40), c.front) << c.rightToLeft;
        // The background strip lies on the side away from the spine: column 90 for the right half,
        // column 10 for the left. Centring the front by itself would leave 10 pixels on both sides
        // instead.
        EXPECT_EQ(picture.pixel(c.rightToLeft ? 10 : 90, 40), qRgb(255, 255, 255)) << c.rightToLeft;
    }
    // Without a page or with an empty size the answer is a null image, which callers can test with
    // isNull.
    EXPECT_TRUE(RenderCoverFront(m_preview, nullptr, QSize(100, 80), Qt::white, false).isNull());
    EXPECT_TRUE(RenderCoverFront(m_preview, &m_book, QSize(), Qt::white, false).isNull());
}

// An editor holding a cover spread (a frame and a text field on either half) and three inner
// pages of two frames each.
class WizardPreviewBookTest : public ::testing::Test {
protected:
    // Builds the project folder first, then the resources that point to it, then the editor on top
    // of both. The ASSERT lines stop the set-up at the first failure, so a test body never runs on
    // half a fixture.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_dir.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        // The directory, with its closing slash, and the data folder name are given before
        // ResolveRoots, which works from them.
        m_resources.SetProjectDirectory(m_dir.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        m_app.Resources = &m_resources;

        Editor = std::make_unique<TPhotoBookBase>(std::make_unique<TEditorApplication>(m_app));
        auto book = std::make_unique<TPhotoBookDef>();
        // Two frames on 420 mm are 190 mm wide with centres at 105 and 315. The text fields below
        // use the same two centres, so index 0 is the left half and index 1 the right half for
        // frames and fields alike.
        AddPage(*book, 420, 2);
        TPrintDef* cover = book->Pages.GetItem(0)->PrintDefs.GetItem(0);
        for (double x : {105.0, 315.0}) {
            auto label = std::make_unique<TLabelDef>(cover);
            label->SetHCenter(x);
            label->SetVCenter(30);
            label->SetHSize(150);
            label->SetVSize(20);
            label->Text->SetWideText(QStringLiteral("Old title"));
            cover->InsertLabelDef(std::move(label), -1);
        }
        // These become pages 1 to 3 behind the cover at 0. Each has two frames 85 mm wide, centred
        // at 52.5 and 157.5.
        for (int p = 0; p < 3; ++p)
            AddPage(*book, 210, 2);
        Editor->FDocument = std::move(book);
        Editor->FUndoBuffer = std::make_unique<TUndoBuffer>(10);
    }
    // The editor goes first because it was built on m_app, and only then is the borrowed resource
    // pointer cleared. GoogleTest also calls this after a failed SetUp, when Editor may still be
    // empty; reset copes with that.
    void TearDown() override
    {
        Editor.reset();
        m_app.Resources = nullptr;
    }

    // A page `width` x 210 mm with one area and `frames` frames side by side.
    static void AddPage(TPhotoBookDef& book, double width, int frames)
    {
        auto page = std::make_unique<TPageDef>(&book);
        page->SetHSize(width);
        page->SetVSize(210);
        // The page is moved into the book, so it is fetched back by the index InsertPage returns.
        // The position -1 appends, which keeps the cover at 0 and the inner pages in the order
        // they were added.
        TPageDef* raw = book.Pages.GetItem(book.InsertPage(std::move(page), -1));
        auto area = std::make_unique<TPrintDef>(raw);
        area->SetHSize(width);
        area->SetVSize(210);
        area->SetHCenter(width / 2);
        area->SetVCenter(105);
        TPrintDef* a = raw->PrintDefs.GetItem(raw->InsertPrintDef(std::move(area), -1));
        for (int f = 0; f < frames; ++f) {
            auto frame = std::make_unique<TPictureDef>(a);
            // Each frame gets an equal share of the width less 20 mm, which leaves a 20 mm gap
            // between neighbours and 10 mm at the page edges.
            frame->SetHSize(width / frames - 20);
            frame->SetVSize(150);
            frame->SetHCenter(width / frames * (f + 0.5));
            frame->SetVCenter(120);
            a->InsertPictureDef(std::move(frame), -1);
        }
    }

    // Writes a 300 x 200 file, a landscape shape of 1.5 that the cover layout test relies on. The
    // save is checked with EXPECT because the ASSERT macros cannot be used in a function that
    // returns a value.
    QString Photo(const QString& name, const QColor& colour)
    {
        const QString file = m_dir.filePath(name);
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(file));
        return file;
    }

    // A missing frame and a frame without a photo both read as an empty string. The page must have
    // a print area, since that is not checked.
    static QString PhotoIn(const TPageDef& page, int frame)
    {
        const TPictureDef* picture = page.PrintDefs.GetItem(0)->PictureDefs.GetItem(frame);
        return picture && picture->Photo ? picture->Photo->File : QString();
    }
    static QString TextOf(const TPageDef& page, int label)
    {
        return page.PrintDefs.GetItem(0)->LabelDefs.GetItem(label)->Text->GetWideText().trimmed();
    }

    // Members are destroyed in reverse order, so the editor goes before the application, the
    // resources and the folder it works with.
    QTemporaryDir m_dir;
    TECResourceManager m_resources;
    TWOCApp m_app;
    std::unique_ptr<TPhotoBookBase> Editor;
};

TEST_F(WizardPreviewBookTest, TheCoverTakesPhotoAndTitleOnItsFrontInACopy)
{
    TWizardPreviewBook previews(*Editor, &m_app);
    const QString blue = Photo(QStringLiteral("blue.png"), Qt::blue);
    const QImage picture = previews.Cover(QSize(120, 120), blue, QStringLiteral("Summer"), Qt::white);
    ASSERT_EQ(picture.size(), QSize(120, 120));
    const TPageDef& cover = *previews.Book()->Pages.GetItem(0);
    // The front (right) half's frame and text field; the back keeps its own.
    EXPECT_EQ(PhotoIn(cover, 1), blue);
    EXPECT_TRUE(PhotoIn(cover, 0).isEmpty());
    EXPECT_EQ(TextOf(cover, 1), QStringLiteral("Summer"));
    EXPECT_EQ(TextOf(cover, 0), QStringLiteral("Old title"));
    // The drawing shows the photo in the front's frame (its middle, right of the spine).
    const QColor middle = picture.pixelColor(60, 65);
    // The front half of 210 mm fills 120 pixels, about 0.57 per mm. Frame 1, centred at 315 - 210
    // = 105 mm across and 120 mm down, therefore has its middle near pixel (60, 69), and the title
    // field ends well above the sampled point.
    EXPECT_GT(middle.blue(), 200) << middle.name().toStdString();
    EXPECT_LT(middle.red(), 60) << middle.name().toStdString();

    // An empty title is the proposed one; the editor's own cover never changes.
    previews.Cover(QSize(120, 120), blue, QString(), Qt::white);
    EXPECT_EQ(TextOf(*previews.Book()->Pages.GetItem(0), 1), QStringLiteral("My Photobook"));
    const TPageDef& own = *Editor->FDocument->Pages.GetItem(0);
    EXPECT_TRUE(PhotoIn(own, 1).isEmpty());
    EXPECT_EQ(TextOf(own, 1), QStringLiteral("Old title"));
}

TEST_F(WizardPreviewBookTest, TheCoverShowsTheChosenBackgroundAndTheEditorsCoverKeepsItsOwn)
{
    TWizardPreviewBook previews(*Editor, &m_app);
    const QString blue = Photo(QStringLiteral("blue.png"), Qt::blue);
    const QString red = Photo(QStringLiteral("red.png"), Qt::red);
    const QImage plain = previews.Cover(QSize(120, 120), blue, QStringLiteral("Summer"), Qt::white);
    const QImage dressed = previews.Cover(QSize(120, 120), blue, QStringLiteral("Summer"), Qt::white, red);
    // The background is the photo of the print area itself, not of one of its frames.
    EXPECT_EQ(previews.Book()->Pages.GetItem(0)->PrintDefs.GetItem(0)->Photo->File, red);
    EXPECT_NE(dressed, plain);
    // A name that is no file changes nothing; the editor's own cover never takes it.
    EXPECT_EQ(previews.Cover(QSize(120, 120), blue, QStringLiteral("Summer"), Qt::white, m_dir.filePath("none.png")),
              plain);
    EXPECT_TRUE(Editor->FDocument->Pages.GetItem(0)->PrintDefs.GetItem(0)->Photo->File.isEmpty());
}

TEST_F(WizardPreviewBookTest, TheInnerPageShowsThePhotosInOrderAndEachFillStartsAfresh)
{
    TWizardPreviewBook previews(*Editor, &m_app);
    // The three files have the same colour, so their order is checked by path and the pixel test
    // only shows that a photo was drawn.
    const QStringList photos = {Photo(QStringLiteral("a.png"), Qt::green), Photo(QStringLiteral("b.png"), Qt::green),
                                Photo(QStringLiteral("c.png"), Qt::green)};
    TInnerPreviewInput input;
    input.Photos = photos;
    const QImage picture = previews.InnerPage(QSize(200, 100), input, Qt::white);
    ASSERT_EQ(picture.size(), QSize(200, 100));
    // The third photo goes on to page 2, yet the page drawn is still the first inner one.
    EXPECT_EQ(previews.LastInnerPageIndex(), 1);
    // This reference is read again after later InnerPage calls, so a new fill has to empty and
    // refill the same copy; replacing the book would leave it dangling.
    const TPhotoBookDef& book = *previews.Book();
    EXPECT_EQ(PhotoIn(*book.Pages.GetItem(1), 0), photos[0]);
    EXPECT_EQ(PhotoIn(*book.Pages.GetItem(1), 1), photos[1]);
    EXPECT_EQ(PhotoIn(*book.Pages.GetItem(2), 0), photos[2]);
    EXPECT_TRUE(PhotoIn(*book.Pages.GetItem(2), 1).isEmpty());
    // The page's first frame shows the green photo.
    const QColor frame = picture.pixelColor(75, 55);
    // The square page is 100 pixels wide at this height and centred in 200, so it spans columns 50
    // to 150. The first frame's centre, 52.5 mm across and 120 mm down, falls near pixel (75, 57).
    EXPECT_GT(frame.green(), 100) << frame.name().toStdString();
    EXPECT_LT(frame.red(), 60) << frame.name().toStdString();

    // Fewer photos: the ones of the earlier fill are gone.
    input.Photos = photos.mid(0, 1);
    previews.InnerPage(QSize(200, 100), input, Qt::white);
    EXPECT_EQ(PhotoIn(*book.Pages.GetItem(1), 0), photos[0]);
    EXPECT_TRUE(PhotoIn(*book.Pages.GetItem(1), 1).isEmpty());
    EXPECT_TRUE(PhotoIn(*book.Pages.GetItem(2), 0).isEmpty());

    // No photos: the first inner page, and the editor's pages never took any.
    input.Photos.clear();
    previews.InnerPage(QSize(200, 100), input, Qt::white);
    EXPECT_EQ(previews.LastInnerPageIndex(), 1);
    for (int p = 1; p < Editor->FDocument->Pages.Count(); ++p)
        EXPECT_TRUE(PhotoIn(*Editor->FDocument->Pages.GetItem(p), 0).isEmpty()) << p;
}

// A cover layout page: one print area holding one frame of the given size and a text field.
std::unique_ptr<TPageDef> CoverLayout(double frameWidth, double frameHeight)
{
    auto page = std::make_unique<TPageDef>(nullptr);
    page->SetHSize(420);
    page->SetVSize(210);
    auto area = std::make_unique<TPrintDef>(page.get());
    area->SetHSize(420);
    area->SetVSize(210);
    area->SetHCenter(210);
    area->SetVCenter(105);
    auto frame = std::make_unique<TPictureDef>(area.get());
    frame->SetHSize(frameWidth);
    frame->SetVSize(frameHeight);
    // 315 is the middle of the right half, so the frame and the text field below both lie on the
    // front for a book read left to right.
    frame->SetHCenter(315);
    frame->SetVCenter(105);
    area->InsertPictureDef(std::move(frame), -1);
    auto label = std::make_unique<TLabelDef>(area.get());
    label->SetHCenter(315);
    label->SetVCenter(190);
    label->SetHSize(150);
    label->SetVSize(20);
    area->InsertLabelDef(std::move(label), -1);
    page->InsertPrintDef(std::move(area), -1);
    return page;
}

TEST(NearestCoverLayoutTest, TheFrameNearestThePhotosShapeAndTiesKeepTheEarlier)
{
    std::vector<std::unique_ptr<TPageDef>> layouts;
    layouts.push_back(CoverLayout(100, 100)); // 1
    layouts.push_back(CoverLayout(150, 100)); // 1.5
    layouts.push_back(CoverLayout(75, 100));  // 0.75
    layouts.push_back(CoverLayout(150, 100)); // 1.5 again
    // Nearness is not the plain difference: 1.25 is 0.25 away from both 1.0 and 1.5, which as a
    // tie would keep layout 0. Compared by quotient, 1.5 / 1.25 = 1.2 beats 1.25 / 1.0 = 1.25,
    // giving layout 1. For 1.5 and 3.0 layouts 1 and 3 tie and the earlier stays; zero and
    // negative shapes take the first layout.
    const struct {
        double photo;
        int layout;
    } cases[] = {{1.5, 1}, {1.0, 0}, {0.7, 2}, {1.25, 1}, {3.0, 1}, {0.0, 0}, {-1.0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NearestCoverLayout(layouts, c.photo), c.layout) << c.photo;
    EXPECT_EQ(NearestCoverLayout({}, 1.5), -1);
}

// Letters as wide as 0.6 of the font's height: a size fits a title by its length.
class TScaledAdvanceMeasurer : public TLabelTextMeasurer {
public:
    int FitCount(const QString& text, const TWOCFont&, double fontHeight, double width) const override
    {
        // The count is capped by the text's length. At height 10 a letter is 6 wide, so a width of
        // 45 holds 7. The tiny addend keeps a width that holds exactly n letters from rounding
        // down to n - 1.
        return std::min(int(text.size()), int(std::floor(width / (0.6 * fontHeight) + 1e-9)));
    }
    double Baseline(const TWOCFont&, double fontHeight) const override { return fontHeight * 0.9; }
};

TEST(FitCoverTitleTest, TheLargestListedSizeBelowAHundredAtWhichTheTitleFits)
{
    // The measurer is set for the whole process, so it must be put back at the end. The checks in
    // between are EXPECT, not ASSERT, so that a failure does not return before that.
    SetLabelTextMeasurer(std::make_shared<TScaledAdvanceMeasurer>());
    TFontAttrList fonts;
    auto arial = std::make_unique<TFontAttr>();
    arial->Name = "Arial";
    // 120 lies above the limit of a hundred and 8 below the smallest size considered, which leaves
    // 12, 24 and 36 to choose from.
    arial->Sizes = {8, 12, 24, 36, 120};
    fonts.Add(std::move(arial));
    // Each call builds a new label at size 36, so the result of one title cannot carry over to the
    // next.
    const auto fitted = [&](const QString& title, bool& fits) {
        TPrintDef area(nullptr);
        TLabelDef label(&area);
        label.SetHSize(150);
        label.SetVSize(20);
        label.Font->SetName("Arial");
        label.Font->SetSize(36);
        label.Text->SetWideText(title);
        fits = FitCoverTitle(label, fonts, false);
        return label.Font->GetSize();
    };
    bool fits = false;
    const int shortSize = fitted(QStringLiteral("Summer"), fits);
    EXPECT_TRUE(fits);
    EXPECT_EQ(shortSize, 36) << "the largest listed size up to 100";
    const int longSize = fitted(QStringLiteral("Our summer holidays at the sea in Greece"), fits);
    EXPECT_TRUE(fits);
    EXPECT_LT(longSize, shortSize);
    EXPECT_GE(longSize, 12);
    // Past the smallest size of 10 and more the title still overflows: reported, not cut.
    fitted(QString(400, u'x'), fits);
    EXPECT_FALSE(fits);
    SetLabelTextMeasurer(nullptr);
}

TEST_F(WizardPreviewBookTest, TheCoverTakesTheLayoutOfThePhotosShape)
{
    // The frames have shapes of about 0.67 and 1.5, so the photo's 1.5 picks the second layout;
    // taking the first one regardless would fail the width check.
    Editor->FCoverLayouts.push_back(CoverLayout(80, 120));
    Editor->FCoverLayouts.push_back(CoverLayout(150, 100));
    TWizardPreviewBook previews(*Editor, &m_app);
    // A 300 x 200 photo: the landscape frame.
    const QString blue = Photo(QStringLiteral("blue.png"), Qt::blue);
    previews.Cover(QSize(120, 120), blue, QStringLiteral("Summer"), Qt::white);
    const TPrintDef* cover = previews.Book()->Pages.GetItem(0)->PrintDefs.GetItem(0);
    // One frame instead of two shows that the layout replaced the contents of the copied cover. It
    // is an ASSERT because the next lines read that frame, now at index 0 rather than 1.
    ASSERT_EQ(cover->PictureDefs.Count(), 1);
    EXPECT_DOUBLE_EQ(cover->PictureDefs.GetItem(0)->GetHSize(), 150);
    EXPECT_EQ(PhotoIn(*previews.Book()->Pages.GetItem(0), 0), blue);
    EXPECT_EQ(TextOf(*previews.Book()->Pages.GetItem(0), 0), QStringLiteral("Summer"));
    EXPECT_FALSE(previews.TitleTooLong());
    // The editor's own cover keeps its two frames.
    EXPECT_EQ(Editor->FDocument->Pages.GetItem(0)->PrintDefs.GetItem(0)->PictureDefs.Count(), 2);
}

TEST_F(WizardPreviewBookTest, NoBookNoPictures)
{
    // The document is taken away before the preview book is made, so there is nothing to copy:
    // Book stays null and both pictures come back as null images.
    Editor->FDocument.reset();
    TWizardPreviewBook previews(*Editor, &m_app);
    EXPECT_EQ(previews.Book(), nullptr);
    EXPECT_TRUE(previews.Cover(QSize(100, 100), QString(), QString(), Qt::white).isNull());
    EXPECT_TRUE(previews.InnerPage(QSize(100, 100), {}, Qt::white).isNull());
}

} // namespace
} // namespace woc::test
