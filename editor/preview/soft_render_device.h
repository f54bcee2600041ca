#pragma once
// The 3D preview's drawing device: a small rasteriser of our own into a QImage, so the preview
// needs no GPU driver and runs under the offscreen platform. It draws triangle lists of
// textured, coloured vertices: transformed by a view and a projection matrix (row vectors),
// clipped at the near plane, perspective-correct, bilinear sampling with wrap addressing, the
// texel modulated by the vertex colour, an alpha test and an optional depth test. No culling.

#include <QImage>

#include <cstdint>
#include <vector>

namespace woc {

// One vertex as the vertex buffer holds it (24 bytes): position, ARGB colour, texture coordinates.
struct TRenderVertex {
    float x = 0;
    float y = 0;
    float z = 0;
    uint32_t color = 0xFFFFFFFFu;
    float tu = 0;
    float tv = 0;
};
static_assert(sizeof(TRenderVertex) == 24);

// A 4 x 4 matrix for row vectors: p' = p * M, m[row][column].
struct TMatrix4 {
    float m[4][4] = {};
    static TMatrix4 Identity();
    TMatrix4 operator*(const TMatrix4& other) const;
};

class TSoftRenderDevice {
public:
    TSoftRenderDevice() = default;
    virtual ~TSoftRenderDevice() = default;

    void SetViewMatrix(const TMatrix4& view) { m_view = view; }
    void SetProjectionMatrix(const TMatrix4& projection) { m_projection = projection; }
    // Texels whose modulated alpha is below the reference are not drawn.
    void SetAlphaTest(bool enabled, int reference);
    // With the depth test off, later triangles cover earlier ones whatever their depth.
    void SetDepthTest(bool enabled) { m_depthTest = enabled; }

    // Makes the target width x height (opaque black) and its depth buffer; false for a size the
    // device cannot hold.
    bool CreateRenderTarget(int width, int height);
    const QImage& RenderTarget() const { return m_target; }
    // The whole target in the opaque colour, the depth buffer to the far plane.
    void Clear(uint32_t argb);
    // `count` triangles from vertices[first]; the texture (ARGB32) may be null: the vertex
    // colours alone then show.
    void DrawTriangleList(const std::vector<TRenderVertex>& vertices, int first, int count, const QImage* texture);

private:
    struct ClipVertex;
    void DrawClipped(const ClipVertex* polygon, int count, const QImage* texture);
    void Rasterise(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, const QImage* texture);

    TMatrix4 m_view = TMatrix4::Identity();
    TMatrix4 m_projection = TMatrix4::Identity();
    bool m_alphaTest = false;
    int m_alphaRef = 0;
    bool m_depthTest = false;
    QImage m_target;
    std::vector<float> m_depth;
};

} // namespace woc
