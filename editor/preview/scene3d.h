#pragma once
// The 3D scene of a product: camera, focal point and textured objects read from a "scene3d" XML
// file. Objects are given patch by patch or generated from a Bezier control net whose texture
// coordinates follow the arc length, so a page picture is not stretched where the surface bends.
// Reading errors raise EWOCException code 1 ("G3D.T3DO.C", "T3DObject.GenerateBezierArea").

#include "foundation/xml/xml_dom.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

// A corner point; also the camera and focal point. 28 bytes as the scene format describes it.
struct TVertex {
    int32_t index = -1;
    float x = 0;
    float y = 0;
    float z = 0;
    float tu = 0;
    float tv = 0;
    uint32_t color = 0xFFFFFFFFu; // ARGB; -1 in the file is opaque white
};
static_assert(sizeof(TVertex) == 28);

using TVertexArray = std::vector<TVertex>;
using TControlRow = std::vector<TVertex>;
using TControlRowArray = std::vector<TControlRow>;

// A four-cornered patch holding copies of its corners: V0-V1 one side, V2-V3 the opposite side.
struct T3DRect {
    TVertex V[4];
};
using T3DRectArray = std::vector<T3DRect>;

inline constexpr uint32_t kNoTextureColor = 16777216; // 0x1000000: no recolouring

struct TTextureInfo {
    QString filename;
    float cut_left = 0;
    float cut_right = 0;
    float cut_top = 0;
    float cut_bottom = 0;
    QString maskfile;
    QString cutmaskfile;
    uint32_t color = 0;
    int32_t printarea_index = -1;
};

// Scale and move applied to a generated surface.
class TGenericMesh {
public:
    virtual ~TGenericMesh() = default;
    // Adds a "generate_mesh" child to `parent` with the six values at two decimals.
    virtual TXMLNode WriteXML(const TXMLNode& parent) const;
    // Reads the six values from the "generate_mesh" node.
    virtual void ReadXML(const TXMLNode& node);

    double scale_x = 1, scale_y = 1, scale_z = 1;
    double move_x = 0, move_y = 0, move_z = 0;
};

class TBezierArea : public TGenericMesh {
public:
    TXMLNode WriteXML(const TXMLNode& parent) const override;
    void ReadXML(const TXMLNode& node) override;

    int32_t columns = 0;
    int32_t rows = 0;
    TControlRowArray controlNet;
};

// C(n, k) as the product of (n + 1 - e) / e for e = 1..k; 1 for k <= 0.
double BinomialCoefficient(int n, int k);
// C(n, k) (1 - t)^(n - k) t^k, with 0^0 = 1.
double BernsteinBasis(int n, int k, double t);
double VertexDistance(const TVertex& a, const TVertex& b);

class T3DObject {
public:
    // An object without geometry and without picture (for tests and generators).
    T3DObject() = default;
    // Reads one "object3d" element.
    explicit T3DObject(const TXMLNode& node);

    // The first vertex whose index equals `value` into `vertex` (unchanged when none matches);
    // a value outside 0..count-1 raises "G3D.T3DO.C".
    void FindVertexByIndex(int value, TVertex& vertex) const;
    void ApplyMeshGenerator();
    void GenerateBezierArea(const TBezierArea& area);
    void AssignArcLengthTexCoords(int columns, int rows);
    // Projects the picture along z onto the bounding box of the corners; an axis of zero extent
    // gets 0 on that axis.
    void AssignPlanarTexCoords(float uExtent, float vExtent);
    // Neither generated nor given texture coordinates: the texture step assigns planar ones.
    bool NeedsPlanarTexCoords() const { return !meshGenerator && !explicitTexCoords; }

    TTextureInfo textureInfo;
    TVertexArray vertices;
    T3DRectArray rectangles;
    int32_t firstVertex = 0;   // in the vertex buffer
    int32_t triangleCount = 0; // in the vertex buffer
    QImage texture;            // ARGB32; null for none
    std::unique_ptr<TGenericMesh> meshGenerator;
    bool explicitTexCoords = false;

private:
    void WriteTexCoord(T3DRect& rect, int corner, bool isU, float value);
};

using T3DObjectList = std::vector<std::unique_ptr<T3DObject>>;

class T3DScene {
public:
    T3DScene() = default;
    // A nil document, one without elements, without "scene3d" or with an empty one: an empty
    // scene. Reading errors raise and discard the scene.
    explicit T3DScene(const TXMLDocument* document);

    void AddPagePicture(QImage picture);
    void ClearPagePictures();
    const std::vector<QImage>& PagePictures() const { return m_pagePictures; }

    TVertex focalPoint;
    TVertex camera;
    T3DObjectList objects;

private:
    std::vector<QImage> m_pagePictures;
};

// The texture description of a "texture" element.
TTextureInfo ReadTextureInfo(const TXMLNode& node);
// A vertex record with the defaults for missing attributes.
TVertex ReadVertex(const TXMLNode& node);

} // namespace woc
