// The 3D render engine on the software device: where the default camera puts a unit patch,
// holes of masked texels, drawing order against depth, the texture steps (recolour, cut, mask,
// page pictures), the vertex buffer's layout, and the device and buffer errors. Also whether the
// 3D preview exists, from the device factory and the Debug.cfg switch.
#include "editor/preview/d3d_render_engine.h"
#include "editor/preview/render3d_presence.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/log/program_folders.h"
#include "foundation/xml/xml_dom.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QRect>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace woc {
namespace {

std::unique_ptr<T3DScene> Scene(const QByteArray& body)
{
    const auto doc = TXMLDocument::Parse("<scene3d>" + body + "</scene3d>");
    return std::make_unique<T3DScene>(doc.get());
}

// A flat square patch from (-s, -s) to (s, s) at depth z, in the vertex colour.
QByteArray Patch(float s, float z, const char* color = "-1", const QByteArray& texture = {})
{
    QByteArray out = "<object3d>" + texture;
    const float xy[4][2] = {{-s, s}, {-s, -s}, {s, s}, {s, -s}};
    for (int i = 0; i < 4; ++i)
        out += "<vertex index='" + QByteArray::number(i) + "' x='" + QByteArray::number(xy[i][0]) + "' y='" +
               QByteArray::number(xy[i][1]) + "' z='" + QByteArray::number(z) + "' color='" + color + "'/>";
    return out + "<rectangle vertex_index_list='0,1,2,3'/></object3d>";
}

struct Engine {
    explicit Engine(std::unique_ptr<T3DScene> scene, T3DDeviceFactory factory = &CreateSoftRenderDevice)
        : engine(std::move(factory))
    {
        engine.SetScene(std::move(scene));
    }
    QImage Render(int w, int h)
    {
        QImage picture(w, h, QImage::Format_ARGB32);
        picture.fill(Qt::magenta);
        engine.RenderToPicture(picture);
        return picture;
    }
    TD3DRenderEngine engine;
};

// The bounding box of the pixels that are not black.
QRect LitArea(const QImage& picture)
{
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) != 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

std::optional<QByteArray> ErrorOf(const std::function<void()>& run, QByteArray* tag = nullptr)
{
    try {
        run();
    } catch (const EWOCException& e) {
        if (tag)
            *tag = e.Error().SourceTag;
        return e.Message();
    }
    return std::nullopt;
}

TEST(D3DRenderEngineTest, TheDefaultCameraSeesTheUnitPatchCentredFromTheFront)
{
    for (const QSize size : {QSize(600, 400), QSize(900, 600)}) {
        SCOPED_TRACE(size.width());
        Engine e(Scene(Patch(1, 0)));
        e.engine.Initialize();
        const QImage picture = e.Render(size.width(), size.height());
        const QRect lit = LitArea(picture);
        EXPECT_NEAR(lit.height(), 0.483 * size.height(), 1.0);
        EXPECT_NEAR(lit.width(), 0.322 * size.width(), 1.0);
        EXPECT_NEAR(lit.center().x() + 0.5, size.width() / 2.0, 1.0);
        EXPECT_NEAR(lit.center().y() + 0.5, size.height() / 2.0, 1.0);
        // Opaque white inside, opaque black around: the picture is the render, not the old content.
        EXPECT_EQ(picture.pixel(size.width() / 2, size.height() / 2), 0xFFFFFFFFu);
        EXPECT_EQ(picture.pixel(0, 0), 0xFF000000u);
    }
}

TEST(D3DRenderEngineTest, TexturesFollowThePerspective)
{
    // A patch running from near on the left to far on the right, half red, half green: the
    // texture's middle sits where the patch's middle (x 0) is seen, at the picture's centre
    // column, not half-way across the patch on the screen.
    QTemporaryDir dir;
    QImage texture(64, 8, QImage::Format_ARGB32);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 8; ++y)
            texture.setPixel(x, y, x < 32 ? qRgb(255, 0, 0) : qRgb(0, 255, 0));
    const QString file = dir.filePath(QStringLiteral("halves.png"));
    ASSERT_TRUE(texture.save(file));
    Engine e(Scene("<object3d><texture filename='" + file.toUtf8() + "'/>"
                   "<vertex index='0' x='-1' y='1' z='-3'/><vertex index='1' x='-1' y='-1' z='-3'/>"
                   "<vertex index='2' x='1' y='1' z='3'/><vertex index='3' x='1' y='-1' z='3'/>"
                   "<rectangle vertex_index_list='0,1,2,3'/></object3d>"));
    e.engine.Initialize();
    const QImage picture = e.Render(600, 400);
    EXPECT_EQ(picture.pixel(300 - 4, 200), 0xFFFF0000u);
    EXPECT_EQ(picture.pixel(300 + 4, 200), 0xFF00FF00u);
    // The near end is clipped by nothing and lies left, larger; the far end right, smaller.
    EXPECT_EQ(picture.pixel(100, 200), 0xFFFF0000u);
    EXPECT_EQ(picture.pixel(100, 200 - 100), 0xFFFF0000u);
    EXPECT_EQ(picture.pixel(350, 200 - 100), 0xFF000000u);
}

