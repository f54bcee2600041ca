// The 3D scene file: camera defaults, number forms, explicit and generated objects, index lists,
// the Bezier surface with its arc-length texture coordinates, scale and move, planar texture
// coordinates, and the guards against files that would divide by zero or read past a row.
#include "editor/preview/scene3d.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_dom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace woc {
namespace {

std::unique_ptr<TXMLDocument> Doc(const QByteArray& text)
{
    return TXMLDocument::Parse(text);
}

std::unique_ptr<T3DScene> ReadScene(const QByteArray& body)
{
    const auto doc = Doc("<scene3d>" + body + "</scene3d>");
    return std::make_unique<T3DScene>(doc.get());
}

// The source tag of the error reading raises, or none.
std::optional<QByteArray> ReadError(const QByteArray& body)
{
    try {
        ReadScene(body);
    } catch (const EWOCException& e) {
        return e.Error().SourceTag;
    }
    return std::nullopt;
}

QByteArray FourVertices(int firstIndex = 0)
{
    QByteArray s;
    const char* xy[4] = {"x='-1' y='1'", "x='-1' y='-1'", "x='1' y='1'", "x='1' y='-1'"};
    for (int i = 0; i < 4; ++i)
        s += "<vertex index='" + QByteArray::number(firstIndex + i) + "' " + xy[i] + "/>";
    return s;
}

QByteArray BezierObject(int columns, int rows, const QByteArray& net, const QByteArray& meshAttrs = {})
{
    return "<object3d><generate_mesh " + meshAttrs + "><bezier_area columns='" + QByteArray::number(columns) +
           "' rows='" + QByteArray::number(rows) + "'>" + net + "</bezier_area></generate_mesh></object3d>";
}

// Two control rows (y 1 and 0) bent into an arc towards the viewer along x.
const QByteArray kArcNet = "<control_row><control_point x='0' y='1'/><control_point x='1' y='1' z='1'/>"
                           "<control_point x='2' y='1'/></control_row>"
                           "<control_row><control_point x='0' y='0'/><control_point x='1' y='0' z='1'/>"
                           "<control_point x='2' y='0'/></control_row>";

TEST(Scene3DTest, CameraFocalPointAndEmptyScenes)
{
    struct Case {
        const char* text;
        float cx, cy, cz;
        size_t objects;
    };
    const Case cases[] = {
        {"<scene3d><object3d/></scene3d>", 0, 0, -5, 1},
        {"<scene3d><camera/><object3d/></scene3d>", 0, 0, 0, 1}, // present without attributes
        {"<scene3d><camera x='1,5' y='2.5' z='-3'/></scene3d>", 1.5f, 2.5f, -3, 0},
        {"<scene3d/>", 0, 0, -5, 0},
        {"<scene><camera x='4'/><object3d/></scene>", 0, 0, -5, 0}, // not a scene file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto doc = Doc(c.text);
        const T3DScene scene(doc.get());
        EXPECT_FLOAT_EQ(scene.camera.x, c.cx);
        EXPECT_FLOAT_EQ(scene.camera.y, c.cy);
        EXPECT_FLOAT_EQ(scene.camera.z, c.cz);
        EXPECT_EQ(scene.objects.size(), c.objects);
        EXPECT_FLOAT_EQ(scene.focalPoint.z, 0);
    }
    const T3DScene none(nullptr);
    EXPECT_TRUE(none.objects.empty());
    EXPECT_FLOAT_EQ(none.camera.z, -5);

    const auto scene = ReadScene("<focal_point x='1' y='2' z='3'/>");
    EXPECT_FLOAT_EQ(scene->focalPoint.x, 1);
    EXPECT_FLOAT_EQ(scene->focalPoint.z, 3);
}

TEST(Scene3DTest, VerticesTextureAndRectangles)
{
    const auto scene = ReadScene(
        "<object3d><texture filename='a.jpg' printarea_index='1' cut_left='0,25' color='255'/>"
        "<vertex index='0' x='0,25' y='-1.5' z='2' color='-16777216'/><vertex index='1' x='0.25'/>"
        "<vertex index='2'/><vertex index='3'/><rectangle vertex_index_list='3,2, 1,0'/></object3d>"
        "<object3d/>");
    ASSERT_EQ(scene->objects.size(), 2u);
    const T3DObject& o = *scene->objects[0];
    EXPECT_EQ(o.textureInfo.filename, QStringLiteral("a.jpg"));
    EXPECT_EQ(o.textureInfo.printarea_index, 1);
    EXPECT_FLOAT_EQ(o.textureInfo.cut_left, 0.25f);
    EXPECT_EQ(o.textureInfo.color, 255u);
    ASSERT_EQ(o.vertices.size(), 4u);
    // A comma and a point as decimal separator give the same coordinate.
    EXPECT_FLOAT_EQ(o.vertices[0].x, o.vertices[1].x);
    EXPECT_EQ(o.vertices[0].color, 0xFF000000u);
    EXPECT_EQ(o.vertices[1].color, 0xFFFFFFFFu);
    ASSERT_EQ(o.rectangles.size(), 1u);
    EXPECT_EQ(o.rectangles[0].V[0].index, 3);
    EXPECT_EQ(o.rectangles[0].V[3].index, 0);
    EXPECT_FLOAT_EQ(o.rectangles[0].V[3].y, -1.5f);

    // An object without a texture element has no picture file and no page index.
    const T3DObject& bare = *scene->objects[1];
    EXPECT_TRUE(bare.textureInfo.filename.isEmpty());
    EXPECT_EQ(bare.textureInfo.printarea_index, -1);
    EXPECT_EQ(bare.textureInfo.color, 0u);
    // A texture element's colour defaults to no recolouring.
    EXPECT_EQ(ReadScene("<object3d><texture/></object3d>")->objects[0]->textureInfo.color, kNoTextureColor);
}

TEST(Scene3DTest, IndexListsOutsideTheRulesRaise)
{
    struct Case {
        QByteArray list;
        int firstIndex;
        bool fails;
    };
    const Case cases[] = {
        {"0,1,2", 0, true},        // three values
        {"0,1,2,3,0", 0, true},    // five values
        {"0,1,2,9", 0, true},      // beyond the four vertices
        {"0,1,x,3", 0, true},      // not a number
        {"-1,0,1,2", 0, true},     // below 0
        {"10,11,12,13", 10, true}, // such vertices exist, but 10 is out of range for four
        {"0,1,2,3", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        const auto tag = ReadError("<object3d>" + FourVertices(c.firstIndex) + "<rectangle vertex_index_list='" +
                                   c.list + "'/></object3d>");
        if (c.fails)
            EXPECT_EQ(tag.value_or("none"), QByteArray("G3D.T3DO.C"));
        else
            EXPECT_FALSE(tag.has_value());
    }
}

TEST(Scene3DTest, AnIndexInRangeMatchingNoVertexKeepsThePreviousCorner)
{
    // Vertex indexes 0, 1, 2 and 7: the value 3 is in range but names no vertex.
    const auto scene = ReadScene("<object3d><vertex index='0' x='1'/><vertex index='1' x='2'/>"
                                 "<vertex index='2' x='3'/><vertex index='7' x='4'/>"
                                 "<rectangle vertex_index_list='3,1,3,2'/><rectangle vertex_index_list='0,3,3,3'/>"
                                 "</object3d>");
    const T3DObject& o = *scene->objects[0];
    ASSERT_EQ(o.rectangles.size(), 2u);
    // The very first corner has nothing before it: all zeros.
    EXPECT_EQ(o.rectangles[0].V[0].index, 0);
    EXPECT_FLOAT_EQ(o.rectangles[0].V[0].x, 0);
    EXPECT_FLOAT_EQ(o.rectangles[0].V[2].x, 2); // copied from V1
    EXPECT_FLOAT_EQ(o.rectangles[0].V[3].x, 3);
    // The previous corner carries over into the next rectangle's reading too.
    EXPECT_FLOAT_EQ(o.rectangles[1].V[1].x, 1);
    EXPECT_FLOAT_EQ(o.rectangles[1].V[3].x, 1);
}

TEST(Scene3DTest, TwoByTwoBezierOverridesVertices)
{
    const auto scene = ReadScene(
        "<object3d>" + FourVertices() + "<rectangle vertex_index_list='0,1,2,3'/>"
        "<generate_mesh><bezier_area columns='2' rows='2'>"
        "<control_row><control_point x='-1' y='1'/><control_point x='1' y='1'/></control_row>"
        "<control_row><control_point x='-1' y='-1'/><control_point x='1' y='-1'/></control_row>"
        "</bezier_area></generate_mesh></object3d>");
    const T3DObject& o = *scene->objects[0];
    ASSERT_EQ(o.vertices.size(), 4u);
    ASSERT_EQ(o.rectangles.size(), 1u);
    EXPECT_FALSE(o.NeedsPlanarTexCoords());
    const T3DRect& r = o.rectangles[0];
    struct Corner {
        float x, y, tu, tv;
    };
    // V0 top left, V1 bottom left, V2 top right, V3 bottom right.
    const Corner expected[4] = {{-1, 1, 0, 0}, {-1, -1, 0, 1}, {1, 1, 1, 0}, {1, -1, 1, 1}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(r.V[k].x, expected[k].x);
        EXPECT_FLOAT_EQ(r.V[k].y, expected[k].y);
        EXPECT_FLOAT_EQ(r.V[k].tu, expected[k].tu);
        EXPECT_FLOAT_EQ(r.V[k].tv, expected[k].tv);
        EXPECT_EQ(r.V[k].color, 0xFFFFFFFFu);
    }
    // Generated column by column, stored row by row: the top right vertex is number 2.
    EXPECT_EQ(o.vertices[1].index, 2);
    EXPECT_EQ(o.vertices[2].index, 1);
    EXPECT_FLOAT_EQ(o.vertices[1].tu, 1);
}

TEST(Scene3DTest, ArcTextureCoordinatesFollowTheDistanceAlongTheArc)
{
    const auto scene = ReadScene(BezierObject(9, 2, kArcNet));
    const T3DObject& o = *scene->objects[0];
    ASSERT_EQ(o.rectangles.size(), 8u);
    // Lengths along the top row of generated vertices, measured independently.
    std::vector<double> along{0};
    for (int c = 1; c < 9; ++c)
        along.push_back(along.back() + VertexDistance(o.vertices[c - 1], o.vertices[c]));
    bool differsFromColumnFraction = false;
    for (int c = 0; c < 9; ++c) {
        SCOPED_TRACE(c);
        EXPECT_NEAR(o.vertices[c].tu, along[c] / along.back(), 1e-5);
        if (std::fabs(o.vertices[c].tu - c / 8.0) > 0.01)
            differsFromColumnFraction = true;
    }
    EXPECT_TRUE(differsFromColumnFraction);
    EXPECT_FLOAT_EQ(o.rectangles[7].V[2].tu, 1);
    EXPECT_FLOAT_EQ(o.rectangles[0].V[1].tv, 1);
}

TEST(Scene3DTest, ScaleAndMoveLeaveTextureCoordinatesOfTheNet)
{
    const auto plain = ReadScene(BezierObject(5, 2, kArcNet));
    const auto moved = ReadScene(BezierObject(5, 2, kArcNet, "scale_x='2' move_x='1' scale_z='3' move_z='0,5'"));
    const T3DObject& a = *plain->objects[0];
    const T3DObject& b = *moved->objects[0];
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (size_t i = 0; i < a.vertices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(b.vertices[i].x, a.vertices[i].x * 2 + 1);
        EXPECT_FLOAT_EQ(b.vertices[i].z, a.vertices[i].z * 3 + 0.5f);
        EXPECT_FLOAT_EQ(b.vertices[i].tu, a.vertices[i].tu);
        EXPECT_FLOAT_EQ(b.vertices[i].tv, a.vertices[i].tv);
    }
    // The middle column of the net lies at x 1 (the arc's top): 3 after scale and move.
    EXPECT_FLOAT_EQ(b.vertices[2].x, 3);
    EXPECT_FLOAT_EQ(b.rectangles[1].V[2].x, 3);
}

TEST(Scene3DTest, BezierGuards)
{
    const QByteArray shortRow = "<control_row><control_point/><control_point x='1'/></control_row>"
                                "<control_row><control_point/></control_row>";
    struct Case {
        int columns, rows;
        QByteArray net;
        bool fails;
    };
    const Case cases[] = {
        {0, 2, kArcNet, true},
        {2, 0, kArcNet, true},
        {1, 2, kArcNet, true}, // one column: no parameter step
        {2, 1, kArcNet, true},
        {2, 2, shortRow, true}, // a row shorter than the first
        {1000, 1000, kArcNet, true}, // more vertices than any product needs
        {2, 2, kArcNet, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
        const auto tag = ReadError(BezierObject(c.columns, c.rows, c.net));
        if (c.fails)
            EXPECT_EQ(tag.value_or("none"), QByteArray("T3DObject.GenerateBezierArea"));
        else
            EXPECT_FALSE(tag.has_value());
    }
    // A generate_mesh without a Bezier area leaves the object without geometry.
    const auto bare = ReadScene("<object3d><generate_mesh/>" + FourVertices() + "</object3d>");
    EXPECT_TRUE(bare->objects[0]->vertices.empty());

    // A net collapsed into one point has no length: 0, not a division by zero.
    const auto point = ReadScene(BezierObject(3, 3, "<control_row><control_point x='1'/></control_row>"));
    for (const T3DRect& r : point->objects[0]->rectangles)
        for (const TVertex& v : r.V) {
            EXPECT_FLOAT_EQ(v.tu, 0);
            EXPECT_FLOAT_EQ(v.tv, 0);
        }
}

TEST(Scene3DTest, PlanarAgainstGivenTextureCoordinates)
{
    const auto zero = ReadScene("<object3d>" + FourVertices() + "<rectangle vertex_index_list='0,1,2,3'/></object3d>");
    T3DObject& planar = *zero->objects[0];
    EXPECT_TRUE(planar.NeedsPlanarTexCoords());
    planar.AssignPlanarTexCoords(1, 1);
    // The top edge at the highest y: (-1, 1) is the picture's top left, (1, -1) its bottom right.
    EXPECT_FLOAT_EQ(planar.rectangles[0].V[0].tu, 0);
    EXPECT_FLOAT_EQ(planar.rectangles[0].V[0].tv, 0);
    EXPECT_FLOAT_EQ(planar.rectangles[0].V[3].tu, 1);
    EXPECT_FLOAT_EQ(planar.rectangles[0].V[3].tv, 1);
    EXPECT_FLOAT_EQ(planar.vertices[1].tv, 1);

    // One vertex with a texture coordinate keeps all the given ones.
    const auto given = ReadScene("<object3d><vertex index='0' tu='0.5'/><vertex index='1'/><vertex index='2'/>"
                                 "<vertex index='3'/></object3d>");
    EXPECT_FALSE(given->objects[0]->NeedsPlanarTexCoords());

    // A patch without width (all x equal) gets 0 across and still its heights down.
    const auto flat = ReadScene("<object3d><vertex index='0' y='1'/><vertex index='1' y='-1'/>"
                                "<vertex index='2' y='0'/><vertex index='3'/>"
                                "<rectangle vertex_index_list='0,1,2,3'/></object3d>");
    T3DObject& line = *flat->objects[0];
    line.AssignPlanarTexCoords(1, 1);
    EXPECT_FLOAT_EQ(line.rectangles[0].V[0].tu, 0);
    EXPECT_FLOAT_EQ(line.rectangles[0].V[1].tv, 1);
    EXPECT_FLOAT_EQ(line.rectangles[0].V[2].tv, 0.5f);
    EXPECT_FALSE(std::isnan(line.rectangles[0].V[3].tu));
}

TEST(Scene3DTest, BezierAreaWritesWhatItReads)
{
    TBezierArea area;
    area.scale_x = 1.5;
    area.move_y = -2.25;
    area.columns = 4;
    area.rows = 0; // not written
    area.controlNet = {{TVertex{-1, 0.5f, 1.25f, -3}, TVertex{-1, std::nanf(""), 2, 0}}};
    const auto doc = Doc("<object3d/>");
    const TXMLNode node = area.WriteXML(doc->DocumentElement());
    const TXMLNode bezier = node.FindChild("bezier_area");
    EXPECT_FALSE(bezier.HasAttribute("rows"));
    TBezierArea back;
    back.ReadXML(node);
    EXPECT_DOUBLE_EQ(back.scale_x, 1.5);
    EXPECT_DOUBLE_EQ(back.move_y, -2.25);
    EXPECT_EQ(back.columns, 4);
    ASSERT_EQ(back.controlNet.size(), 1u);
    ASSERT_EQ(back.controlNet[0].size(), 2u);
    EXPECT_FLOAT_EQ(back.controlNet[0][0].z, -3);
    // A coordinate that is not a number is left out and reads back as the default.
    EXPECT_FLOAT_EQ(back.controlNet[0][1].x, 0);
    EXPECT_FLOAT_EQ(back.controlNet[0][1].y, 2);
}

} // namespace
} // namespace woc
