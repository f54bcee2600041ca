// The element base: XML attributes, change events, serials, copying, missing files and the
// edge-growing operations.

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_dom.h"
#include "model/elements/deco_def.h"
#include "foundation/errors/woc_error.h"
#include "model/elements/size_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <vector>

namespace woc {
namespace {

// The least concrete element: reports a configurable missing file.
class TTestElement : public TSizeDef {
public:
    using TSizeDef::TSizeDef;
    // Passing true makes WriteXML add the version attribute, so an element saved this way can be
    // read back without the caller knowing its version.
    void InternalSaveTo(const TXMLNode& node, const TSaveParams&) override { WriteXML(node, true); }
    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override
    {
        return std::make_unique<TTestElement>(owner);
    }
    // The return value alone says whether something is missing. The list is optional, so a caller
    // that only wants the answer passes null and still gets true.
    bool CollectMissingFiles(QStringList* files) override
    {
        if (MissingFile.isEmpty())
            return false;
        if (files)
            files->append(MissingFile);
        return true;
    }
    int CountPictureFiles() override { return 0; }
    // The attributes are read before the files are checked, so in a failing check mode the
    // exception leaves an element that is already filled in. ReadXML may overwrite version, and
    // the caller sees the new value through the reference.
    void LoadFrom(const TXMLNode& node, const QString&, int64_t& version, const TFileCheck& check) override
    {
        ReadXML(node, version);
        CheckFiles(check);
    }
    QString MissingFile;
};

// Records the flag of every change event in order, so a test can check both how many events fired
// and which kind they were.
struct ChangeLog {
    std::vector<bool> flags;
    // The lambda holds a pointer to this log, so the log must stay in place and alive for as long
    // as the element can fire events.
    TSizeDefChangeEvent Handler()
    {
        return [this](TSizeDef*, bool flag) { flags.push_back(flag); };
    }
};

// The caller owns the document and keeps it in a local variable while it reads from its nodes.
std::unique_ptr<TXMLDocument> ParseElement(const char* xml)
{
    return TXMLDocument::Parse(QByteArray(xml));
}

TEST(SizeDef, ReadsTheBaseAttributes)
{
    struct Case {
        const char* name;
        const char* xml;
        int64_t versionIn;
        int64_t versionOut;
        bool skip;
    };
    // The version text is scaled by 10000, so 1.1 becomes 11000, and a comma is accepted as the
    // decimal separator. Without the attribute the caller's value stays. A true
    // skip_page_on_transfer outweighs a false skip_on_transfer, and 1 counts as true just as the
    // word does.
    const Case cases[] = {
        {"no version keeps the caller's", "<e client_h_center='1.5' client_v_center='2' client_h_size='3' client_v_size='4'/>",
         10000, 10000, false},
        {"version with a point", "<e version='1.1'/>", 10000, 11000, false},
        {"version with a comma", "<e version='1,1'/>", 0, 11000, false},
        {"page skip wins", "<e skip_page_on_transfer='true' skip_on_transfer='false'/>", 11000, 11000, true},
        {"element skip", "<e skip_on_transfer='1'/>", 11000, 11000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = ParseElement(c.xml);
        TTestElement element(nullptr);
        ChangeLog log;
        element.SetOnChange(log.Handler());
        int64_t version = c.versionIn;
        element.ReadXML(doc->DocumentElement(), version);
        EXPECT_EQ(version, c.versionOut);
        EXPECT_EQ(element.SkipOnTransfer, c.skip);
        // One read fires one event, however many attributes it sets, and its flag is false, while
        // the setters fire with true.
        EXPECT_EQ(log.flags, std::vector<bool>{false});
    }

    // The centre mixes a comma and a point as separators. The tag of 260 does not fit in eight
    // bits, so a narrower field would show up here as 4.
    const auto doc = ParseElement("<e client_h_center='10,25' client_v_center='20.5' client_h_size='30' client_v_size='40'"
                                  " tag='260' tag_string='abc' fixed_pos='true' name='frame1' usage='5'/>");
    TTestElement element(nullptr);
    int64_t version = 11000;
    element.ReadXML(doc->DocumentElement(), version);
    EXPECT_DOUBLE_EQ(element.HCenter, 10.25);
    EXPECT_DOUBLE_EQ(element.VCenter, 20.5);
    EXPECT_DOUBLE_EQ(element.HSize, 30);
    EXPECT_DOUBLE_EQ(element.VSize, 40);
    EXPECT_EQ(element.Tag, 260);
    EXPECT_EQ(element.TagString, QByteArray("abc"));
    EXPECT_TRUE(element.FixedPos);
    EXPECT_EQ(element.Name, QByteArray("frame1"));
    EXPECT_EQ(element.Usage, 5);
    // The edges are derived from centre and size: 10.25 - 30 / 2 = -4.75 and 20.5 - 40 / 2 = 0.5.
    EXPECT_DOUBLE_EQ(element.GetLeft(), -4.75);
    EXPECT_DOUBLE_EQ(element.GetTop(), 0.5);
}

// Builds the owner chain page, area, frame, photo. A usage of 0 read from XML means none of its
// own, so ReadXML takes the 2 from the print area above. With no print area among the owners it
// stays 0.
TEST(SizeDef, UsageIsInheritedFromTheNearestPrintArea)
{
    TPageDef page(nullptr);
    TPrintDef area(&page);
    area.Usage = 2;
    TTestElement frame(&area);
    TTestElement photo(&frame);
    TTestElement onPage(&page);
    TTestElement loose(nullptr);

    const auto doc = ParseElement("<e usage='0'/>");
    struct Case {
        const char* name;
        TSizeDef* element;
        uint8_t usage;
    };
    const Case cases[] = {
        {"in a print area", &frame, 2},
        {"two levels down", &photo, 2},
        {"on a page", &onPage, 0},
        {"without owner", &loose, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t version = 11000;
        c.element->ReadXML(doc->DocumentElement(), version);
        EXPECT_EQ(c.element->Usage, c.usage);
    }
    // A usage of its own is kept.
    const auto own = ParseElement("<e usage='1'/>");
    int64_t version = 11000;
    // The frame still holds the inherited 2 from the loop, so reading 1 shows that a non-zero
    // attribute replaces it and the area's value is not applied on top.
    frame.ReadXML(own->DocumentElement(), version);
    EXPECT_EQ(frame.Usage, 1);

    // The page is found by climbing through frame and area. The page itself has no owner, so the
    // search for a document ends in null.
    EXPECT_EQ(photo.GetOwnerPage(), &page);
    EXPECT_EQ(loose.GetOwnerPage(), nullptr);
    EXPECT_EQ(photo.GetOwnerDocument(), nullptr);
}

TEST(SizeDef, WritesOnlyWhatDiffersFromTheDefaults)
{
    TXMLDocument doc;
    TXMLNode root = doc.AddChild("root");

    TTestElement plain(nullptr);
    // Chosen to need rounding: coordinates are written with two decimals at most, so 10.005
    // becomes 10.01, while 297 gets no trailing zeros.
    plain.HCenter = 10.005;
    plain.HSize = 297;
    TXMLNode a = root.AddChild("a");
    plain.WriteXML(a, false);
    // The four geometry attributes are written even when they are 0. The other fields are left out
    // while they hold their defaults.
    EXPECT_EQ(a.AttributeCount(), 4);
    EXPECT_EQ(a.GetAttribute("client_h_center"), QStringLiteral("10.01"));
    EXPECT_EQ(a.GetAttribute("client_v_center"), QStringLiteral("0"));
    EXPECT_EQ(a.GetAttribute("client_h_size"), QStringLiteral("297"));

    TXMLNode b = root.AddChild("b");
    plain.WriteXML(b, true);
    EXPECT_EQ(b.AttributeCount(), 5);
    EXPECT_EQ(b.GetAttribute("version"), QStringLiteral("1.1"));

    TTestElement full(nullptr);
    full.Tag = 3;
    full.TagString = "t";
    full.FixedPos = true;
    full.SkipOnTransfer = true;
    full.Name = "n";
    full.Usage = 4;
    TXMLNode c = root.AddChild("c");
    full.WriteXML(c, false);
    // Four geometry attributes plus the six fields set above. The skip flag is written only under
    // its element name, although reading accepts the page name too.
    EXPECT_EQ(c.AttributeCount(), 10);
    EXPECT_EQ(c.GetAttribute("skip_on_transfer"), QStringLiteral("true"));
    EXPECT_FALSE(c.HasAttribute("skip_page_on_transfer"));

    // What was written reads back, the version included.
    TTestElement back(nullptr);
    // Starts at 0 so that 11000 can only have come from the attribute. The centre comes back as
    // 10.01, because the rounding done on writing is not undone.
    int64_t version = 0;
    back.ReadXML(b, version);
    EXPECT_EQ(version, 11000);
    EXPECT_DOUBLE_EQ(back.HCenter, 10.01);
}

TEST(SizeDef, SettersFireOnlyOnAChange)
{
    TTestElement element(nullptr);
    ChangeLog log;
    element.SetOnChange(log.Handler());
    // A new element has zero geometry, so these four calls set what is already there and must stay
    // silent.
    element.SetHCenter(0);
    element.SetVCenter(0);
    element.SetHSize(0);
    element.SetVSize(0);
    EXPECT_TRUE(log.flags.empty());
    element.SetHCenter(1);
    element.SetVSize(2);
    // Changed fires without comparing anything, which accounts for the third event after the two
    // setters.
    element.Changed();
    EXPECT_EQ(log.flags, (std::vector<bool>{true, true, true}));
    // A null handler detaches the log. The size still changes below, but the count stays at three.
    element.SetOnChange(nullptr);
    element.SetHSize(5);
    EXPECT_EQ(log.flags.size(), 3u);
}

// Serials come from a counter shared by all elements, so the absolute values depend on what was
// constructed earlier in the process. Only the differences are checked, and no other element may
// be created between these lines.
TEST(SizeDef, SerialsAreConsecutive)
{
    TTestElement first(nullptr);
    TTestElement second(nullptr);
    EXPECT_EQ(second.Serial, first.Serial + 1);
    EXPECT_GE(first.Serial, 1);
    EXPECT_EQ(TSizeDef::PeekNextSerial(), second.Serial + 1);
}

TEST(SizeDef, AssignFlagMatrix)
{
    // In each row true means the field is taken over from the source, false that the target keeps
    // its own.
    struct Case {
        uint32_t flags;
        bool name, usage, serial, skip;
    };
    // afSkipIdentity holds back the serial and the skip flag but still copies name and usage.
    // Adding afKeepSerial to it changes nothing, as the last row shows. With no flags, source and
    // target end up sharing one serial.
    const Case cases[] = {
        {0, true, true, true, true},
        {afSkipIdentity, true, true, false, false},
        {afKeepName, false, true, true, true},
        {afKeepUsage, true, false, true, true},
        {afKeepSerial, true, true, false, true},
        {afKeepName | afKeepUsage | afKeepSerial, false, false, false, true},
        {afSkipIdentity | afKeepSerial, true, true, false, false},
    };
    TTestElement source(nullptr);
    source.HCenter = 1;
    source.VCenter = 2;
    source.HSize = 3;
    source.VSize = 4;
    source.Tag = 5;
    source.TagString = "ts";
    source.FixedPos = true;
    source.Name = "source";
    source.Usage = 2;
    source.SkipOnTransfer = true;
    auto deco = std::make_unique<TDecoDef>(&source);
    // The width of 12 marks this decoration, so its copy can be told from the ones the target
    // starts with.
    deco->HSize = 12;
    source.InsertDecoration(std::move(deco), -1);

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        TTestElement target(nullptr);
        // Two decorations are put in beforehand, so a final count of 1 proves that Assign replaces
        // the list instead of appending to it.
        target.InsertDecoration(std::make_unique<TDecoDef>(&target), 0);
        target.InsertDecoration(std::make_unique<TDecoDef>(&target), 0);
        // Must be read before Assign, which may overwrite it. The two serial checks below then
        // show that the result is either the source's serial or the old one, never a fresh third.
        const int32_t ownSerial = target.Serial;
        ChangeLog log;
        target.SetOnChange(log.Handler());
        target.Assign(&source, c.flags);

        EXPECT_EQ(target.HCenter, 1);
        EXPECT_EQ(target.VSize, 4);
        EXPECT_EQ(target.Tag, 5);
        EXPECT_EQ(target.TagString, QByteArray("ts"));
        EXPECT_TRUE(target.FixedPos);
        EXPECT_EQ(target.Name == "source", c.name);
        EXPECT_EQ(target.Usage == 2, c.usage);
        EXPECT_EQ(target.Serial == source.Serial, c.serial);
        EXPECT_EQ(target.Serial == ownSerial, !c.serial);
        EXPECT_EQ(target.SkipOnTransfer, c.skip);
        EXPECT_EQ(log.flags, std::vector<bool>{false});
        ASSERT_EQ(target.Decorations.Count(), 1);
        EXPECT_EQ(target.Decorations.GetItem(0)->HSize, 12);
        // A copied decoration must belong to the target. One still pointing at the source would
        // follow the wrong owner chain.
        EXPECT_EQ(target.Decorations.GetItem(0)->Owner, &target);
    }

    // Nothing happens for no source, or for the element itself.
    TTestElement self(nullptr);
    // The decoration is here to be lost: an Assign that cleared the list before copying from
    // itself would leave 0.
    self.InsertDecoration(std::make_unique<TDecoDef>(&self), -1);
    self.Assign(nullptr, 0);
    self.Assign(&self, 0);
    EXPECT_EQ(self.Decorations.Count(), 1);
}

TEST(SizeDef, CheckFilesModes)
{
    TTestElement element(nullptr);
    element.MissingFile = QStringLiteral("/no/such/photo.jpg");

    QStringList files;
    element.CheckFiles(TFileCheck{fcmCollect, &files});
    EXPECT_EQ(files, QStringList{element.MissingFile});
    // A null list is allowed when collecting. The size of 1 below shows that neither this call nor
    // the fcmNone one added an entry.
    element.CheckFiles(TFileCheck{fcmCollect, nullptr});
    element.CheckFiles(TFileCheck{fcmNone, &files});
    EXPECT_EQ(files.size(), 1);

    try {
        element.CheckFiles(TFileCheck{fcmFail, &files});
        // Reached only if nothing was thrown. FAIL also returns from the test, so the checks after
        // it are skipped.
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorMissingPicture);
        EXPECT_EQ(e.Error().SourceTag, QByteArray("PD.SD.DICMF"));
    }
    element.MissingFile.clear();
    EXPECT_NO_THROW(element.CheckFiles(TFileCheck{fcmFail, nullptr}));
}

TEST(SizeDef, GrowingAnEdgeKeepsTheOppositeEdge)
{
    TTestElement element(nullptr);
    element.HCenter = 50;
    element.HSize = 20;
    element.VCenter = 30;
    element.VSize = 10;
    // The first argument is the rounding position as a power of ten, -2 for hundredths, and the
    // second is the growth. The size takes all of it and the centre moves by half: 50 - 2.5 =
    // 47.5, so the right edge stays at 60.
    element.GrowLeft(-2, 5);
    EXPECT_DOUBLE_EQ(element.HCenter, 47.5);
    EXPECT_DOUBLE_EQ(element.HSize, 25);
    EXPECT_DOUBLE_EQ(element.HCenter + element.HSize / 2, 60);
    // Negative growth shrinks: the bottom edge comes up by 4 and the top stays at 25, since 30 - 5
    // = 28 - 3.
    element.GrowBottom(-2, -4);
    EXPECT_DOUBLE_EQ(element.VCenter, 28);
    EXPECT_DOUBLE_EQ(element.VSize, 6);
    element.GrowTop(-2, 2);
    EXPECT_DOUBLE_EQ(element.VCenter, 27);
    EXPECT_DOUBLE_EQ(element.VSize, 8);
    // Position 0 rounds to whole numbers. The centre goes from 47.5 to 49 and the left edge stays
    // at 35.
    element.GrowRight(0, 3);
    EXPECT_DOUBLE_EQ(element.HCenter, 49); // 49.0, 28
    EXPECT_DOUBLE_EQ(element.HSize, 28);

    // A tie at hundredths goes to the even neighbour: 10.125 -> 10.12, 0.25 -> 0.25.
    TTestElement tie(nullptr);
    tie.HCenter = 10;
    tie.HSize = 0;
    // 10.125 is exact in binary, so this is a true tie. The size may go negative and is not
    // clamped. After rounding, the opposite edge is 10.12 - 0.125 = 9.995, so it is held only to
    // within the rounding.
    tie.GrowLeft(-2, -0.25);
    EXPECT_DOUBLE_EQ(tie.HCenter, 10.12);
    EXPECT_DOUBLE_EQ(tie.HSize, -0.25);
}

TEST(SizeDef, RenderableUsageAndDecorationInsertion)
{
    struct Case {
        uint8_t usage;
        bool renderable;
    };
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {3, true}, {4, false}, {5, false}, {7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.usage));
        TTestElement element(nullptr);
        element.Usage = c.usage;
        EXPECT_EQ(element.IsRenderable(), c.renderable);
    }

