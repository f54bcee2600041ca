/*
 * Checks positions, lists, a bounded stack, name-sorted lists and small text helpers, each test
 * building its own objects. Where a container owns its items, the test fills it with Tracked
 * objects that share one int counter, so the counter tells at each step how many items still live.
 * That counter is declared before the container and outside its block, because the item
 * destructors write to it when the block ends.
 */
#include "foundation/xml/value_types.h"
#include "foundation/xml/xml_doc.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

// Counts live instances, so that the tests see what a list frees.
struct Tracked {
    // The counter is borrowed and must outlive the object, since the destructor writes through it.
    // A copied Tracked would not pass through this constructor but would still count down, so the
    // tests hand on only pointers.
    explicit Tracked(int id, int* alive) : Id(id), Alive(alive) { ++*Alive; }
    ~Tracked() { --*Alive; }
    int Id;
    int* Alive;
};

TEST(ValueTypesTest, PositionData)
{
    // The sizes come first, then the centre. Left is 50 - 40 / 2 = 30 and top is 30 - 20 / 2 = 20,
    // so swapped fields would show at once.
    const TPositionData p{40, 20, 50, 30};
    EXPECT_DOUBLE_EQ(GetPositionLeft(p), 30);
    EXPECT_DOUBLE_EQ(GetPositionTop(p), 20);
    const auto copy = CopyPositionData(p);
    EXPECT_DOUBLE_EQ(copy->HSize, 40);
    EXPECT_DOUBLE_EQ(copy->VCenter, 30);
}

TEST(ValueTypesTest, RelativePositionDataThroughXml)
{
    TRelativePositionData data;
    data.HSizeRatio = 0.5;
    // Ratios are stored with two decimals: 0.3333 becomes 0.33 and 1.006 becomes 1.01. What is
    // read back is the rounded value, not this one.
    data.VSizeRatio = 0.3333;
    data.HCenterRatio = 0;
    data.VCenterRatio = 1.006;
    auto doc = TXMLDocument::Parse("<photo/>");
    // The data is added as a child element of the node passed in, which is why the test picks it
    // up with LastChild.
    data.SaveToXML(doc->DocumentElement());
    const TXMLNode node = doc->DocumentElement().LastChild();
    ASSERT_EQ(node.NodeName(), "relative_position_data");
    EXPECT_EQ(node.GetAttribute("hsize_ratio"), QStringLiteral("0.5"));
    EXPECT_EQ(node.GetAttribute("vsize_ratio"), QStringLiteral("0.33"));
    EXPECT_FALSE(node.HasAttribute("hcenter_ratio")); // zero is skipped
    EXPECT_EQ(node.GetAttribute("vcenter_ratio"), QStringLiteral("1.01"));

    const auto back = TRelativePositionData::CreateFromXML(node);
    EXPECT_DOUBLE_EQ(back->HSizeRatio, 0.5);
    EXPECT_DOUBLE_EQ(back->VSizeRatio, 0.33);
    // A missing attribute reads as 0, so leaving zero out on saving loses nothing.
    EXPECT_DOUBLE_EQ(back->HCenterRatio, 0);
    EXPECT_DOUBLE_EQ(back->VCenterRatio, 1.01);
    const auto clone = back->Clone();
    TRelativePositionData assigned;
    assigned.Assign(*clone);
    EXPECT_DOUBLE_EQ(assigned.VSizeRatio, 0.33);
}