TEST(D3DRenderEngineTest, MatricesAreTheFixedCameraAndProjection)
{
    const TMatrix4 p = MakeProjectionMatrix(3.14159274f / 4, 1.5f, 1, 100);
    EXPECT_NEAR(p.m[1][1], 2.4142135, 1e-5);
    EXPECT_NEAR(p.m[0][0], 2.4142135 / 1.5, 1e-5);
    EXPECT_NEAR(p.m[2][2], 100.0 / 99, 1e-6);
    EXPECT_NEAR(p.m[3][2], -100.0 / 99, 1e-6);
    EXPECT_FLOAT_EQ(p.m[2][3], 1);
    EXPECT_FLOAT_EQ(p.m[3][3], 0);
    EXPECT_FLOAT_EQ(MakeProjectionMatrix(0.7f, 0, 1, 100).m[1][1], 0); // no aspect: all zero
    EXPECT_FLOAT_EQ(MakeProjectionMatrix(0.7f, 1.5f, 1, 1).m[1][1], 0);

    // The last row is the negated eye, not its projection onto the axes.
    const TMatrix4 v = MakeViewMatrix(TVertex{-1, 3, 0, -5}, TVertex{-1, 0, 0, 5});
    EXPECT_FLOAT_EQ(v.m[3][0], -3);
    EXPECT_FLOAT_EQ(v.m[3][2], 5);
    EXPECT_FLOAT_EQ(v.m[3][3], 1);
    const TMatrix4 side = MakeViewMatrix(TVertex{-1, 0, 0, -5}, TVertex{-1, 5, 0, -5});
    EXPECT_NEAR(side.m[2][0], 1, 1e-6); // looking along x: z axis is x
    EXPECT_NEAR(side.m[0][2], -1, 1e-6);
}

TEST(D3DRenderEngineTest, LaterObjectsCoverEarlierOnesWhateverTheirDepth)
{
    // The red patch is nearer the camera; the green one comes later in the file.
    Engine e(Scene(Patch(1, -2, "-65536") + Patch(1, 2, "-16711936")));
    e.engine.Initialize();
    const QImage picture = e.Render(300, 200);
    EXPECT_EQ(picture.pixel(150, 100), 0xFF00FF00u);
    // The nearer red patch looks larger: its rim shows around the green one.
    EXPECT_EQ(picture.pixel(150, 100 - 36), 0xFFFF0000u);
}

TEST(D3DRenderEngineTest, MaskedTexelsLeaveHoles)
{
    QTemporaryDir dir;
    // The texture is opaque blue with a transparent left half.
    QImage texture(40, 40, QImage::Format_ARGB32);
    texture.fill(qRgba(0, 0, 255, 255));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 20; ++x)
            texture.setPixel(x, y, qRgba(0, 0, 255, 0));
    }
    const QString file = dir.filePath(QStringLiteral("holes.png"));
    ASSERT_TRUE(texture.save(file));
    const QByteArray tex = "<texture filename='" + file.toUtf8() + "'/>";
    // Behind it (earlier in the file) a red patch; alone, the black background.
    for (bool withBackground : {false, true}) {
        SCOPED_TRACE(withBackground);
        Engine e(Scene((withBackground ? Patch(1.2f, 1, "-65536") : QByteArray()) + Patch(1, 0, "-1", tex)));
        e.engine.Initialize();
        const QImage picture = e.Render(600, 400);
        EXPECT_EQ(picture.pixel(300 + 40, 200), 0xFF0000FFu);
        EXPECT_EQ(picture.pixel(300 - 40, 200), withBackground ? 0xFFFF0000u : 0xFF000000u);
    }
}