    TTestElement element(nullptr);
    ChangeLog log;
    element.SetOnChange(log.Handler());
    // The result is the index actually used. A position past the end is cut back to the end, here
    // 0 in an empty list, and -1 appends.
    EXPECT_EQ(element.InsertDecoration(std::make_unique<TDecoDef>(&element), 5), 0);
    EXPECT_EQ(element.InsertDecoration(std::make_unique<TDecoDef>(&element), -1), 1);
    auto middle = std::make_unique<TDecoDef>(&element);
    // Taken before the move, since the element owns the decoration afterwards. It lets the test
    // check that the very same object sits at index 1.
    TDecoDef* raw = middle.get();
    EXPECT_EQ(element.InsertDecoration(std::move(middle), 1), 1);
    EXPECT_EQ(element.Decorations.GetItem(1), raw);
    EXPECT_EQ(element.Decorations.Count(), 3);
    // Inserting a decoration fires no event, unlike the setters, so code that needs a notification
    // has to call Changed itself.
    EXPECT_TRUE(log.flags.empty());
}

TEST(SizeDef, IntersectsItsPrintAreaOnlyWithAPositiveOverlap)
{
    // Plain areas have no print area; a print area's own rectangle is what others are tested against.
    TPrintDef area(nullptr);
    area.HSize = 100;
    area.VSize = 50;
    EXPECT_FALSE(area.IntersectsPrintArea());
    // The element keeps its default size of zero, so it covers no area and cannot overlap its
    // print area by a positive amount, wherever it lies.
    TTestElement element(&area);
    EXPECT_FALSE(element.IntersectsPrintArea());
}

} // namespace
} // namespace woc
