/*
 * Turns lists of coloured, textured triangles into pixels of an in-memory image on the CPU. A
 * target must be created before drawing, since clearing and drawing do nothing without one. Each
 * draw multiplies its vertices by view times projection, cuts every triangle at the near plane,
 * fans what is left into triangles and fills these pixel by pixel through edge functions. Matrices
 * and test switches are device state read at draw time, so they are set before the draw they
 * should affect. The colour image and the depth buffer share one size and are cleared together.
 */
#include "editor/preview/soft_render_device.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace woc {

TMatrix4 TMatrix4::Identity()
{
    TMatrix4 r;
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1;
    return r;
}

// With row vectors the left matrix acts first: p * (A * B) equals (p * A) * B.
TMatrix4 TMatrix4::operator*(const TMatrix4& other) const
{
    TMatrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += m[i][k] * other.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

// A vertex in clip space with its attributes; clipping interpolates all of them linearly.
struct TSoftRenderDevice::ClipVertex {
    float cx, cy, cz, cw;
    float u, v;
    float r, g, b, a; // 0..255
};

namespace {

// Beyond this many pixels a target is refused (a 16k square picture).
constexpr int64_t kMaxTargetPixels = int64_t(16384) * 16384;

// The remainder of a negative number is negative or zero in C++, so it is shifted up: -1 with size
// 4 gives 3, the last texel.
inline int Wrap(int i, int size)
{
    i %= size;
    return i < 0 ? i + size : i;
}

// Bilinear texel at (u, v) with wrap addressing; texel centres at half steps.
inline void SampleBilinear(const uint32_t* bits, int stride, int w, int h, float u, float v, float out[4])
{
    // Half a texel is taken off because centres lie at half steps. With w = 4, u = 0.5 gives fx =
    // 1.5, an even mix of texels 1 and 2; u = 0 gives -0.5, an even mix of texels 3 and 0 across
    // the wrap.
    float fx = u * w - 0.5f, fy = v * h - 0.5f;
    if (!std::isfinite(fx))
        fx = 0;
    if (!std::isfinite(fy))
        fy = 0;
    const float flx = std::floor(fx), fly = std::floor(fy);
    const float ax = fx - flx, ay = fy - fly;
    // Coordinates far outside the texture stay exact enough after the wrap of the integer part.
    const int x0 = Wrap(int(std::fmod(flx, float(w))), w), y0 = Wrap(int(std::fmod(fly, float(h))), h);
    const int x1 = x0 + 1 == w ? 0 : x0 + 1, y1 = y0 + 1 == h ? 0 : y0 + 1;
    const uint32_t p00 = bits[y0 * stride + x0], p10 = bits[y0 * stride + x1];
    const uint32_t p01 = bits[y1 * stride + x0], p11 = bits[y1 * stride + x1];
    const float w00 = (1 - ax) * (1 - ay), w10 = ax * (1 - ay), w01 = (1 - ax) * ay, w11 = ax * ay;
    for (int ch = 0; ch < 4; ++ch) {
        // The shifts run 24, 16, 8, 0, so out[0] is alpha; the caller relies on this order.
        const int shift = 24 - 8 * ch; // a, r, g, b
        out[ch] = w00 * float((p00 >> shift) & 0xFF) + w10 * float((p10 >> shift) & 0xFF) +
                  w01 * float((p01 >> shift) & 0xFF) + w11 * float((p11 >> shift) & 0xFF);
    }
}

inline uint32_t ToByte(float value)
{
    const int v = int(value + 0.5f);
    return uint32_t(std::clamp(v, 0, 255));
}

} // namespace

void TSoftRenderDevice::SetAlphaTest(bool enabled, int reference)
{
    m_alphaTest = enabled;
    m_alphaRef = reference;
}

bool TSoftRenderDevice::CreateRenderTarget(int width, int height)
{
    // The product is formed in 64 bits, as two large int sizes would overflow before the
    // comparison. A size refused here leaves the former target and its depth buffer untouched.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxTargetPixels)
        return false;
    if (m_target.width() != width || m_target.height() != height) {
        m_target = QImage(width, height, QImage::Format_ARGB32);
        if (m_target.isNull())
            return false;
        // One float per pixel without row padding, indexed y * width + x, whereas the image rows
        // are stepped by their own stride.
        m_depth.assign(size_t(width) * height, 1.0f);
    }
    Clear(0xFF000000u);
    return true;
}

void TSoftRenderDevice::Clear(uint32_t argb)
{
    if (m_target.isNull())
        return;
    // The alpha bits are forced on, so the target stays opaque whatever colour is passed.
    m_target.fill(argb | 0xFF000000u);
    std::fill(m_depth.begin(), m_depth.end(), 1.0f);
}

void TSoftRenderDevice::DrawTriangleList(const std::vector<TRenderVertex>& vertices, int first, int count,
                                         const QImage* texture)
{
    if (m_target.isNull() || first < 0 || count <= 0)
        return;
    const TMatrix4 transform = m_view * m_projection;
    // The range is cut to the vertices present, and the loop takes whole triangles only: 10
    // vertices with first = 3 and count = 5 draw the two triangles at 3 and 6.
    const size_t end = std::min(vertices.size(), size_t(first) + size_t(count) * 3);
    // Declared outside the branch because the texture pointer may refer to it until the last
    // triangle is drawn.
    QImage converted;
    if (texture && !texture->isNull() && texture->format() != QImage::Format_ARGB32) {
        converted = texture->convertToFormat(QImage::Format_ARGB32);
        texture = &converted;
    }
    if (texture && texture->isNull())
        texture = nullptr;
    for (size_t i = size_t(first); i + 3 <= end; i += 3) {
        ClipVertex tri[3];
        for (int k = 0; k < 3; ++k) {
            const TRenderVertex& v = vertices[i + k];
            const float p[4] = {v.x, v.y, v.z, 1};
            float c[4];
            for (int j = 0; j < 4; ++j)
                c[j] = p[0] * transform.m[0][j] + p[1] * transform.m[1][j] + p[2] * transform.m[2][j] +
                       p[3] * transform.m[3][j];
            tri[k] = {c[0], c[1], c[2], c[3], v.tu, v.tv,
                      float((v.color >> 16) & 0xFF), float((v.color >> 8) & 0xFF), float(v.color & 0xFF),
                      float(v.color >> 24)};
        }
        DrawClipped(tri, 3, texture);
    }
}

void TSoftRenderDevice::DrawClipped(const ClipVertex* polygon, int count, const QImage* texture)
{
    // Clipping at the near plane (z >= 0 in clip space) keeps w positive for the divide.
    ClipVertex out[4];
    // Cutting a triangle at one plane leaves 0, 3 or 4 corners: with one corner behind, two stay
    // and two crossings are added. Hence the array of four.
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const ClipVertex& p = polygon[i];
        const ClipVertex& q = polygon[(i + 1) % count];
        const bool pIn = p.cz >= 0, qIn = q.cz >= 0;
        if (pIn)
            out[n++] = p;
        if (pIn != qIn) {
            // The two depths lie on different sides, so the divisor cannot be zero. From cz = 1 to
            // cz = -3 the crossing is at t = 0.25.
            const float t = p.cz / (p.cz - q.cz);
            auto lerp = [t](float a, float b) { return a + (b - a) * t; };
            out[n++] = {lerp(p.cx, q.cx), lerp(p.cy, q.cy), 0.0f, lerp(p.cw, q.cw), lerp(p.u, q.u),
                        lerp(p.v, q.v), lerp(p.r, q.r), lerp(p.g, q.g), lerp(p.b, q.b), lerp(p.a, q.a)};
        }
    }
    for (int i = 1; i + 1 < n; ++i)
        Rasterise(out[0], out[i], out[i + 1], texture);
}

