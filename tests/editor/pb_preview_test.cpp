// The product page preview: where the flat drawing puts the page (fit, extra space, centring)
// and what it paints around it, the 3D picture's render size and shown part, when the scene is
// rendered again, page stepping with wrap, the warning hint, the ways to a flat drawing, and the
// full-screen 3D window's keys and click.
#include "editor/preview/pb_preview.h"
#include "editor/preview/preview_form3d.h"
#include "editor/preview/render3d_presence.h"

#include "common/test_util.h"
#include "controls/base/ec_button.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "model/documents/multi_page_def.h"
#include "model/pages/page_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace woc {
namespace {

// A scene with one unit patch in front of the default camera.
const QByteArray kScene = "<scene3d><object3d>"
                          "<vertex index='0' x='-1' y='1' z='0'/><vertex index='1' x='-1' y='-1' z='0'/>"
                          "<vertex index='2' x='1' y='1' z='0'/><vertex index='3' x='1' y='-1' z='0'/>"
                          "<rectangle vertex_index_list='0,1,2,3'/></object3d></scene3d>";

// The product editor's side, recording what the preview asks of it.
class TRecordingEditor : public IPreviewEditor {
public:
    // Lends the document out; this class stays its owner. The preview asks for it through the
    // editor, so a test can exchange the document under a living preview.
    TMultiPageDef* PreviewDocument() const override { return document.get(); }
    QString GetPageTitle(int index) const override { return QStringLiteral("Page %1").arg(index + 1); }
    // Returns the same extra space for every page and notes whether the preview took the page for
    // a cover.
    QSize SetDesignerExtraSpace(TPageDef*, bool cover) override
    {
        coverFlags.push_back(cover);
        return extra;
    }
    bool IsPhotoBook() const override { return photoBook; }
    bool IsDesignedProduct() const override { return designed; }
    // The height comes before the width and y comes last. The recorded text puts them in the usual
    // order: position, then width x height.
    void PaintPageDecorations(QPainter&, int x, double, TPageDef*, int h, int w, int y) override
    {
        calls.push_back(QStringLiteral("decorations %1,%2 %3x%4").arg(x).arg(y).arg(w).arg(h));
    }
    void PaintBindingPicture(QPainter&, int x, int kind, double, TPageDef*, int length, int y) override
    {
        calls.push_back(QStringLiteral("binding %1,%2 kind %3 length %4").arg(x).arg(y).arg(kind).arg(length));
    }
    void PaintProductMask(QPainter&, int x, TPageDef*, int h, int w, int y) override
    {
        calls.push_back(QStringLiteral("mask %1,%2 %3x%4").arg(x).arg(y).arg(w).arg(h));
    }
    QString GetScene3DConfigFile() const override { return sceneFile; }

    // Appends a page with a single print area of the same size. The first call creates the
    // document.
    void AddPage(double w, double h)
    {
        if (!document)
            document = std::make_unique<TMultiPageDef>();
        // The page gets its document as parent at construction and is then moved into that
        // document's list; the print area is tied to its page in the same way.
        auto page = std::make_unique<TPageDef>(document.get());
        page->SetHSize(w);
        page->SetVSize(h);
        auto area = std::make_unique<TPrintDef>(page.get());
        area->SetHSize(w);
        area->SetVSize(h);
        page->InsertPrintDef(std::move(area), -1);
        document->Pages.Insert(std::move(page), -1);
    }