TEST(D3DRenderEngineTest, TextureStepsOnPagePictures)
{
    // A page picture 400 x 100 whose red channel counts the column / 2 and whose grey rises
    // from the left to the right.
    QImage page(400, 100, QImage::Format_ARGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 400; ++x)
            page.setPixel(x, y, qRgb(x / 2, x * 255 / 399, x * 255 / 399));

    TTextureInfo cut;
    cut.printarea_index = 0;
    cut.color = kNoTextureColor;
    cut.cut_left = 0.25f;
    cut.cut_right = 0.25f;
    const QImage middle = CreateTextureFromPicture(cut, &page);
    EXPECT_EQ(middle.size(), QSize(200, 100));
    EXPECT_EQ(qRed(middle.pixel(0, 0)), 50); // column 100
    EXPECT_EQ(qRed(middle.pixel(199, 99)), 149);

    // Pure red keeps the light and dark areas in red hues.
    TTextureInfo red;
    red.printarea_index = 0;
    red.color = 16711680;
    QImage grey(100, 10, QImage::Format_ARGB32);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 10; ++y)
            grey.setPixel(x, y, qRgb(40 + x * 2, 40 + x * 2, 40 + x * 2));
    const QImage coloured = CreateTextureFromPicture(red, &grey);
    const QColor dark = QColor::fromRgb(coloured.pixel(5, 5)), light = QColor::fromRgb(coloured.pixel(95, 5));
    for (const QColor& c : {dark, light}) {
        EXPECT_GT(c.red(), c.green());
        EXPECT_EQ(c.green(), c.blue());
        EXPECT_EQ(c.hslHue(), 0);
    }
    EXPECT_LT(dark.lightness() + 60, light.lightness());

    // Without a picture there is no texture.
    TTextureInfo missing;
    missing.filename = QStringLiteral("/nonexistent/cover.png");
    QByteArray tag;
    const auto message = ErrorOf([&] { CreateTextureFromPicture(missing, nullptr); }, &tag);
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->contains("Could not create texture /nonexistent/cover.png")) << message->constData();
    EXPECT_EQ(tag, QByteArray("G3D.GT"));
}

TEST(D3DRenderEngineTest, MaskFileMakesTheAlphaOfAFileTexture)
{
    QTemporaryDir dir;
    QImage picture(20, 20, QImage::Format_ARGB32);
    picture.fill(qRgb(200, 100, 0));
    // The mask: black on the top half (holes), white below. Its alpha companion makes the
    // overlay opaque over the holes only, so the page keeps its colours.
    QImage mask(10, 10, QImage::Format_RGB32), companion(10, 10, QImage::Format_RGB32);
    mask.fill(Qt::white);
    companion.fill(Qt::black);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) {
            mask.setPixel(x, y, qRgb(0, 0, 0));
            companion.setPixel(x, y, qRgb(255, 255, 255));
        }
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("t.png"))));
    ASSERT_TRUE(mask.save(dir.filePath(QStringLiteral("m.png"))));
    ASSERT_TRUE(companion.save(dir.filePath(QStringLiteral("ma.png"))));
    TTextureInfo info;
    info.filename = dir.filePath(QStringLiteral("t.png"));
    info.maskfile = dir.filePath(QStringLiteral("m.png"));
    info.color = kNoTextureColor;
    const QImage texture = CreateTextureFromPicture(info, nullptr);
    ASSERT_EQ(texture.size(), QSize(20, 20));
    EXPECT_EQ(qAlpha(texture.pixel(10, 2)), 0);
    EXPECT_EQ(qAlpha(texture.pixel(10, 17)), 255);
    EXPECT_EQ(texture.pixel(10, 17) & 0xFFFFFF, 0xC86400u); // the transparent overlay left it
}

