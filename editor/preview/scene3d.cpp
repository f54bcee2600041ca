/*
 * Reads a 3D scene from XML into a camera, a focal point and objects made of rectangles. An object
 * either lists its vertices and rectangles or names a Bezier surface, which is sampled into a
 * grid, given texture coordinates and then scaled and moved. Rectangles hold copies of the
 * vertices, not references, so code that changes one must change the other too. Bad geometry
 * raises an exception that ends the reading of the whole scene. Page pictures are added later, for
 * the page being shown.
 */
#include "editor/preview/scene3d.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/text/string_utils.h"
#include "foundation/xml/xml_doc.h"

#include <cmath>
#include <limits>

namespace woc {
namespace {

constexpr char kObjectTag[] = "G3D.T3DO.C";
constexpr char kBezierTag[] = "T3DObject.GenerateBezierArea";
constexpr int64_t kMaxBezierVertices = 250000;

[[noreturn]] void RaiseSceneError(const char* tag, const QByteArray& detail)
{
    throw EWOCException::CreateCode(1, tag, detail);
}

bool IsElementNamed(const TXMLNode& node, const QByteArray& name, bool ignoreCase)
{
    if (!node.IsElement())
        return false;
    const QByteArray own = node.NodeName();
    return ignoreCase ? own.compare(name, Qt::CaseInsensitive) == 0 : own == name;
}

// The first child element of exactly that name.
TXMLNode FirstChildNamed(const TXMLNode& parent, const QByteArray& name)
{
    if (!parent)
        return {};
    for (TXMLNode c = parent.FirstChild(); c; c = c.NextSibling())
        if (IsElementNamed(c, name, false))
            return c;
    return {};
}

// The repeated elements: from the first of that name on, every following sibling whose name
// matches without regard to case.
QList<TXMLNode> ChildrenNamed(const TXMLNode& parent, const QByteArray& name)
{
    QList<TXMLNode> result;
    // Empty when no child has the exact name, even if differently cased ones are there.
    for (TXMLNode c = FirstChildNamed(parent, name); c; c = c.NextSibling())
        if (IsElementNamed(c, name, true))
            result.append(c);
    return result;
}

float AttrFloat(const TXMLNode& node, const char* name, double def)
{
    return float(GetAttrFloatDef(node, name, def));
}

uint32_t AttrColor(const TXMLNode& node, const char* name, int64_t def)
{
    return uint32_t(GetAttrInt64Def(node, name, def));
}

void WriteCoordinate(const TXMLNode& node, const char* name, float value)
{
    // The attribute is left out, so ReadVertex gives 0 for it when the file is read back.
    if (std::isnan(value)) {
        LogMessage("Vertex is NAN");
        return;
    }
    SetAttrFloat(node, name, value, 4);
}

} // namespace

TVertex ReadVertex(const TXMLNode& node)
{
    TVertex v;
    v.x = AttrFloat(node, "x", 0);
    v.y = AttrFloat(node, "y", 0);
    v.z = AttrFloat(node, "z", 0);
    // A vertex without an index gets -1 and can never be looked up as a rectangle's corner, since
    // FindVertexByIndex rejects negative values.
    v.index = GetAttrIntDef(node, "index", -1);
    v.tu = AttrFloat(node, "tu", 0);
    v.tv = AttrFloat(node, "tv", 0);
    v.color = AttrColor(node, "color", -1);
    return v;
}

TTextureInfo ReadTextureInfo(const TXMLNode& node)
{
    TTextureInfo t;
    t.filename = GetAttrWideStrDef(node, "filename", {});
    t.maskfile = GetAttrWideStrDef(node, "maskfile", {});
    t.cutmaskfile = GetAttrWideStrDef(node, "cutmaskfile", {});
    t.printarea_index = GetAttrIntDef(node, "printarea_index", -1);
    t.cut_left = AttrFloat(node, "cut_left", 0);
    t.cut_right = AttrFloat(node, "cut_right", 0);
    t.cut_top = AttrFloat(node, "cut_top", 0);
    t.cut_bottom = AttrFloat(node, "cut_bottom", 0);
    t.color = AttrColor(node, "color", kNoTextureColor);
    return t;
}

// ---- Mesh generators ----

TXMLNode TGenericMesh::WriteXML(const TXMLNode& parent) const
{
    TXMLNode owner = parent;
    TXMLNode node = owner.AddChild("generate_mesh");
    SetAttrFloat(node, "scale_x", scale_x, 2);
    SetAttrFloat(node, "scale_y", scale_y, 2);
    SetAttrFloat(node, "scale_z", scale_z, 2);
    SetAttrFloat(node, "move_x", move_x, 2);
    SetAttrFloat(node, "move_y", move_y, 2);
    SetAttrFloat(node, "move_z", move_z, 2);
    return node;
}

void TGenericMesh::ReadXML(const TXMLNode& node)
{
    scale_x = GetAttrFloatDef(node, "scale_x", 1);
    scale_y = GetAttrFloatDef(node, "scale_y", 1);
    scale_z = GetAttrFloatDef(node, "scale_z", 1);
    move_x = GetAttrFloatDef(node, "move_x", 0);
    move_y = GetAttrFloatDef(node, "move_y", 0);
    move_z = GetAttrFloatDef(node, "move_z", 0);
}

TXMLNode TBezierArea::WriteXML(const TXMLNode& parent) const
{
    TXMLNode node = TGenericMesh::WriteXML(parent);
    TXMLNode area = node.AddChild("bezier_area");
    SetAttrInt(area, "columns", columns, true);
    SetAttrInt(area, "rows", rows, true);
    for (const TControlRow& row : controlNet) {
        TXMLNode rowNode = area.AddChild("control_row");
        for (const TVertex& p : row) {
            TXMLNode point = rowNode.AddChild("control_point");
            WriteCoordinate(point, "x", p.x);
            WriteCoordinate(point, "y", p.y);
            WriteCoordinate(point, "z", p.z);
        }
    }
    return node;
}

// The rows of the net run along v and the points in a row along u. Missing columns or rows become
// 0, which GenerateBezierArea rejects.
void TBezierArea::ReadXML(const TXMLNode& node)
{
    TGenericMesh::ReadXML(node);
    const TXMLNode area = FirstChildNamed(node, "bezier_area");
    columns = GetAttrIntDef(area, "columns", 0);
    rows = GetAttrIntDef(area, "rows", 0);
    controlNet.clear();
    for (const TXMLNode& rowNode : ChildrenNamed(area, "control_row")) {
        TControlRow row;
        for (const TXMLNode& point : ChildrenNamed(rowNode, "control_point"))
            row.push_back(ReadVertex(point));
        controlNet.push_back(std::move(row));
    }
}

// Multiplies the factors one by one instead of dividing factorials, which grow far faster than the
// result: n = 4, k = 2 goes to 4, then 4 * 3 / 2 = 6. With k = 0 the loop is skipped and the
// result is 1.
double BinomialCoefficient(int n, int k)
{
    double result = 1;
    for (int e = 1; e <= k; ++e)
        result *= double(n + 1 - e) / e;
    return result;
}

// The weight of control point k out of n + 1. Over all k the weights add up to 1, so a curve point
// is a weighted mean of its control points. For n = 3, k = 1, t = 0.5 it is 3 * 0.25 * 0.5 =
// 0.375.
double BernsteinBasis(int n, int k, double t)
{
    // std::pow gives 0^0 = 1, as the sum needs at the ends of the parameter range.
    return BinomialCoefficient(n, k) * std::pow(1 - t, n - k) * std::pow(t, k);
}

double VertexDistance(const TVertex& a, const TVertex& b)
{
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// ---- Objects ----

T3DObject::T3DObject(const TXMLNode& node)
{
    if (const TXMLNode texture = FirstChildNamed(node, "texture"))
        textureInfo = ReadTextureInfo(texture);

    // A generate_mesh element takes over: vertex and rectangle elements beside it are not read,
    // and one without a bezier_area leaves the object without rectangles.
    if (const TXMLNode generator = FirstChildNamed(node, "generate_mesh")) {
        if (FirstChildNamed(generator, "bezier_area")) {
            auto area = std::make_unique<TBezierArea>();
            area->ReadXML(generator);
            meshGenerator = std::move(area);
            ApplyMeshGenerator();
        }
        return;
    }

    const QList<TXMLNode> vertexNodes = ChildrenNamed(node, "vertex");
    vertices.resize(vertexNodes.size());
    for (qsizetype i = 0; i < vertexNodes.size(); ++i) {
        vertices[i] = ReadVertex(vertexNodes[i]);
        if (std::fabs(vertices[i].tu) > 0.0001f || std::fabs(vertices[i].tv) > 0.0001f)
            explicitTexCoords = true;
    }

    const QList<TXMLNode> rectNodes = ChildrenNamed(node, "rectangle");
    rectangles.resize(rectNodes.size());
    // An index in range that names no vertex keeps the corner read before it.
    TVertex corner{0, 0, 0, 0, 0, 0, 0};
    for (qsizetype r = 0; r < rectNodes.size(); ++r) {
        const QByteArray list = GetAttrStrDef(rectNodes[r], "vertex_index_list", {});
        const TByteStringArray parts = SplitToStringArray(list, ",");
        if (parts.size() != 4)
            RaiseSceneError(kObjectTag, "vertex_index_list needs four indexes: " + list);
        for (int k = 0; k < 4; ++k) {
            int32_t value = -1;
            if (!TryStrToInt32(QString::fromLatin1(parts[k].trimmed()), value))
                value = -1;
            FindVertexByIndex(value, corner);
            rectangles[r].V[k] = corner;
        }
    }
}

// Looks for the index attribute, not the position, yet checks the range against the number of
// vertices. With four vertices numbered 1 to 4, value 4 raises an error, while value 0 finds
// nothing and leaves the caller's vertex untouched. The first of two equal indexes wins.
void T3DObject::FindVertexByIndex(int value, TVertex& vertex) const
{
    if (value < 0 || value > int(vertices.size()) - 1)
        RaiseSceneError(kObjectTag, "vertex index " + QByteArray::number(value) + " out of range");
    for (const TVertex& v : vertices)
        if (v.index == value) {
            vertex = v;
            return;
        }
}

// Generates first and places afterwards, so texture coordinates come from the unscaled surface.
// Rectangles and vertices are separate copies, so both are moved. A Bezier area is rebuilt on each
// call, so running this again does not scale it twice. With x = 2, scale 1.5 and move 1 the result
// is 4.
void T3DObject::ApplyMeshGenerator()
{
    if (!meshGenerator)
        return;
    if (auto* area = dynamic_cast<TBezierArea*>(meshGenerator.get()))
        GenerateBezierArea(*area);
    const TGenericMesh& m = *meshGenerator;
    auto place = [&m](TVertex& v) {
        v.x = float(v.x * m.scale_x + m.move_x);
        v.y = float(v.y * m.scale_y + m.move_y);
        v.z = float(v.z * m.scale_z + m.move_z);
    };
    for (T3DRect& rect : rectangles)
        for (TVertex& v : rect.V)
            place(v);
    for (TVertex& v : vertices)
        place(v);
}

// Samples the surface at R x C points and joins neighbours into (R - 1) x (C - 1) rectangles. A
// net without rows puts all points at 0.
void T3DObject::GenerateBezierArea(const TBezierArea& area)
{
    const int C = area.columns, R = area.rows;
    // One column or row has no parameter step and no patch.
    if (R < 2 || C < 2)
        RaiseSceneError(kBezierTag, "the Bezier area needs two rows and two columns at least");
    // Far beyond any product's surface; a file asking more would only exhaust the memory.
    if (int64_t(R) * C > kMaxBezierVertices)
        RaiseSceneError(kBezierTag, "the Bezier area has too many vertices");
    const int N = int(area.controlNet.size());
    const int M = N > 0 ? int(area.controlNet[0].size()) : 0;
    // The sums below read M points of each row, so a shorter row would be read past its end.
    for (const TControlRow& row : area.controlNet)
        if (int(row.size()) < M)
            RaiseSceneError(kBezierTag, "a control row is shorter than the first");

    vertices.assign(size_t(R) * C, TVertex{});
    int running = 0;
    for (int c = 0; c < C; ++c) {
        // Runs from 0 to 1 with both ends included: five columns give 0, 0.25, 0.5, 0.75 and 1.
        const double u = double(c) / (C - 1);
        for (int r = 0; r < R; ++r) {
            const double v = double(r) / (R - 1);
            double x = 0, y = 0, z = 0;
            for (int i = 0; i < N; ++i) {
                const double bv = BernsteinBasis(N - 1, i, v);
                const TControlRow& row = area.controlNet[i];
                const int Mi = int(row.size());
                for (int l = 0; l < M; ++l) {
                    const double w = BernsteinBasis(Mi - 1, l, u) * bv;
                    x += w * row[l].x;
                    y += w * row[l].y;
                    z += w * row[l].z;
                }
            }
            // Stored row by row but numbered column by column: with C = 3 and R = 2 the vertex at
            // r = 1, c = 0 has index 1 and lies at position 3. Code that looks up a vertex must
            // not mix the two.
            TVertex& out = vertices[size_t(r) * C + c];
            out.index = running++;
            out.x = float(x);
            out.y = float(y);
            out.z = float(z);
            out.tu = out.tv = 0;
            out.color = 0xFFFFFFFFu;
        }
    }

    rectangles.assign(size_t(C - 1) * (R - 1), T3DRect{});
    for (size_t k = 0; k < rectangles.size(); ++k) {
        // Corners 0 and 1 are the left side from top to bottom, 2 and 3 the right side. With C =
        // 3, k = 3 is row 1, column 1, so h = 4 and the corners come from positions 4, 7, 5 and 8.
        const int row = int(k) / (C - 1), column = int(k) % (C - 1);
        const size_t h = size_t(row) * C + column;
        rectangles[k].V[0] = vertices[h];
        rectangles[k].V[1] = vertices[h + C];
        rectangles[k].V[2] = vertices[h + 1];
        rectangles[k].V[3] = vertices[h + C + 1];
    }
    AssignArcLengthTexCoords(C, R);
}

// Sets the coordinate in this corner and in the matching vertex, not in neighbouring rectangles,
// which hold their own copies and are written in their turn. Each call searches all vertices, so
// the cost grows with rectangles times vertices.
void T3DObject::WriteTexCoord(T3DRect& rect, int corner, bool isU, float value)
{
    TVertex& v = rect.V[corner];
    (isU ? v.tu : v.tv) = value;
    for (TVertex& w : vertices)
        if (w.index == v.index)
            (isU ? w.tu : w.tv) = value;
}

// Spreads the texture by distance along the surface, so that it does not bunch up where samples
// lie close together. Expects the rectangles row by row, columns - 1 to a row, and does nothing
// when there are too few.
void T3DObject::AssignArcLengthTexCoords(int columns, int rows)
{
    const int cols = columns - 1, rowCount = rows - 1;
    if (cols < 1 || rowCount < 1 || rectangles.size() < size_t(cols) * rowCount)
        return;
    auto rect = [&](int i, int j) -> T3DRect& { return rectangles[size_t(i) * cols + j]; };
    // A run of zero length gives 0 along it rather than a division by zero.
    auto fraction = [](double part, double total) { return total > 0 ? float(part / total) : 0.0f; };

    // One strip of rectangles between its two edges (a row for u, a column for v): each corner
    // gets the length along its edge up to it as a fraction of the edge's whole length; the
    // strip's first corners get 0 and its last 1 (0 along an edge of no length).
    struct TEdge {
        int from;
        int to;
    };
    auto assignStrip = [&](int count, auto&& cell, bool isU, TEdge a, TEdge b) {
        auto length = [](T3DRect& r, TEdge e) { return VertexDistance(r.V[e.from], r.V[e.to]); };
        double totalA = 0, totalB = 0;
        // The totals come first, since each fraction needs its edge's whole length. Rectangles of
        // length 1 and 3 along an edge give 0, 0.25 and 1. The next strip measures the shared edge
        // from the same points, so both sides of the seam get equal values.
        for (int k = 0; k < count; ++k) {
            totalA += length(cell(k), a);
            totalB += length(cell(k), b);
        }
        double alongA = 0, alongB = 0;
        for (int k = 0; k < count; ++k) {
            T3DRect& r = cell(k);
            const double startA = alongA, startB = alongB;
            alongA += length(r, a);
            alongB += length(r, b);
            const bool last = k == count - 1;
            WriteTexCoord(r, a.from, isU, k == 0 ? 0.0f : fraction(startA, totalA));
            WriteTexCoord(r, b.from, isU, k == 0 ? 0.0f : fraction(startB, totalB));
            WriteTexCoord(r, a.to, isU, last && totalA > 0 ? 1.0f : fraction(alongA, totalA));
            WriteTexCoord(r, b.to, isU, last && totalB > 0 ? 1.0f : fraction(alongB, totalB));
        }
    };
    // u along each row, top edge (corners 0 to 2) and bottom edge (1 to 3).
    for (int i = 0; i < rowCount; ++i)
        assignStrip(cols, [&](int j) -> T3DRect& { return rect(i, j); }, true, TEdge{0, 2}, TEdge{1, 3});
    // v down each column, left edge (0 to 1) and right edge (2 to 3).
    for (int j = 0; j < cols; ++j)
        assignStrip(rowCount, [&](int i) -> T3DRect& { return rect(i, j); }, false, TEdge{0, 1}, TEdge{2, 3});
}

// Lays the picture flat over the object as seen along z: u grows with x from 0 to uExtent, v grows
// downwards from the highest y. With x from -2 to 2 and uExtent 0.5, x = 1 gives 0.75 * 0.5 =
// 0.375.
void T3DObject::AssignPlanarTexCoords(float uExtent, float vExtent)
{
    float minX = 3.4e38f, maxX = -3.4e38f, minY = 3.4e38f, maxY = -3.4e38f;
    for (const T3DRect& r : rectangles)
        for (const TVertex& v : r.V) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
    // Without rectangles the start values remain, both differences are negative and the
    // coordinates become 0.
    const float w = maxX - minX, h = maxY - minY;
    // A flat or empty extent has no usable projection on that axis.
    auto assign = [&](TVertex& v) {
        v.tu = w > 0 ? (v.x - minX) / w * uExtent : 0.0f;
        v.tv = h > 0 ? (maxY - v.y) / h * vExtent : 0.0f;
    };
    for (T3DRect& r : rectangles)
        for (TVertex& v : r.V)
            assign(v);
    for (TVertex& v : vertices)
        assign(v);
}

// ---- Scene ----

T3DScene::T3DScene(const TXMLDocument* document)
{
    camera.x = camera.y = 0;
    camera.z = -5;
    if (!document)
        return;
    TXMLNode root = document->DocumentElement();
    // Another root element is no error here: the scene stays empty, and BuildVertexBuffer raises
    // when it finds no rectangle.
    if (!root || !IsElementNamed(root, "scene3d", false) || !root.HasChildNodes())
        return;
    // A camera element replaces the default as a whole: one without z stands at 0, not at -5.
    if (const TXMLNode c = FirstChildNamed(root, "camera"))
        camera = ReadVertex(c);
    if (const TXMLNode f = FirstChildNamed(root, "focal_point"))
        focalPoint = ReadVertex(f);
    for (const TXMLNode& o : ChildrenNamed(root, "object3d"))
        objects.push_back(std::make_unique<T3DObject>(o));
}

// The position in the list is the number an object's printarea_index refers to, so the order of
// the calls matters.
void T3DScene::AddPagePicture(QImage picture)
{
    m_pagePictures.push_back(std::move(picture));
}

void T3DScene::ClearPagePictures()
{
    m_pagePictures.clear();
}

} // namespace woc