    // Owned here, so assigning a fresh TRecordingEditor frees the pages as well, and page pointers
    // taken before that are no longer valid.
    std::unique_ptr<TMultiPageDef> document;
    QSize extra;
    bool photoBook = false;
    bool designed = false;
    QString sceneFile;
    // Grows over the whole life of the editor object, while a test may clear the calls in between.
    std::vector<bool> coverFlags;
    QStringList calls;
};

// One call of the 2D renderer: the painter's origin and the scale.
struct TRenderCall {
    // Where the painter's (0,0) lands on the device being drawn to, which for the flat drawing is
    // the preview's own bitmap and not the host's target.
    QPointF origin;
    double scale;
    QSize device;
};

class PBPreviewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The switch goes back first, because Init3DPresence decides from the state it finds when
        // it is called.
        SetDisable3DPreview(false);
        Init3DPresence();
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        // Same order as in SetUp: reset the configuration, then work out the presence again, so
        // that a test which turned 3D off or took the device away does not affect the next one.
        ResetDebugConfig();
        Init3DPresence();
    }

    // Builds a preview whose two renderers only record and paint test patterns. They capture the
    // fixture, so the preview must not outlive it. Init3D is left to the test, since the scene
    // file has to be set before.
    std::unique_ptr<TPBPreviewBase> MakePreview(bool enable3D = true)
    {
        TPreviewRenderers renderers;
        // Fills exactly the scaled size of the element in red, so that the edges of the page can
        // be found by looking at single pixels.
        renderers.Page = [this](QPainter& canvas, TSizeDef* element, double scale) {
            m_renders.push_back({canvas.transform().map(QPointF(0, 0)), scale, QSize(canvas.device()->width(), canvas.device()->height())});
            canvas.fillRect(QRectF(0, 0, element->GetHSize() * scale, element->GetVSize() * scale), Qt::red);
        };
        renderers.Scene = [this](QImage& picture) {
            m_sceneSizes.push_back(picture.size());
            // Every pixel tells where it is: red = x, green = y (both below 256 here).
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    picture.setPixel(x, y, qRgb(x & 255, y & 255, 0));
        };
        // Only the 3D setting is answered by the test; any other setting gets the default the
        // preview asks with.
        auto preview = std::make_unique<TPBPreviewBase>(
            nullptr, [enable3D](const QByteArray& name, bool def) { return name == "enable_3d_preview" ? enable3D : def; },
            std::move(renderers));
        // Points at the fixture's editor object. Assigning a new TRecordingEditor to it keeps the
        // address, so a preview made earlier goes on with the new pages.
        preview->Editor = &m_editor;
        return preview;
    }

    // Always writes to the same name and truncates the file, so a later call replaces the scene an
    // editor already points to. EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function
    // that returns a value.
    QString WriteScene(const QByteArray& content)
    {
        const QString name = m_dir.filePath(QStringLiteral("scene.xml"));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return name;
    }

    QTemporaryDir m_dir;
    TRecordingEditor m_editor;
    std::vector<TRenderCall> m_renders;
    std::vector<QSize> m_sceneSizes;
};