TEST(D3DRenderEngineTest, PageTexturesByIndex)
{
    QTemporaryDir dir;
    QImage file(8, 8, QImage::Format_ARGB32);
    file.fill(Qt::blue);
    const QString fileName = dir.filePath(QStringLiteral("f.png"));
    ASSERT_TRUE(file.save(fileName));
    // Object 0 takes page 1; object 1 asks for page 2 of two; object 2 names a file beside its
    // page index, which must neither load nor fail the initialisation.
    Engine e(Scene(Patch(1, 0, "-1", "<texture printarea_index='1'/>") +
                   Patch(0.5f, -1, "-1", "<texture printarea_index='2'/>") +
                   Patch(0.2f, -2, "-1", "<texture printarea_index='0' filename='" + fileName.toUtf8() + "'/>")));
    ASSERT_FALSE(ErrorOf([&] { e.engine.Initialize(); }).has_value());
    T3DScene& scene = *e.engine.Scene();
    EXPECT_TRUE(scene.objects[2]->texture.isNull());
    QImage green(10, 10, QImage::Format_ARGB32), yellow(10, 10, QImage::Format_ARGB32);
    green.fill(Qt::green);
    yellow.fill(Qt::yellow);
    scene.AddPagePicture(green);
    scene.AddPagePicture(yellow);
    e.engine.UpdatePageTextures();
    EXPECT_EQ(scene.objects[0]->texture.pixel(0, 0), 0xFFFFFF00u);
    EXPECT_TRUE(scene.objects[1]->texture.isNull());
    EXPECT_EQ(scene.objects[2]->texture.pixel(0, 0), 0xFF00FF00u);
    // Planar coordinates were given on the way.
    EXPECT_FLOAT_EQ(scene.objects[0]->rectangles[0].V[3].tu, 1);

    const QImage picture = e.Render(600, 400);
    EXPECT_EQ(picture.pixel(300, 200), 0xFF00FF00u);          // the small patch in front, page 0
    EXPECT_EQ(picture.pixel(300 + 50, 200), 0xFFFFFFFFu);     // untextured: the vertex colour
    EXPECT_EQ(picture.pixel(300 + 85, 200 + 85), 0xFFFFFF00u); // page 1
}

TEST(D3DRenderEngineTest, VertexBufferHoldsSixVerticesPerRectangle)
{
    auto scene = Scene("<object3d><generate_mesh><bezier_area columns='3' rows='2'>"
                       "<control_row><control_point x='0' y='1'/><control_point x='2' y='1'/></control_row>"
                       "<control_row><control_point x='0' y='0'/><control_point x='2' y='0'/></control_row>"
                       "</bezier_area></generate_mesh></object3d>" +
                       Patch(1, 0, "305419896"));
    Engine e(std::move(scene));
    e.engine.Initialize();
    const std::vector<TRenderVertex>& buffer = e.engine.VertexBuffer();
    ASSERT_EQ(buffer.size(), 18u);
    const T3DScene& s = *e.engine.Scene();
    EXPECT_EQ(s.objects[0]->firstVertex, 0);
    EXPECT_EQ(s.objects[0]->triangleCount, 4);
    EXPECT_EQ(s.objects[1]->firstVertex, 12);
    EXPECT_EQ(s.objects[1]->triangleCount, 2);
    // The second rectangle of the mesh: V0, V1, V2, V1, V2, V3.
    const T3DRect& r = s.objects[0]->rectangles[1];
    const int order[6] = {0, 1, 2, 1, 2, 3};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const TRenderVertex& v = buffer[6 + k];
        EXPECT_FLOAT_EQ(v.x, r.V[order[k]].x);
        EXPECT_FLOAT_EQ(v.y, r.V[order[k]].y);
        EXPECT_FLOAT_EQ(v.tu, r.V[order[k]].tu);
        EXPECT_FLOAT_EQ(v.tv, r.V[order[k]].tv);
    }
    EXPECT_FLOAT_EQ(buffer[6].x, 1);
    EXPECT_FLOAT_EQ(buffer[11].tu, 1);
    EXPECT_EQ(buffer[12].color, 305419896u);
}