TEST(ValueTypesTest, IntegerList)
{
    TIntegerList list;
    list.AddValue(7);
    list.AddValue(-2);
    // An index outside the list gives -1 instead of an error. As -1 can also be a stored value, a
    // caller who needs to tell the two apart has to compare with Count().
    const std::pair<qsizetype, int32_t> cases[] = {{0, 7}, {1, -2}, {-1, -1}, {2, -1}};
    for (const auto& [index, value] : cases)
        EXPECT_EQ(list.GetValue(index), value);
    // Deleting at an index that does not exist is ignored. Deleting index 0 then moves -2 down to
    // the front.
    list.DeleteValue(5);
    list.DeleteValue(0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetValue(0), -2);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(ValueTypesTest, LimitedStackDropsAndFreesTheOldest)
{
    int alive = 0;
    {
        TLimitedStack<Tracked> stack(2);
        // With a limit of 2 the third push drops item 1, which leaves 2 and 3. Item(0) is the
        // oldest one kept and PeekItem the newest.
        for (int i = 1; i <= 3; ++i)
            stack.PushItem(std::make_unique<Tracked>(i, &alive));
        EXPECT_EQ(alive, 2);
        EXPECT_TRUE(stack.Dropped());
        EXPECT_EQ(stack.Item(0)->Id, 2);
        EXPECT_EQ(stack.PeekItem()->Id, 3);

        // Lowering the limit takes effect at once and also drops from the old end, so item 2 is
        // freed and 3 stays on top.
        stack.SetLimit(1);
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(stack.PeekItem()->Id, 3);

        // PopItem passes ownership to the caller: the item lives until top is reset. On an empty
        // stack both PopItem and PeekItem give null.
        std::unique_ptr<Tracked> top = stack.PopItem();
        EXPECT_EQ(top->Id, 3);
        EXPECT_EQ(stack.PopItem(), nullptr);
        EXPECT_EQ(stack.PeekItem(), nullptr);
        top.reset();
        EXPECT_EQ(alive, 0);

        // The limit is raised again so that two items remain in the stack when the block ends; the
        // destructor has to free both.
        stack.SetLimit(10);
        stack.PushItem(std::make_unique<Tracked>(4, &alive));
        stack.PushItem(std::make_unique<Tracked>(5, &alive));
    }
    EXPECT_EQ(alive, 0); // destruction clears

    TLimitedStack<int> defaults;
    EXPECT_EQ(defaults.Limit(), 10);
    EXPECT_FALSE(defaults.Dropped());
}

TEST(ValueTypesTest, MultiPartListIndexesThroughTheParts)
{
    std::vector<std::unique_ptr<int>> a, b;
    a.push_back(std::make_unique<int>(10));
    a.push_back(std::make_unique<int>(11));
    for (int v : {20, 21, 22})
        b.push_back(std::make_unique<int>(v));
    // The list keeps pointers to the vectors and counts through them in the order added. Index 2
    // lies past the two items of a, so it is b[0] = 20, and index 4 is b[2] = 22.
    TMultiPartList<int> list(&a);
    list.AddPart(&b);
    EXPECT_EQ(list.GetTotalCount(), 5);
    const std::pair<qsizetype, int> cases[] = {{0, 10}, {1, 11}, {2, 20}, {4, 22}};
    for (const auto& [index, value] : cases)
        EXPECT_EQ(*list.GetItem(index), value);
    // Valid indexes run from 0 to 4, so 5 is the first one past the end.
    for (qsizetype bad : {qsizetype(5), qsizetype(-1)}) {
        try {
            list.GetItem(bad);
            FAIL() << "no error";
        } catch (const EListError& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid Index " + std::to_string(bad));
        }
    }
}

TEST(ValueTypesTest, ClassListAndObjList)
{
    TClassList<int> classes;
    // Names are sorted and compared without regard to case. By plain character codes XTCI would
    // come before wipe; here it comes last, at index 2.
    classes.Add("wipe", 6);
    classes.Add("XTCI", 5);
    classes.Add("10", 10);
    EXPECT_EQ(classes.GetObjectByName("Wipe"), 6);
    EXPECT_EQ(classes.GetObjectByName("xtci"), 5);
    EXPECT_THROW(classes.Add("WIPE", 7), EListError);
    EXPECT_EQ(classes.Name(0), "10");
    EXPECT_EQ(classes.Name(2), "XTCI");
    try {
        // An unknown name is an error and not a null result; the name looked for travels in the
        // message.
        classes.GetObjectByName("dise");
        FAIL() << "no error";
    } catch (const EAppException& e) {
        EXPECT_EQ(e.ErrorCode, 1);
        EXPECT_EQ(e.Category, 2);
        EXPECT_EQ(e.Message, QStringLiteral("dise"));
    }

    int alive = 0;
    // Lives outside the list's block and is passed as a plain pointer, so the list must not free
    // it. Items passed as unique_ptr belong to the list.
    Tracked kept(1, &alive);
    {
        TObjList<Tracked> objects;
        objects.AddNamedObject("9", &kept);
        objects.AddNamedObject("10", std::make_unique<Tracked>(2, &alive));
        objects.AddNamedObject("9", std::make_unique<Tracked>(3, &alive)); // ignored and freed
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(objects.Count(), 2);
        EXPECT_EQ(objects.Name(0), "10"); // text order
        EXPECT_EQ(objects.FindByName("9")->Id, 1);
        EXPECT_EQ(objects.FindByName("11"), nullptr);
    }
    EXPECT_EQ(alive, 1); // the owned one is freed, the other stays its owner's
}

TEST(ValueTypesTest, OwningStringListAndOrientationFiles)
{
    int alive = 0;
    {
        TObjectsOwningStringList<Tracked> list;
        list.AddObject(QStringLiteral("Bitmap"), std::make_unique<Tracked>(1, &alive));
        list.AddObject(QStringLiteral("Editor"), std::make_unique<Tracked>(2, &alive));
        list.Add(QStringLiteral("Empty"));
        EXPECT_EQ(list.IndexOf(QStringLiteral("editor")), 1);
        // Deleting a line frees its object and moves the rest up: Editor is now at 0 and Empty,
        // which has no object, at 1.
        list.Delete(0);
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(list.Objects(0)->Id, 2);
        EXPECT_EQ(list.Objects(1), nullptr);
        EXPECT_THROW(list.Delete(5), EListError);
    }
    EXPECT_EQ(alive, 0);

    TOrientationFileList files;
    auto item = std::make_unique<TPropertyItemDataWrapper>();
    item->FileName = QStringLiteral("IMG_1.JPG");
    item->FilePath = QStringLiteral("/photos/IMG_1.JPG");
    item->Orientation = 6;
    files.Add(std::move(item));
    // The search compares the file name without its folder and without regard to case, so a path
    // in another folder still matches.
    EXPECT_EQ(files.IndexOfFile(QStringLiteral("/elsewhere/img_1.jpg")), 0);
    EXPECT_FALSE(files.ContainsFile(QStringLiteral("/photos/IMG_2.JPG")));
    TOrientationFileList copy;
    copy.AppendCopies(files);
    // The list is appended to itself, so one item must become exactly two. A loop that ran up to
    // the growing count would not end.
    copy.AppendCopies(copy);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Item(1)->Orientation, 6);
    EXPECT_NE(copy.Item(0), files.Item(0));
}