TEST_F(PBPreviewTest, FlatDrawingFitsAndCentresThePage)
{
    // The scale is the smaller of the two fits left after the extra space is taken off both sides.
    // For 200 x 100 in 500 x 500 with extra 10,20 that is min(480 / 200, 460 / 100) = 2.4. The
    // page becomes 480 x 240, the picture with its margins 500 x 280, and the offset is (500 -
    // 280) / 2 = 110. An odd remainder loses its half: 480 - 453 = 27 gives 13.
    struct Case {
        double hs, vs;
        int w, h;
        QSize extra;
        QSize picture;
        QPoint offset; // of the picture in the target
        double scale;
    };
    const Case cases[] = {
        // Fitted to the width: 210 x 640 / 297 = 452.53 -> 453, 13 pixels below the top.
        {297, 210, 640, 480, {0, 0}, {640, 453}, {0, 13}, 640.0 / 297},
        // Width fit with extra space: 480 x 240 inside, 20 above and below.
        {200, 100, 500, 500, {10, 20}, {500, 280}, {0, 110}, 2.4},
        // Height fit: 280 high, 140 wide plus the extra width on both sides.
        {100, 200, 500, 300, {10, 10}, {160, 300}, {170, 0}, 1.4},
        // Halves round to even: 2.5 -> 2 and 7.5 -> 8.
        {4, 1, 10, 10, {0, 0}, {10, 2}, {0, 4}, 2.5},
        {4, 3, 10, 10, {0, 0}, {10, 8}, {0, 1}, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hs << "x" << c.vs << " in " << c.w << "x" << c.h);
        m_editor = TRecordingEditor();
        m_editor.AddPage(c.hs, c.vs);
        m_editor.extra = c.extra;
        m_renders.clear();
        // With the setting off and no Init3D call, DrawPage takes the flat path.
        auto preview = MakePreview(false);
        QImage target(c.w, c.h, QImage::Format_ARGB32);
        // Blue stands for the host's background. Wherever it is still seen after the drawing, the
        // preview left the target alone.
        target.fill(Qt::blue);
        {
            // The block ends the painter before pixels of the target are read.
            QPainter painter(&target);
            preview->DrawPage(&painter, c.w, c.h);
        }
        EXPECT_EQ(preview->WorkBitmap().size(), c.picture);
        ASSERT_EQ(m_renders.size(), 1u);
        // The origin is the extra space alone. The centring offset is missing from it because the
        // page goes to the work bitmap first and that is then placed in the target.
        EXPECT_EQ(m_renders[0].origin, QPointF(c.extra.width(), c.extra.height()));
        EXPECT_DOUBLE_EQ(m_renders[0].scale, c.scale);
        // The picture lands at the offset; the margins keep the host's background.
        const QPoint first = c.offset + QPoint(c.extra.width(), c.extra.height());
        EXPECT_EQ(target.pixel(first), qRgb(255, 0, 0));
        // Without a margin the neighbouring pixel would have the coordinate -1, so it is only
        // checked when there is one.
        if (c.offset.y() > 0) {
            EXPECT_EQ(target.pixel(first.x(), c.offset.y() - 1), qRgb(0, 0, 255));
        }
        if (c.offset.x() > 0) {
            EXPECT_EQ(target.pixel(c.offset.x() - 1, first.y()), qRgb(0, 0, 255));
        }
        // The bottom right pixel of the page, still inside it, hence the -1. In the second case
        // 500 - 20 - 1 = 479 and 280 - 40 - 1 = 239 lead to (489,369).
        const QPoint last = first + QPoint(c.picture.width() - 2 * c.extra.width() - 1, c.picture.height() - 2 * c.extra.height() - 1);
        EXPECT_EQ(target.pixel(last), qRgb(255, 0, 0));
        if (c.offset.y() > 0) {
            // The first row below the picture: in the first case 13 + 453 = 466, still within the
            // 480 rows of the target.
            EXPECT_EQ(target.pixel(last.x(), c.offset.y() + c.picture.height()), qRgb(0, 0, 255));
        }
    }
}

TEST_F(PBPreviewTest, FlatDrawingAddsDecorationsBindingAndMaskByProduct)
{
    struct Case {
        bool photoBook, designed;
        QStringList calls;
    };
    // Page 200 x 100 in 420 x 220 with extra 10: 400 x 200 inside.
    const Case cases[] = {
        {true, true, {"decorations 10,10 400x200", "binding 210,10 kind 1 length 200"}},
        {false, true, {"mask 10,10 400x200"}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photoBook << c.designed);
        m_editor = TRecordingEditor();
        m_editor.AddPage(200, 100);
        m_editor.AddPage(200, 100);
        m_editor.extra = QSize(10, 10);
        m_editor.photoBook = c.photoBook;
        m_editor.designed = c.designed;
        auto preview = MakePreview(false);
        // The first page is drawn only to have its cover flag recorded. A null painter is allowed;
        // the page is still drawn into the work bitmap and the editor is still asked.
        preview->DrawPage(nullptr, 420, 220);
        preview->SetPageIndex(1);
        // Leaves the calls of the second page alone for the comparison; the cover flags keep both
        // pages.
        m_editor.calls.clear();
        preview->DrawPage(nullptr, 420, 220);
        EXPECT_EQ(m_editor.calls, c.calls);
        // Only the first page of a document other than a calendar is the cover.
        EXPECT_EQ(m_editor.coverFlags, (std::vector<bool>{true, false}));
    }
}

