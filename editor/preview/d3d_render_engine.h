#pragma once
// The 3D render engine of the product preview: turns a T3DScene into a picture. It prepares one
// texture per object (a picture file or a rendered page of the product, cut, overlaid, masked and
// recoloured), packs all patches into one vertex buffer (six vertices per patch), sets the fixed
// camera and projection and renders off-screen on opaque black. Drawing order is the scene
// file's order: the depth test stays off, so a later object covers an earlier one.
//
// Device and buffer failures are logged and raised as EWOCException code 1, source "G3D.BO";
// texture failures as "Could not create texture %s", source "G3D.GT".

#include "editor/preview/render3d_presence.h"
#include "editor/preview/scene3d.h"
#include "editor/preview/soft_render_device.h"

#include <QImage>

#include <memory>
#include <vector>

namespace woc {

// The camera's view matrix as the scene files are tuned to it: the rotation rows are the axes
// and the last row is the negated eye (a true look-at only for eyes looking along z).
TMatrix4 MakeViewMatrix(const TVertex& eye, const TVertex& target);
// Left-handed perspective; all zero when sin(fov / 2), far - near or the aspect is about zero.
TMatrix4 MakeProjectionMatrix(float fov, float aspect, float nearPlane, float farPlane);

// The texture picture of an object: loaded from its file (printarea_index -1) or the given page
// picture, then overlay, mask and cut (file) or cut, overlay and mask (page), then the colour.
// Raises "Could not create texture %s" when no picture results.
QImage CreateTextureFromPicture(const TTextureInfo& info, const QImage* givenPicture);

// Textures from the objects' files. An object that takes a page picture keeps to it: a file
// named beside its printarea_index is not loaded (it would fail the whole initialisation).
void CreateFileTextures(T3DScene& scene);
// Textures from the scene's page pictures; an index beyond them leaves the object as it is.
void CreatePageTextures(T3DScene& scene);

class TD3DRenderEngine {
public:
    // The device comes from the factory (Create3DDevice when none is given).
    explicit TD3DRenderEngine(T3DDeviceFactory factory = {});
    ~TD3DRenderEngine();
    TD3DRenderEngine(const TD3DRenderEngine&) = delete;
    TD3DRenderEngine& operator=(const TD3DRenderEngine&) = delete;

    // The engine owns the scene from here on.
    void SetScene(std::unique_ptr<T3DScene> scene);
    T3DScene* Scene() const { return m_scene.get(); }

    // Device, render states, camera, file textures and the vertex buffer, in this order.
    void Initialize();
    // Page textures from the scene's page pictures, then the vertex buffer.
    void UpdatePageTextures();
    // Renders the scene at the bitmap's size into it (ARGB32, opaque).
    void RenderToPicture(QImage& bitmap);
    // Draws all objects into the device's current target.
    void DrawScene();

    void InitDevice();
    void SetRenderStates();
    void SetCamera();
    // Six vertices per rectangle (V0, V1, V2, V1, V2, V3); a scene without any rectangle raises
    // "Could not create vertex buffer". In debug mode the buffer is dumped to the log folder.
    void BuildVertexBuffer();

    const std::vector<TRenderVertex>& VertexBuffer() const { return m_vertexBuffer; }
    const TMatrix4& ViewMatrix() const { return m_view; }
    const TMatrix4& ProjectionMatrix() const { return m_projection; }

    float AspectRatio = 1.5f;

private:
    void DumpVertexBuffer() const;

    T3DDeviceFactory m_factory;
    std::unique_ptr<TSoftRenderDevice> m_device;
    std::vector<TRenderVertex> m_vertexBuffer;
    std::unique_ptr<T3DScene> m_scene;
    TMatrix4 m_view = TMatrix4::Identity();
    TMatrix4 m_projection = TMatrix4::Identity();
};

} // namespace woc
