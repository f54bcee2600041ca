/*
 * Prepares textures and one shared vertex list for a scene of textured rectangles and draws them
 * through a 3D device into a QImage. Initialize sets up the device, its states, the camera and the
 * textures that come from files; UpdatePageTextures adds those made from page pictures;
 * RenderToPicture draws and copies the result out. Both preparing steps end in BuildVertexBuffer,
 * which stores in each object where its triangles lie in the shared list, and DrawScene relies on
 * these positions. Failures to get a device, a texture, any vertices or a render target are thrown
 * as EWOCException.
 */
#include "editor/preview/d3d_render_engine.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/small_helpers.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/files/pixel_effects.h"
#include "model/elements/mask_tiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <exception>

namespace woc {
namespace {

[[noreturn]] void Raise3DError(const QByteArray& message)
{
    LogMessage(message);
    throw EWOCException::CreateCode(1, "G3D.BO", message);
}

bool IsExistingFile(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    const QFileInfo info(fileName);
    // A folder with this name does not count as a file.
    return info.exists() && info.isFile();
}

QImage LoadPicture(const QString& fileName)
{
    try {
        TImageUtilsGDIPlus utils;
        return utils.LoadGPBitmapFromFile(fileName, GPPixelFormat32bppARGB).Image.convertToFormat(
            QImage::Format_ARGB32);
    } catch (const std::exception& e) {
        // A failed load becomes a null picture, so each caller decides: CreateTextureFromPicture
        // throws for a missing base picture, while ApplyTextureMask just leaves the mask out.
        LogMessage(QByteArray("3D texture not loaded: ") + e.what());
        return {};
    }
}

void ResizeTo(QImage& picture, const QSize& size)
{
    TWOCError error;
    TImageUtilsGDIPlus::ReplaceBitmapByResizedVersion(picture, size.width(), size.height(), true, false, error);
}

void ApplyTextureOverlay(QImage& picture, const QString& maskFile)
{
    if (!IsExistingFile(maskFile))
        return;
    QImage overlay = CreateAlphaTransparentBitmap(maskFile, false);
    if (overlay.isNull())
        return;
    // Brought to the picture's size first, so that drawing at 0, 0 lines the two up.
    ResizeTo(overlay, picture.size());
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&picture);
    painter.drawImage(0, 0, overlay);
}

void ApplyTextureMask(QImage& picture, const QString& maskFile)
{
    if (!IsExistingFile(maskFile))
        return;
    QImage mask = LoadPicture(maskFile);
    if (mask.isNull())
        return;
    ResizeTo(mask, picture.size());
    TImageUtilsGDIPlus::CombineMaskWithBitmap(picture, mask, false);
}

void ApplyTextureCut(QImage& picture, const TTextureInfo& info)
{
    // The cuts are fractions of the picture's size; values this close to 0 count as no cut.
    if (std::fabs(info.cut_left) <= 0.0001f && std::fabs(info.cut_right) <= 0.0001f &&
        std::fabs(info.cut_top) <= 0.0001f && std::fabs(info.cut_bottom) <= 0.0001f)
        return;
    const float w = float(picture.width()), h = float(picture.height());
    // A picture 1000 wide with cut_left 0.1 and cut_right 0.2 gives x = 100 and cw = 700.
    const int x = RoundToInt(w * info.cut_left), y = RoundToInt(h * info.cut_top);
    const int cw = RoundToInt(w * (1 - info.cut_left - info.cut_right));
    const int ch = RoundToInt(h * (1 - info.cut_top - info.cut_bottom));
    // A cut that leaves nothing, or reaches outside, keeps the picture as it was.
    if (x < 0 || y < 0 || cw <= 0 || ch <= 0 || x + cw > picture.width() || y + ch > picture.height())
        return;
    TWOCError error;
    // The crop works on a second QImage, so a failed one leaves the picture untouched.
    QImage cut = picture;
    TImageUtilsGDIPlus::ReplaceBitmapByCroppedVersion(cut, x, y, cw, ch, error);
    if (!HasWOCError(error) && !cut.isNull())
        picture = cut;
}

void ApplyTextureColor(QImage& picture, uint32_t color)
{
    if (color == kNoTextureColor)
        return;
    uint8_t hue = 0, saturation = 0, lightness = 0;
    // The colour holds red in bits 16 to 23, green in 8 to 15 and blue in the lowest 8. Lightness
    // is not passed on, so a light and a dark shade with equal hue and saturation tint alike.
    TImageUtils::RGBToHSLBytes(uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), hue, saturation,
                               lightness);
    ColorizeGPBitmap(picture, hue, saturation);
}