TEST_F(PBPreviewTest, ThreeDPictureCoversTheAreaAtThreeToTwoAndShowsTheMiddle)
{
    struct Case {
        int w, h;
        QSize render;
        QRect source;
    };
    // The render size is the smallest 3:2 picture that covers the area, and the excess is cut
    // evenly from both sides. For 1200 x 1000 the height asks for a width of 1500, so 150 columns
    // go left and right. For 1800 x 1000 the width asks for a height of 1200, so 100 rows go above
    // and below.
    const Case cases[] = {
        {1500, 1000, {1500, 1000}, {0, 0, 1500, 1000}},
        {1200, 1000, {1500, 1000}, {150, 0, 1200, 1000}},
        {1800, 1000, {1800, 1200}, {0, 100, 1800, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const TPreview3DGeometry geometry = Compute3DGeometry(c.w, c.h);
        EXPECT_EQ(geometry.RenderSize, c.render);
        EXPECT_EQ(geometry.SourceRect, c.source);
    }

    // Through the preview, smaller: 120 x 100 renders 150 x 100 and shows from column 15;
    // 180 x 100 renders 180 x 120 and shows from row 10.
    m_editor.AddPage(200, 100);
    m_editor.sceneFile = WriteScene(kScene);
    auto preview = MakePreview();
    // Init3D looks for the scene through the editor, so both the editor and its scene file must be
    // set by now.
    preview->Init3D();
    ASSERT_TRUE(preview->Is3DEnabled());
    const struct {
        int w, h;
        QSize render;
        // The scene renderer writes the column into red and the row into green, so this colour
        // names the pixel of the render that must appear in the target's corner: (150 - 120) / 2 =
        // 15 and (120 - 100) / 2 = 10.
        QRgb topLeft;
    } drawn[] = {{120, 100, {150, 100}, qRgb(15, 0, 0)}, {180, 100, {180, 120}, qRgb(0, 10, 0)}};
    for (const auto& d : drawn) {
        QImage target(d.w, d.h, QImage::Format_ARGB32);
        QPainter painter(&target);
        preview->DrawPage(&painter, d.w, d.h);
        painter.end();
        // The scene is rendered at the full 3:2 size, while the picture kept below has the size of
        // the shown part only.
        EXPECT_EQ(m_sceneSizes.back(), d.render);
        EXPECT_EQ(target.pixel(0, 0), d.topLeft);
        ASSERT_NE(preview->Cached3DPicture(), nullptr);
        EXPECT_EQ(preview->Cached3DPicture()->size(), QSize(d.w, d.h));
    }
}

TEST_F(PBPreviewTest, SceneRendersOncePerPageAndSizeWithOnePicturePerFrame)
{
    m_editor.AddPage(100, 50);
    m_editor.AddPage(100, 50);
    m_editor.sceneFile = WriteScene(kScene);
    auto preview = MakePreview();
    preview->Init3D();
    ASSERT_FALSE(preview->Init3DFailed());
    preview->DrawPage(nullptr, 300, 200);
    // The same page at the same size is served from the kept picture, so the count stays at one.
    preview->DrawPage(nullptr, 300, 200);
    EXPECT_EQ(m_sceneSizes.size(), 1u);
    // The page picture: the collage-free area has no frames, so no page pictures.
    EXPECT_TRUE(preview->Engine3D()->Scene()->PagePictures().empty());
    // A single pixel more in width is enough for a new render.
    preview->DrawPage(nullptr, 301, 200);
    EXPECT_EQ(m_sceneSizes.size(), 2u);
    // The size stays at 301 x 200, so the third render is due to the page change alone.
    preview->SetPageIndex(1);
    preview->DrawPage(nullptr, 301, 200);
    EXPECT_EQ(m_sceneSizes.size(), 3u);
    // No flat drawing on the 3D path.
    EXPECT_TRUE(m_renders.empty());
}

TEST_F(PBPreviewTest, PagePicturesFollowTheFramesOrWholeCollageAreasAtFourPixelsPerMillimetre)
{
    for (bool collage : {false, true}) {
        SCOPED_TRACE(collage);
        m_editor = TRecordingEditor();
        m_editor.AddPage(100, 50);
        TPageDef* page = m_editor.document->Pages.GetItem(0);
        // Decides what the scene gets as pictures: one for each frame, or with a collage one for
        // each whole print area.
        page->Collage = collage;
        // A second area; the first has two frames, the second one.
        auto second = std::make_unique<TPrintDef>(page);
        // The fraction is there to show the cut to whole millimetres: 30.9 x 20 counts as 30 x 20
        // and gives 120 x 80 pixels.
        second->SetHSize(30.9);
        second->SetVSize(20);
        page->InsertPrintDef(std::move(second), -1);
        // Fractions are dropped and not rounded: 10.7 x 5.2 counts as 10 x 5 and gives 40 x 20,
        // and 12 x 3.99 counts as 12 x 3 and gives 48 x 12. The third frame lies in the second
        // area, so the expected order also shows that areas are gone through one after the other.
        const struct {
            int area;
            double w, h;
        } frames[] = {{0, 10.7, 5.2}, {0, 20, 8}, {1, 12, 3.99}};
        for (const auto& f : frames) {
            auto frame = std::make_unique<TPictureDef>(page->PrintDefs.GetItem(f.area));
            frame->SetHSize(f.w);
            frame->SetVSize(f.h);
            // Index -1 appends, so the frames keep the order of the table.
            page->PrintDefs.GetItem(f.area)->InsertPictureDef(std::move(frame), -1);
        }
        m_editor.sceneFile = WriteScene(kScene);
        m_renders.clear();
        auto preview = MakePreview();
        preview->Init3D();
        ASSERT_TRUE(preview->Is3DEnabled());
        preview->DrawPage(nullptr, 150, 100);
        std::vector<QSize> sizes;
        for (const QImage& picture : preview->Engine3D()->Scene()->PagePictures())
            sizes.push_back(picture.size());
        // Sizes are the whole millimetres times 4; the numbering is the scene's printarea_index.
        const std::vector<QSize> expected =
            collage ? std::vector<QSize>{{400, 200}, {120, 80}} : std::vector<QSize>{{40, 20}, {80, 32}, {48, 12}};
        EXPECT_EQ(sizes, expected);
        // One render for each picture and no more; drawing whole areas in addition to the frames
        // would raise the count.
        ASSERT_EQ(m_renders.size(), expected.size());
        for (const TRenderCall& call : m_renders)
            EXPECT_EQ(call.scale, 4.0);
    }
}

// A canvas's page is one area across the page (marked as a double page) with one frame: the
// scene's picture is that frame whole, not the left half of a book's spread.
TEST_F(PBPreviewTest, ADesignedProductsPageAreaIsNoSpread)
{
    m_editor.AddPage(400, 300);
    // The editor is a designed product but no photo book. That is what separates this page from
    // the cover in the next test, which carries the same tags and is split.
    m_editor.designed = true;
    TPageDef* page = m_editor.document->Pages.GetItem(0);
    page->Tag = 4;
    TPrintDef* area = page->PrintDefs.GetItem(0);
    area->Tag = 4;
    auto frame = std::make_unique<TPictureDef>(area);
    frame->SetHSize(400);
    frame->SetVSize(300);
    area->InsertPictureDef(std::move(frame), -1);
    m_editor.sceneFile = WriteScene(kScene);
    // Declared before the preview, so it is still there for as long as the renderer that writes to
    // it.
    std::vector<double> widths;
    TPreviewRenderers renderers;
    renderers.Page = [&widths](QPainter&, TSizeDef* element, double) { widths.push_back(element->GetHSize()); };
    // Built by hand because this test needs a page renderer of its own. All settings are answered
    // with true, the 3D one among them.
    auto preview = std::make_unique<TPBPreviewBase>(nullptr, [](const QByteArray&, bool) { return true; }, std::move(renderers));
    preview->Editor = &m_editor;
    preview->Init3D();
    ASSERT_TRUE(preview->Is3DEnabled());
    preview->DrawPage(nullptr, 300, 200);
    const auto& pictures = preview->Engine3D()->Scene()->PagePictures();
    ASSERT_EQ(pictures.size(), 1u);
    // 400 x 4 = 1600 and 300 x 4 = 1200. A split page would give two pictures of half the width.
    EXPECT_EQ(pictures[0].size(), QSize(1600, 1200)) << "the whole frame at 4 pixels per millimetre";
    EXPECT_EQ(widths, std::vector<double>{400}) << "the frame rendered, not the area";
}

TEST_F(PBPreviewTest, TheOpenBookShowsACoversBackOnTheLeftPageAndItsFrontOnTheRight)
{
    QString folder;
    // The scene file below is named through this macro, so it has to be registered before the path
    // is expanded.
    RegisterPathMacro(folder, QStringLiteral("{Data}"), test::DemoDataPath());
    // A cover: one area across the spread, painted blue on the back half and green on the front.
    m_editor.AddPage(300, 100);
    TPageDef* cover = m_editor.document->Pages.GetItem(0);
    cover->Tag = 4;
    cover->PrintDefs.GetItem(0)->Tag = 4;
    // For a photo book the tagged area counts as a spread and is divided into a left and a right
    // picture.
    m_editor.photoBook = true;
    m_editor.sceneFile = ExpandPathMacros(QStringLiteral("{Data}\\Scenes\\book.xml"));
    TPreviewRenderers renderers;
    // Colours the two halves of whatever element it is given. The scene renderer is left unset, so
    // the colours checked at the end have passed through the drawing of the scene.
    renderers.Page = [](QPainter& canvas, TSizeDef* element, double scale) {
        const double w = element->GetHSize() * scale, h = element->GetVSize() * scale;
        canvas.fillRect(QRectF(0, 0, w / 2, h), QColor(20, 40, 230));
        canvas.fillRect(QRectF(w / 2, 0, w / 2, h), QColor(20, 200, 40));
    };
    auto preview = std::make_unique<TPBPreviewBase>(nullptr, [](const QByteArray&, bool) { return true; }, std::move(renderers));
    preview->Editor = &m_editor;
    preview->Init3D();
    ASSERT_TRUE(preview->Is3DEnabled());
    // 900 x 600 is 3:2 already, so nothing is cut off and the columns below can be read straight
    // from the render.
    preview->DrawPage(nullptr, 900, 600);
    const auto& pictures = preview->Engine3D()->Scene()->PagePictures();
    ASSERT_EQ(pictures.size(), 2u);
    // Half of the 300 x 100 spread is 150 x 100, which at 4 pixels per millimetre gives 600 x 400.
    EXPECT_EQ(pictures[0].size(), QSize(600, 400));
    ASSERT_NE(preview->Cached3DPicture(), nullptr);
    const QImage& shown = *preview->Cached3DPicture();
    QDir().mkpath(QStringLiteral(WOC_ARTIFACTS_DIR));
    // The saved picture is for looking at; the test does not depend on whether saving worked.
    shown.save(QStringLiteral(WOC_ARTIFACTS_DIR "/cover_3d.png"));
    // The middle of each page, left and right of the gutter.
    for (const auto& [x, blue] : {std::pair{270, true}, std::pair{630, false}}) {
        SCOPED_TRACE(x);
        const QColor c = QColor::fromRgb(shown.pixel(x, 300));
        // The columns 270 and 630 lie equally far from the middle at 450. Asking for a lead of 60
        // over the other colour, and not for the exact colour, leaves room for what the scene does
        // to the page picture.
        if (blue)
            EXPECT_GT(c.blue(), c.green() + 60) << qPrintable(c.name());
        else
            EXPECT_GT(c.green(), c.blue() + 60) << qPrintable(c.name());
    }
    // The macro is registered by this test and not by the fixture, so TearDown does not remove it.
    ClearPathMacros();
}

TEST_F(PBPreviewTest, PagesStepWithWrapAndNameThemselves)
{
    for (int i = 0; i < 3; ++i)
        m_editor.AddPage(100, 100);
    auto preview = MakePreview(false);
    std::vector<int> changes;
    // The preview passes itself, and its index is already the new one when this is called.
    preview->OnPageChanged = [&](TPBPreviewBase* p) { changes.push_back(p->PageIndex()); };
    // From page 0 one step back wraps to 2 and one step forward from there to 0. Setting the index
    // directly is reported too, and the last step wraps from 2 to 0 again.
    preview->PreviousPage();
    preview->NextPage();
    preview->SetPageIndex(2);
    preview->NextPage();
    EXPECT_EQ(changes, (std::vector<int>{2, 0, 2, 0}));
    EXPECT_TRUE(preview->HasSeveralPages());
    EXPECT_EQ(preview->GetPageName(1), QStringLiteral("Page 2"));

    // One page: no name, no several pages; out-of-range indexes draw nothing.
    m_editor = TRecordingEditor();
    m_editor.AddPage(100, 100);
    EXPECT_FALSE(preview->HasSeveralPages());
    EXPECT_TRUE(preview->GetPageName(0).isEmpty());
    // The index is not brought back into range: a clamped one would draw page 0 and leave a render
    // behind.
    for (int index : {-1, 1}) {
        preview->SetPageIndex(index);
        preview->DrawPage(nullptr, 100, 100);
    }
    EXPECT_TRUE(m_renders.empty());
}

TEST(PBPreviewWarning, HintListsTheFlagsInOrder)
{
    const QString title = QStringLiteral("The following problems are on this page:");
    const struct {
        uint8_t flags;
        QStringList lines;
    } cases[] = {
        {0, {}},
        {1 | 4, {title, "Pictures of lesser quality are available.", "Background pictures are available in less quality."}},
        {2, {title, "Text has been cut off."}},
        {7, {title, "Pictures of lesser quality are available.", "Text has been cut off.",
             "Background pictures are available in less quality."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.flags));
        const QString hint = PreviewWarningHint(c.flags);
        // Splitting an empty string gives a list with one empty entry, so the empty hint is turned
        // into an empty list by hand.
        EXPECT_EQ(hint.isEmpty() ? QStringList() : hint.split(QStringLiteral("\r\n")), c.lines);
    }
}

TEST_F(PBPreviewTest, DrawsFlatWithoutAUsableScene)
{
    enum class Way { NoSceneFile, SceneIsAFolder, SettingOff, NoDevice, DebugSwitch, BrokenScene, EmptyScene };
    const Way ways[] = {Way::NoSceneFile, Way::SceneIsAFolder, Way::SettingOff, Way::NoDevice,
                        Way::DebugSwitch, Way::BrokenScene, Way::EmptyScene};
    for (Way way : ways) {
        SCOPED_TRACE(static_cast<int>(way));
        m_editor = TRecordingEditor();
        m_editor.AddPage(100, 100);
        // Each round starts from a setup in which 3D would work, so the flat drawing can only come
        // from the one thing changed below.
        m_editor.sceneFile = WriteScene(kScene);
        SetDisable3DPreview(false);
        Init3DPresence();
        switch (way) {
        case Way::NoSceneFile: m_editor.sceneFile = m_dir.filePath(QStringLiteral("missing.xml")); break;
        // The path exists, so looking for mere existence would not be enough; it has to be a file.
        case Way::SceneIsAFolder: m_editor.sceneFile = m_dir.path(); break;
        // Nothing to do here; MakePreview is told below to answer the setting with false.
        case Way::SettingOff: break;
        // The factory returns no device, as on a machine that cannot provide one.
        case Way::NoDevice: Init3DPresence([] { return std::unique_ptr<TSoftRenderDevice>(); }); break;
        case Way::DebugSwitch: {
            QFile config(m_dir.filePath(QStringLiteral("Debug.cfg")));
            ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
            config.write("Disable3DPreview=1\n");
            // Closed first so that the switch is written out before the configuration is loaded.
            config.close();
            LoadDebugConfig(config.fileName());
            // The presence was worked out before the configuration was loaded, so it has to be
            // done again for the switch to count.
            Init3DPresence();
            break;
        }
        // Overwrites the file the editor already points to with XML that is never closed.
        case Way::BrokenScene: WriteScene("<scene3d><object3d>"); break;
        // Valid XML but without any object, which leaves nothing to show.
        case Way::EmptyScene: WriteScene("<scene3d/>"); break;
        }
        m_renders.clear();
        m_sceneSizes.clear();
        auto preview = MakePreview(way != Way::SettingOff);
        preview->Init3D();
        EXPECT_FALSE(preview->Is3DEnabled());
        // Only a scene file that is there and cannot be used counts as a failure. A missing file,
        // a folder, the setting, the switch or the lack of a device just leave 3D off.
        EXPECT_EQ(preview->Init3DFailed(), way == Way::BrokenScene || way == Way::EmptyScene);
        preview->DrawPage(nullptr, 200, 200);
        // Exactly one flat render and no scene render, so the preview does not try 3D first and
        // then fall back.
        EXPECT_EQ(m_renders.size(), 1u);
        EXPECT_TRUE(m_sceneSizes.empty());
        // Undone within the round, because the next one works out the presence again from the
        // switch.
        ResetDebugConfig();
    }
}

TEST_F(PBPreviewTest, ThreeDWindowClosesOnClickSpaceOrEscapeOnly)
{
    m_editor.AddPage(100, 100);
    enum class Action { Enter, Escape, Space, Click, CloseButton };
    const struct {
        Action action;
        bool closes;
    } cases[] = {{Action::Enter, false}, {Action::Escape, true}, {Action::Space, true}, {Action::Click, true},
                 {Action::CloseButton, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        // A new window for each case, since most of the actions close it.
        TPreviewForm3D form(nullptr, [](const QByteArray&, bool def) { return def; });
        form.Preview().Editor = &m_editor;
        form.resize(300, 200);
        // Shows the dialog without waiting for it to finish, so the test can go on and send
        // events.
        form.open();
        ASSERT_TRUE(form.isVisible());
        // Sends press and release directly to the window. The closing hangs on the release, so the
        // state is checked between the two.
        auto key = [&](int code) {
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
            QCoreApplication::sendEvent(&form, &press);
            // A press alone never closes the window.
            EXPECT_TRUE(form.isVisible());
            QCoreApplication::sendEvent(&form, &release);
        };
        switch (c.action) {
        // Return must neither close the window nor set off its close button.
        case Action::Enter: key(Qt::Key_Return); break;
        case Action::Escape: key(Qt::Key_Escape); break;
        case Action::Space: key(Qt::Key_Space); break;
        // The click goes to the paint box, which covers the window, and not to the window itself.
        case Action::Click: {
            const QPointF at(10, 10);
            QMouseEvent press(QEvent::MouseButtonPress, at, form.PaintBox()->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            // On release the left button is the one that changed, but it is no longer held, hence
            // NoButton for the state.
            QMouseEvent release(QEvent::MouseButtonRelease, at, form.PaintBox()->mapToGlobal(at), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(form.PaintBox(), &press);
            QCoreApplication::sendEvent(form.PaintBox(), &release);
            break;
        }
        case Action::CloseButton: {
            // The frameless window's visible way out, at its top right corner over the picture.
            TECButton* close = form.CloseButton();
            ASSERT_TRUE(close->isVisible());
            // QRect::right() is the last column inside the rectangle. In a window 300 wide that is
            // 283, which leaves 16 columns free up to the edge.
            EXPECT_EQ(close->geometry().right(), form.width() - 17);
            EXPECT_FALSE(close->Caption().isEmpty());
            QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
            // Delivers events that were queued by the click, so that a close which was only posted
            // has happened before the check.
            QCoreApplication::sendPostedEvents();
            break;
        }
        }
        EXPECT_EQ(form.isVisible(), !c.closes);
        if (c.closes) {
            // Each way of closing ends with the same result, so a caller cannot tell Escape from a
            // click.
            EXPECT_EQ(form.result(), 1);
        }
    }
}

} // namespace
} // namespace woc