TEST(D3DRenderEngineTest, DeviceAndBufferErrors)
{
    struct Case {
        const char* name;
        QByteArray scene;
        T3DDeviceFactory factory;
        const char* message;
    };
    const Case cases[] = {
        {"no device", Patch(1, 0), [] { return std::unique_ptr<TSoftRenderDevice>(); }, "D3D8 init failed"},
        {"empty scene", QByteArray(), &CreateSoftRenderDevice, "Could not create vertex buffer"},
        {"objects without rectangles", "<object3d/><object3d><vertex/></object3d>", &CreateSoftRenderDevice,
         "Could not create vertex buffer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e(Scene(c.scene), c.factory);
        QByteArray tag;
        const auto message = ErrorOf([&] { e.engine.Initialize(); }, &tag);
        ASSERT_TRUE(message.has_value());
        EXPECT_TRUE(message->contains(c.message)) << message->constData();
        EXPECT_EQ(tag, QByteArray("G3D.BO"));
    }
}

TEST(D3DRenderEngineTest, DebugModeDumpsTheVertexBufferIntoTheLogFolder)
{
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    ResetTempFolder();
    const QString config = temp.filePath(QStringLiteral("Debug.cfg"));
    auto readLines = [](const QString& name) {
        QFile file(GetLogFolder() + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                              : QStringList();
    };
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        QFile out(config);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(debug ? "DebugMode=1\n" : "DebugMode=0\n");
        out.close();
        LoadDebugConfig(config);
        Engine e(Scene(Patch(1, 0)));
        e.engine.Initialize();
        const QStringList buffer = readLines(QStringLiteral("VertexBuffer.txt"));
        if (!debug) {
            EXPECT_TRUE(buffer.isEmpty());
            continue;
        }
        ASSERT_EQ(buffer.size(), 7);
        EXPECT_EQ(buffer[0], QStringLiteral("Vertexbuffer VertexSize=24 VertexCount=6 VertexBufferSiez=144 "));
        EXPECT_EQ(buffer[6], QStringLiteral("Vertex 5: X=1.000000 Y=-1.000000 Z=0.000000 TU=0.000000 TV=0.000000"));
        const QStringList rects = readLines(QStringLiteral("Rectangles.txt"));
        ASSERT_EQ(rects.size(), 5);
        EXPECT_EQ(rects[0], QStringLiteral("Rect 0"));
        EXPECT_TRUE(rects[4].startsWith(QStringLiteral("V[3]: Index=3 X=1.000000"))) << qPrintable(rects[4]);
        EXPECT_EQ(readLines(QStringLiteral("Vertices.txt")).size(), 4);
    }
    ResetDebugConfig();
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    ResetTempFolder();
}

class Render3DPresenceTest : public testing::Test {
protected:
    void TearDown() override
    {
        ResetDebugConfig();
        Init3DPresence();
    }
    QTemporaryDir m_dir;
};

TEST_F(Render3DPresenceTest, TheFlagFollowsTheDebugSwitchAndTheFactory)
{
    struct Case {
        const char* config;
        bool factoryGivesDevice;
        bool present;
    };
    const Case cases[] = {
        {"Disable3DPreview=0\n", true, true},
        {"Disable3DPreview=1\n", true, false},
        {"DebugMode=0\n", true, true},
        {"Disable3DPreview=0\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.config << c.factoryGivesDevice);
        const QString file = m_dir.filePath(QStringLiteral("Debug.cfg"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.config);
        out.close();
        LoadDebugConfig(file);
        if (c.factoryGivesDevice)
            Init3DPresence();
        else
            Init3DPresence([] { return std::unique_ptr<TSoftRenderDevice>(); });
        EXPECT_EQ(Is3DPresent(), c.present);
        EXPECT_EQ(Create3DDevice() != nullptr, c.present);
        // An engine made without a factory uses the kept one: nothing while absent.
        TD3DRenderEngine engine;
        engine.SetScene(Scene(Patch(1, 0)));
        const auto error = ErrorOf([&] { engine.Initialize(); });
        EXPECT_EQ(error.has_value(), !c.present);
    }
}

} // namespace
} // namespace woc