void AssignTextureCoordinates(T3DObject& object)
{
    if (object.NeedsPlanarTexCoords())
        object.AssignPlanarTexCoords(1.0f, 1.0f);
}

} // namespace

// ---- Matrices ----

TMatrix4 MakeViewMatrix(const TVertex& eye, const TVertex& target)
{
    struct V3 {
        float x, y, z;
    };
    auto normalise = [](V3 v) {
        const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // A vector of length 0 is returned as it is, which avoids a division by zero.
        return l > 0 ? V3{v.x / l, v.y / l, v.z / l} : v;
    };
    auto cross = [](V3 a, V3 b) { return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
    const V3 up{0, 1, 0};
    // The z axis points from the eye to the target, and the other two are built from it and the up
    // direction. An eye at (0, 0, -5) looking at the origin gives x = (1, 0, 0) and y = (0, 1, 0).
    // The target must not lie straight above or below the eye, because up and z are then parallel
    // and their cross product is zero.
    const V3 z = normalise({target.x - eye.x, target.y - eye.y, target.z - eye.z});
    const V3 x = normalise(cross(up, z));
    const V3 y = cross(z, x);
    TMatrix4 m;
    m.m[0][0] = x.x, m.m[0][1] = x.y, m.m[0][2] = x.z;
    m.m[1][0] = y.x, m.m[1][1] = y.y, m.m[1][2] = y.z;
    m.m[2][0] = z.x, m.m[2][1] = z.y, m.m[2][2] = z.z;
    m.m[3][0] = -eye.x, m.m[3][1] = -eye.y, m.m[3][2] = -eye.z, m.m[3][3] = 1;
    return m;
}

TMatrix4 MakeProjectionMatrix(float fov, float aspect, float nearPlane, float farPlane)
{
    TMatrix4 m;
    const float s = std::sin(fov / 2);
    // These values are divisors below; when one is close to 0 the matrix is returned as
    // constructed.
    if (std::fabs(s) <= 0.0001f || std::fabs(farPlane - nearPlane) <= 0.0001f || std::fabs(aspect) <= 0.0001f)
        return m;
    const float cot = std::cos(fov / 2) / s;
    // Maps depth to 0 at the near plane and 1 at the far one. For planes 1 and 100, q is about
    // 1.0101: depth 1 gives (1.0101 - 1.0101) / 1 = 0, and depth 100 gives (101.01 - 1.0101) / 100
    // = 1. The 1 in m[2][3] supplies the depth to divide by.
    const float q = farPlane / (farPlane - nearPlane);
    m.m[0][0] = cot / aspect;
    m.m[1][1] = cot;
    m.m[2][2] = q;
    m.m[2][3] = 1;
    m.m[3][2] = -q * nearPlane;
    return m;
}

// ---- Textures ----

QImage CreateTextureFromPicture(const TTextureInfo& info, const QImage* givenPicture)
{
    const QString fileName = ExpandPathMacros(info.filename);
    const QString maskFile = ExpandPathMacros(info.maskfile);
    QImage picture;
    if (info.printarea_index == -1) {
        if (IsExistingFile(fileName))
            picture = LoadPicture(fileName);
        if (!picture.isNull()) {
            // Overlay and mask come before the cut, so the mask file covers the whole uncut
            // picture and is cut along with it.
            ApplyTextureOverlay(picture, maskFile);
            ApplyTextureMask(picture, maskFile);
            ApplyTextureCut(picture, info);
        }
    } else if (givenPicture && !givenPicture->isNull()) {
        picture = givenPicture->convertToFormat(QImage::Format_ARGB32);
        // Here the cut comes first, so the mask is stretched over what remains. For a page 1000
        // wide with 0.1 cut on the left and right, that is 800 pixels.
        ApplyTextureCut(picture, info);
        ApplyTextureOverlay(picture, maskFile);
        ApplyTextureMask(picture, maskFile);
    }
    if (!picture.isNull()) {
        ApplyTextureColor(picture, info.color);
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    }
    // Reached when the file is missing or unreadable, or when no page picture was given. Only a
    // file texture has a name to show.
    if (picture.isNull()) {
        const QString shown = info.printarea_index == -1 ? fileName : QString();
        const QString detail = QStringLiteral("Could not create texture %1").arg(shown);
        throw EWOCException::CreateCode(1, "G3D.GT", detail.toUtf8());
    }
    return picture;
}

void CreateFileTextures(T3DScene& scene)
{
    for (auto& object : scene.objects) {
        if (object->textureInfo.printarea_index >= 0)
            continue;
        // An object whose file is missing keeps the texture it has, while a file that exists but
        // cannot be loaded makes the next call throw.
        if (!IsExistingFile(ExpandPathMacros(object->textureInfo.filename)))
            continue;
        object->texture = CreateTextureFromPicture(object->textureInfo, nullptr);
        AssignTextureCoordinates(*object);
    }
}

void CreatePageTextures(T3DScene& scene)
{
    const std::vector<QImage>& pages = scene.PagePictures();
    for (auto& object : scene.objects) {
        const int index = object->textureInfo.printarea_index;
        // An object whose page has no picture yet is skipped and keeps its present texture.
        if (index < 0 || size_t(index) >= pages.size())
            continue;
        // A deep copy, so the texture shares no pixels with the scene's page picture.
        const QImage copy = pages[size_t(index)].copy();
        object->texture = CreateTextureFromPicture(object->textureInfo, &copy);
        // BuildVertexBuffer copies the texture coordinates, so they must be assigned before it
        // runs.
        AssignTextureCoordinates(*object);
    }
}

// ---- Engine ----

TD3DRenderEngine::TD3DRenderEngine(T3DDeviceFactory factory) : m_factory(std::move(factory))
{
    if (!m_factory)
        m_factory = &Create3DDevice;
}

TD3DRenderEngine::~TD3DRenderEngine() = default;

void TD3DRenderEngine::SetScene(std::unique_ptr<T3DScene> scene)
{
    // The vertex list and the camera matrices still belong to the previous scene until Initialize
    // runs again.
    m_scene = std::move(scene);
}

void TD3DRenderEngine::Initialize()
{
    // The device comes first, because SetRenderStates does nothing without one and SetCamera then
    // only stores its matrices.
    InitDevice();
    SetRenderStates();
    SetCamera();
    if (!m_scene)
        m_scene = std::make_unique<T3DScene>();
    m_scene->ClearPagePictures();
    CreateFileTextures(*m_scene);
    // Throws when the scene has no rectangles, so an engine without a scene cannot be initialized.
    BuildVertexBuffer();
}

void TD3DRenderEngine::UpdatePageTextures()
{
    if (!m_scene)
        m_scene = std::make_unique<T3DScene>();
    CreatePageTextures(*m_scene);
    BuildVertexBuffer();
}

void TD3DRenderEngine::InitDevice()
{
    // An existing device is kept, so Initialize can be called again for a new scene.
    if (m_device)
        return;
    m_device = m_factory ? m_factory() : nullptr;
    if (!m_device)
        Raise3DError("D3D8 init failed");
}

void TD3DRenderEngine::SetRenderStates()
{
    if (!m_device)
        return;
    // No lighting and no culling: the device has neither. Alpha 0 and 1 leave holes.
    m_device->SetAlphaTest(true, 2);
    // Without a depth test later objects paint over earlier ones, so the order of the scene's
    // objects decides what is in front.
    m_device->SetDepthTest(false);
}

void TD3DRenderEngine::SetCamera()
{
    const T3DScene empty;
    const T3DScene& scene = m_scene ? *m_scene : empty;
    m_view = MakeViewMatrix(scene.camera, scene.focalPoint);
    // A field of view of 45 degrees; only depths from 1 to 100 in front of the camera are visible.
    m_projection = MakeProjectionMatrix(3.14159274f / 4, AspectRatio, 1, 100);
    if (m_device) {
        m_device->SetViewMatrix(m_view);
        m_device->SetProjectionMatrix(m_projection);
    }
}

void TD3DRenderEngine::BuildVertexBuffer()
{
    std::vector<TRenderVertex> buffer;
    if (m_scene) {
        for (auto& object : m_scene->objects) {
            // Objects follow each other in the list: after one with 6 rectangles, which takes 36
            // vertices and 12 triangles, the next starts at 36.
            object->firstVertex = int32_t(buffer.size());
            // Each rectangle becomes the triangles 0, 1, 2 and 1, 2, 3, which share the edge from
            // corner 1 to corner 2. That edge has to be a diagonal, so the corners may not be
            // stored in order around the outline.
            for (const T3DRect& rect : object->rectangles)
                for (int corner : {0, 1, 2, 1, 2, 3}) {
                    const TVertex& v = rect.V[corner];
                    buffer.push_back({v.x, v.y, v.z, v.color, v.tu, v.tv});
                }
            object->triangleCount = int32_t(2 * object->rectangles.size());
        }
    }
    m_vertexBuffer = std::move(buffer);
    // Dumped before the check for an empty list, so the debug files are written in that case too.
    if (IsDebugMode())
        DumpVertexBuffer();
    if (m_vertexBuffer.empty())
        Raise3DError("Could not create vertex buffer");
}

void TD3DRenderEngine::DumpVertexBuffer() const
{
    // The log folder is the program's own; a shared temporary folder would invite a planted link.
    const QDir folder(GetLogFolder());
    folder.mkpath(QStringLiteral("."));
    auto write = [&folder](const QString& name, const QStringList& lines) {
        QFile file(folder.filePath(name));
        // A file that cannot be opened is skipped, so a failed dump does not stop the rendering.
        // Each dump replaces the one before.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            file.write((lines.join(u'\n') + u'\n').toUtf8());
    };
    QStringList lines;
    lines << QString::asprintf("Vertexbuffer VertexSize=%d VertexCount=%d VertexBufferSiez=%d ",
                               int(sizeof(TRenderVertex)), int(m_vertexBuffer.size()),
                               int(sizeof(TRenderVertex) * m_vertexBuffer.size()));
    for (size_t i = 0; i < m_vertexBuffer.size(); ++i) {
        const TRenderVertex& v = m_vertexBuffer[i];
        lines << QString::asprintf("Vertex %d: X=%f Y=%f Z=%f TU=%f TV=%f", int(i), v.x, v.y, v.z, v.tu, v.tv);
    }
    write(QStringLiteral("VertexBuffer.txt"), lines);
    if (!m_scene || m_scene->objects.empty())
        return;
    // The rectangle and vertex files describe only the last object; the vertex buffer file covers
    // the whole scene.
    const T3DObject& last = *m_scene->objects.back();
    lines.clear();
    for (size_t r = 0; r < last.rectangles.size(); ++r) {
        lines << QString::asprintf("Rect %d", int(r));
        for (int k = 0; k < 4; ++k) {
            const TVertex& v = last.rectangles[r].V[k];
            lines << QString::asprintf("V[%d]: Index=%d X=%f Y=%f Z=%f TU=%f TV=%f", k, v.index, v.x, v.y, v.z,
                                       v.tu, v.tv);
        }
    }
    write(QStringLiteral("Rectangles.txt"), lines);
    lines.clear();
    for (size_t i = 0; i < last.vertices.size(); ++i) {
        const TVertex& v = last.vertices[i];
        lines << QString::asprintf("Vertex ListIndex=%d VertextIndex=%d X=%f Y=%f Z=%f TU=%f TV=%f", int(i),
                                   v.index, v.x, v.y, v.z, v.tu, v.tv);
    }
    write(QStringLiteral("Vertices.txt"), lines);
}

void TD3DRenderEngine::DrawScene()
{
    if (!m_device || !m_scene)
        return;
    // An object without a texture is still drawn, with a null texture pointer.
    for (const auto& object : m_scene->objects)
        m_device->DrawTriangleList(m_vertexBuffer, object->firstVertex, object->triangleCount,
                                   object->texture.isNull() ? nullptr : &object->texture);
}

void TD3DRenderEngine::RenderToPicture(QImage& bitmap)
{
    // This creates a device if there is none, but sets no states, matrices or vertices; those come
    // from Initialize, which has to run first.
    InitDevice();
    // The bitmap's own size sets the size of the rendering, so the caller must pass one with the
    // wanted dimensions.
    if (!m_device->CreateRenderTarget(bitmap.width(), bitmap.height()))
        Raise3DError("Could not create render target");
    m_device->Clear(0xFF000000u);
    DrawScene();
    const QImage& target = m_device->RenderTarget();
    // The rows are copied as 4 bytes per pixel, so the bitmap needs a 32-bit format.
    if (bitmap.format() != QImage::Format_ARGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Row by row, because the two images may pad their lines differently.
    for (int y = 0; y < target.height(); ++y)
        std::memcpy(bitmap.scanLine(y), target.constScanLine(y), size_t(target.width()) * 4);
}

} // namespace woc