void TSoftRenderDevice::Rasterise(const ClipVertex& va, const ClipVertex& vb, const ClipVertex& vc,
                                  const QImage* texture)
{
    const int width = m_target.width(), height = m_target.height();
    struct Screen {
        float x, y, z, iw, u, v, r, g, b, a;
    };
    auto project = [&](const ClipVertex& c) {
        // Attributes are multiplied by 1/w because only these products, and 1/w itself, vary
        // linearly across the screen. Screen y runs downwards: on a target 100 high, a projected y
        // of 0.5 lands at 25.
        const float iw = 1.0f / c.cw;
        return Screen{(c.cx * iw * 0.5f + 0.5f) * width, (0.5f - c.cy * iw * 0.5f) * height, c.cz * iw, iw,
                      c.u * iw, c.v * iw, c.r * iw, c.g * iw, c.b * iw, c.a * iw};
    };
    Screen s0 = project(va), s1 = project(vb), s2 = project(vc);
    if (!(s0.iw > 0 && s1.iw > 0 && s2.iw > 0))
        return;
    float area = (s1.x - s0.x) * (s2.y - s0.y) - (s1.y - s0.y) * (s2.x - s0.x);
    // Twice the triangle's area. The negated comparison also turns away a NaN, which an ordinary
    // "too small" test would let through.
    if (!(std::fabs(area) > 1e-12f))
        return;
    if (area < 0) { // both windings are drawn
        // After the swap the area is positive, so "inside" means that all three edge values are
        // non-negative, whichever way the corners ran.
        std::swap(s1, s2);
        area = -area;
    }
    const float minX = std::min({s0.x, s1.x, s2.x}), maxX = std::max({s0.x, s1.x, s2.x});
    const float minY = std::min({s0.y, s1.y, s2.y}), maxY = std::max({s0.y, s1.y, s2.y});
    if (!(std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) && std::isfinite(maxY)))
        return;
    // Clamped as floats first: coordinates far off the target do not fit an int.
    auto toPixel = [](float value, int limit) { return int(std::clamp(value, -1.0f, float(limit))); };
    // The limits -1 and width let a box beside the target come out empty: entirely to the right of
    // a target 100 wide, x0 is 100 and x1 is 99.
    const int x0 = std::max(0, toPixel(std::floor(minX), width));
    const int x1 = std::min(width - 1, toPixel(std::ceil(maxX), width));
    const int y0 = std::max(0, toPixel(std::floor(minY), height));
    const int y1 = std::min(height - 1, toPixel(std::ceil(maxY), height));
    if (x0 > x1 || y0 > y1)
        return;

    // Edge functions: e0 weighs s0 (edge s1-s2), e1 weighs s1 (edge s2-s0), e2 weighs s2.
    const float inv = 1.0f / area;
    auto edgeAt = [](const Screen& a, const Screen& b, float px, float py) {
        return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    };
    // The change of each edge value for one pixel to the right, which lets the inner loop add
    // instead of evaluating the edges again.
    const float e0dx = -(s2.y - s1.y), e1dx = -(s0.y - s2.y), e2dx = -(s1.y - s0.y);

    const bool uniformColour = va.r == vb.r && vb.r == vc.r && va.g == vb.g && vb.g == vc.g && va.b == vb.b &&
                               vb.b == vc.b && va.a == vb.a && vb.a == vc.a;
    const float cr = va.r, cg = va.g, cb = va.b, ca = va.a;

    const uint32_t* texBits = nullptr;
    int texStride = 0, texW = 0, texH = 0;
    if (texture) {
        texBits = reinterpret_cast<const uint32_t*>(texture->constBits());
        texStride = int(texture->bytesPerLine() / 4);
        texW = texture->width();
        texH = texture->height();
    }
    const int targetStride = int(m_target.bytesPerLine() / 4);
    // Non-const access detaches the image, so a QImage copied earlier from the render target keeps
    // its old picture.
    uint32_t* targetBits = reinterpret_cast<uint32_t*>(m_target.bits());

    for (int y = y0; y <= y1; ++y) {
        const float py = y + 0.5f, px = x0 + 0.5f;
        // Evaluated afresh at the first pixel centre of each row, so rounding from the additions
        // does not carry over to the next row. For corners (0,0), (10,0), (0,10) the centre (0.5,
        // 0.5) gives 90, 5 and 5, which sum to the area of 100.
        float e0 = edgeAt(s1, s2, px, py), e1 = edgeAt(s2, s0, px, py), e2 = edgeAt(s0, s1, px, py);
        uint32_t* row = targetBits + size_t(y) * targetStride;
        float* depthRow = m_depth.data() + size_t(y) * width;
        for (int x = x0; x <= x1; ++x, e0 += e0dx, e1 += e1dx, e2 += e2dx) {
            if (e0 < 0 || e1 < 0 || e2 < 0)
                continue;
            const float b0 = e0 * inv, b1 = e1 * inv, b2 = e2 * inv;
            const float z = b0 * s0.z + b1 * s1.z + b2 * s2.z;
            // Equal depth passes, so of two coplanar triangles the later one shows.
            if (m_depthTest && z > depthRow[x])
                continue;
            // Undoes the division by w. Halfway on screen between w = 1, u = 0 and w = 3, u = 1, w
            // is 1.5 and u is 0.25, not 0.5.
            const float w = 1.0f / (b0 * s0.iw + b1 * s1.iw + b2 * s2.iw);
            float r = cr, g = cg, b = cb, a = ca;
            if (!uniformColour) {
                r = (b0 * s0.r + b1 * s1.r + b2 * s2.r) * w;
                g = (b0 * s0.g + b1 * s1.g + b2 * s2.g) * w;
                b = (b0 * s0.b + b1 * s1.b + b2 * s2.b) * w;
                a = (b0 * s0.a + b1 * s1.a + b2 * s2.a) * w;
            }
            if (texBits) {
                const float u = (b0 * s0.u + b1 * s1.u + b2 * s2.u) * w;
                const float v = (b0 * s0.v + b1 * s1.v + b2 * s2.v) * w;
                float t[4];
                SampleBilinear(texBits, texStride, texW, texH, u, v, t);
                constexpr float k = 1.0f / 255.0f;
                a = t[0] * a * k;
                r = t[1] * r * k;
                g = t[2] * g * k;
                b = t[3] * b * k;
            }
            // Tested before anything is written, so a rejected pixel leaves no depth and does not
            // hide what is drawn behind it later. Alpha serves this test only; nothing is blended.
            if (m_alphaTest && ToByte(a) < uint32_t(m_alphaRef))
                continue;
            row[x] = 0xFF000000u | (ToByte(r) << 16) | (ToByte(g) << 8) | ToByte(b);
            if (m_depthTest)
                depthRow[x] = z;
        }
    }
}

} // namespace woc