TEST(ValueTypesTest, HelpersTable)
{
    EXPECT_EQ(ColorToHexStr(0x000000FF), "0000FF"); // pure red
    // The digits follow the number as it stands, with red in the lowest byte: FF8000 here means
    // blue 255, green 128, red 0.
    EXPECT_EQ(ColorToHexStr(0x00FF8000), "FF8000");
    EXPECT_EQ(ColorToHexStr(0), "000000");
    EXPECT_EQ(ColorToHexStr(0xFF00000F).size(), 6); // a system colour resolves to six digits

    // The stored numbers for 1 and 2 are swapped against the values in memory, and an unknown
    // stored number becomes 2. On the way out an unknown value becomes -1.
    const std::pair<int32_t, int32_t> fromXml[] = {{0, 0}, {2, 1}, {1, 2}, {7, 2}, {-1, 2}};
    for (const auto& [stored, value] : fromXml)
        EXPECT_EQ(ScaleOriginFromXML(stored), value);
    const std::pair<int32_t, int32_t> toXml[] = {{0, 0}, {1, 2}, {2, 1}, {3, -1}};
    for (const auto& [value, stored] : toXml)
        EXPECT_EQ(ScaleOriginToXML(value), stored);

    EXPECT_TRUE(IsSameText(QByteArray("Abc"), QByteArray("aBC")));
    EXPECT_FALSE(IsSameText(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_FALSE(GetParamStr(0).isEmpty());
    EXPECT_TRUE(GetParamStr(1000).isEmpty());
    // Both numbers are exact in float, so widening them to double changes nothing and they can be
    // compared directly.
    const TDoublePoint p = MakeDoublePoint(1.5f, -2.25f);
    EXPECT_DOUBLE_EQ(p.X, 1.5);
    EXPECT_DOUBLE_EQ(p.Y, -2.25);
    EXPECT_EQ(MakeExtendedPoint(3, 4).Y, 4.0L);
    const EAppException e = EAppException::Create(100, 3, QStringLiteral("missing attribute"));
    EXPECT_STREQ(e.what(), "missing attribute");
    EXPECT_EQ(e.Category, 3);
}

} // namespace
} // namespace woc
