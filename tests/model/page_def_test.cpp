// Pages: their XML switches, the single-picture mode, background fitting on spreads, splitting,
// joining and swapping print areas, the side lookup's checks and photo transfer between layouts.

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/server/meta_data_source.h"
#include "model/pages/page_def.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

namespace woc {
namespace {

// The centre is half the size, so the page's own coordinates begin at 0 at its left and top edges:
// a 400 wide page runs from 0 to 400 and its halves are centred at 100 and 300.
std::unique_ptr<TPageDef> Page(double width, double height)
{
    auto page = std::make_unique<TPageDef>(nullptr);
    page->HSize = width;
    page->VSize = height;
    page->HCenter = width / 2;
    page->VCenter = height / 2;
    return page;
}

// Puts an area of the page's full height at the given horizontal centre. The page takes ownership;
// -1 appends, and the index returned by the insertion fetches the area again. The returned pointer
// is borrowed and must not outlive the page.
TPrintDef* AddArea(TPageDef& page, double hcenter, double width, int32_t tag)
{
    auto area = std::make_unique<TPrintDef>(&page);
    area->HSize = width;
    area->VSize = page.VSize;
    area->HCenter = hcenter;
    area->VCenter = page.VSize / 2;
    area->Tag = tag;
    return page.PrintDefs.GetItem(page.InsertPrintDef(std::move(area), -1));
}

// A null frame makes the area create one itself, which is then fetched by the returned index. The
// centre counts from the area's left edge, not the page's: in the split test a frame at 300 of the
// undivided area stands at 100 in the right half.
TPictureDef* AddFrame(TPrintDef& area, double hcenter, const QByteArray& name)
{
    TPictureDef* frame = area.PictureDefs.GetItem(area.InsertPictureDef(nullptr, -1));
    frame->SetHCenter(hcenter);
    frame->SetHSize(20);
    frame->Name = name;
    return frame;
}

// A background the photo pretends to show: only its pixel size counts for the fitting.
void SetBackground(TPrintDef& area, const QString& file, int width, int height)
{
    area.Photo->File = file;
    area.Photo->OriginalFileName = file;
    area.Photo->Valid = true;
    area.Photo->PixelWidth = width;
    area.Photo->PixelHeight = height;
}

QByteArray Written(TPageDef& page)
{
    TXMLDocument document;
    page.WriteXML(document.AddChild("page_def"), false);
    return document.Save(false);
}

std::unique_ptr<TPageDef> Read(const QByteArray& text)
{
    auto document = TXMLDocument::Parse(text);
    auto page = Page(200, 100);
    int64_t version = 0;
    page->LoadFrom(document->DocumentElement(), QString(), version, TFileCheck());
    return page;
}

TEST(PageDefTest, NoPageMoveIsTheNegationOfMovable)
{
    auto page = Read("<page_def/>");
    EXPECT_TRUE(page->Movable);
    EXPECT_FALSE(Written(*page).contains("no_page_move"));
    auto fixed = Read("<page_def no_page_move=\"1\" collage=\"1\" disp_name=\"Cover\"/>");
    EXPECT_FALSE(fixed->Movable);
    EXPECT_TRUE(fixed->Collage);
    EXPECT_EQ(fixed->DispName, "Cover");
    const QByteArray text = Written(*fixed);
    EXPECT_TRUE(text.contains("no_page_move"));
    EXPECT_TRUE(text.contains("disp_name=\"Cover\""));
}

TEST(PageDefTest, DoublePageUsageMaskNeedsAllThreeBits)
{
    // The mask is 0x64, that is 0x40, 0x20 and 0x04 together. 0x24 lacks 0x40 and 0x60 lacks 0x04,
    // so both fail although some bits match; 0x67 passes because the further low bits do no harm.
    const struct {
        int32_t Tag;
        bool Mask;
    } cases[] = {{0x04, false}, {0x07, false}, {0x24, false}, {0x60, false}, {0x64, true}, {0x67, true}};
    for (const auto& c : cases) {
        TPageDef page(nullptr);
        page.Tag = c.Tag;
        EXPECT_EQ(page.HasDoublePageUsageMask(), c.Mask) << c.Tag;
    }
}

TEST(PageDefTest, SinglePictureFitInMakesOneFillingFrameAndAnExplicitModeWins)
{
    auto document = TXMLDocument::Parse("<page_def single_picture_fit_in=\"1\"/>");
    auto page = Page(200, 100);
    // The area has to exist before the page is read, since the switch puts its frame into it. The
    // frame then takes the area's full size, 200 x 100, centred at 100.
    AddArea(*page, 100, 200, 4);
    int64_t version = 0;
    page->ReadXML(document->DocumentElement(), version);
    EXPECT_EQ(page->FixedLayoutMode, 2);
    ASSERT_EQ(page->PrintDefs.GetItem(0)->PictureDefs.Count(), 1);
    const TPictureDef* frame = page->PrintDefs.GetItem(0)->PictureDefs.GetItem(0);
    EXPECT_DOUBLE_EQ(frame->HSize, 200);
    EXPECT_DOUBLE_EQ(frame->VSize, 100);
    EXPECT_DOUBLE_EQ(frame->HCenter, 100);

    // Read into the same page, which still holds mode 2 from the first pass. The explicit 1 has to
    // win over both that old value and the 2 that the single picture switch implies.
    auto later = TXMLDocument::Parse("<page_def single_picture_fit_in=\"1\" fixed_layout_mode=\"1\"/>");
    page->ReadXML(later->DocumentElement(), version);
    EXPECT_EQ(page->FixedLayoutMode, 1);
    EXPECT_TRUE(Written(*page).contains("fixed_layout_mode=\"1\""));
}

TEST(PageDefTest, EditorDataNeedsARegisteredEditorClass)
{
    auto document = TXMLDocument::Parse("<page_def page_editor=\"TSlideEditor\"><editor_data/></page_def>");
    auto page = Page(200, 100);
    int64_t version = 0;
    try {
        page->ReadXML(document->DocumentElement(), version);
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_NE(QByteArray(e.what()).indexOf("Can't find editor class for TSlideEditor"), -1) << e.what();
    }

    struct TSlideData : TPageEditorData {
        void ReadXML(const TXMLNode& node, int64_t) override { Seen = node.NodeName(); }
        void WriteXML(const TXMLNode&) override {}
        QByteArray Seen;
    };
    // Registered in lower case while the XML spells the name with capitals, so the lookup has to
    // ignore case. The creator returns a TSlideData, which is what makes the static_cast below
    // valid.
    TPageDef::RegisterPageEditorClass("tslideeditor", "TSlideData", [] { return std::make_shared<TSlideData>(); });
    page->ReadXML(document->DocumentElement(), version);
    // The registry is shared by the whole process. Taking the class out before the ASSERT keeps a
    // failed check, which leaves the function at once, from passing the registration on to later
    // tests.
    TPageDef::UnregisterPageEditorClass("TSlideEditor");
    ASSERT_TRUE(page->EditorData);
    EXPECT_EQ(static_cast<TSlideData*>(page->EditorData.get())->Seen, "editor_data");
}

TEST(PageDefTest, ACopyKeepsThePagesEditorAndItsData)
{
    struct TMenuData : TPageEditorData {
        void ReadXML(const TXMLNode& node, int64_t) override { Title = node.GetAttribute("title"); }
        void WriteXML(const TXMLNode& node) override { TXMLNode(node).AddChild("editor_data").SetAttribute("title", Title); }
        QString Title;
    };
    TPageDef::RegisterPageEditorClass("TMenuEditor", "TMenuData", [] { return std::make_shared<TMenuData>(); });
    // The guard takes the class out on every way out of the test, including a failed ASSERT and an
    // exception. Until then it stays registered while the copies below are made and written.
    const auto unregister = qScopeGuard([] { TPageDef::UnregisterPageEditorClass("TMenuEditor"); });
    const std::unique_ptr<TPageDef> page = Read("<page_def page_editor=\"TMenuEditor\" thumb_caption=\"Menu\" "
                                                "disp_name=\"Start\"><editor_data title=\"Summer\"/></page_def>");
    ASSERT_TRUE(page->EditorData);
    const QByteArray written = Written(*page);
    // The copy an undo step keeps, and the page given back from it.
    const std::unique_ptr<TPageDef> copy = page->CreateCopy(nullptr);
    EXPECT_EQ(Written(*copy).toStdString(), written.toStdString());
    auto restored = Page(200, 100);
    restored->Assign(copy.get(), afKeepPhotoPlacement);
    EXPECT_EQ(Written(*restored).toStdString(), written.toStdString());
    // A layout taken from another page keeps the page's own editor.
    auto layout = Page(200, 100);
    restored->Assign(layout.get(), afSkipIdentity | afKeepPhotoPlacement);
    EXPECT_EQ(restored->PageEditor.toStdString(), "TMenuEditor");
}

TEST(PageDefTest, SharedSpreadBackgroundCoversBothHalves)
{
    // A 4:3 picture over 300 x 200 is held by the width: 300 wide gives 225 high, whereas 200 high
    // would give about 267 wide and leave a gap. Both halves hold this one large picture, and its
    // centre is counted from each half's left edge: 150 - 0 = 150 on the left, 150 - 150 = 0 on
    // the right.
    auto page = Page(300, 200);
    TPrintDef* left = AddArea(*page, 75, 150, 1);
    TPrintDef* right = AddArea(*page, 225, 150, 2);
    SetBackground(*left, "/photos/beach.jpg", 4000, 3000);
    SetBackground(*right, "/photos/beach.jpg", 4000, 3000);
    page->FitBackgroundPhotosAs(true);
    for (const TPrintDef* area : {left, right}) {
        EXPECT_DOUBLE_EQ(area->Photo->HSize, 300);
        EXPECT_DOUBLE_EQ(area->Photo->VSize, 225);
        EXPECT_DOUBLE_EQ(area->Photo->VCenter, 100);
    }
    EXPECT_DOUBLE_EQ(left->Photo->HCenter, 150);
    EXPECT_DOUBLE_EQ(right->Photo->HCenter, 0);
}

TEST(PageDefTest, SquareBookBackgroundGetsFiveMillimetresMore)
{
    // A square picture would cover the 200 x 200 page at exactly 200. For a photo book the
    // expected size is 205 with the centre unchanged, so 2.5 mm stand over at each edge.
    auto page = Page(200, 200);
    TPrintDef* area = AddArea(*page, 100, 200, 4);
    SetBackground(*area, "/photos/square.jpg", 1000, 1000);
    page->FitBackgroundPhotosAs(true);
    EXPECT_DOUBLE_EQ(area->Photo->HSize, 205);
    EXPECT_DOUBLE_EQ(area->Photo->VSize, 205);
    EXPECT_DOUBLE_EQ(area->Photo->HCenter, 100);

    // Outside a photo book the background covers the area exactly, when the area has one.
    page->FitBackgroundPhotosAs(false);
    EXPECT_DOUBLE_EQ(area->Photo->HSize, 200);
    area->HasBackground = false;
    // 17 is a marker. If the area without a background were fitted after all, the width would
    // become 200 again.
    area->Photo->HSize = 17;
    page->FitBackgroundPhotosAs(false);
    EXPECT_DOUBLE_EQ(area->Photo->HSize, 17);
}

TEST(PageDefTest, SplitThenJoinKeepsEveryElement)
{
    // The 400 wide area is cut at 200. The frame at 100 stays as it is in the first half, the one
    // at 300 goes to the second and loses the cut position, 300 - 200 = 100. Joining adds the 200
    // again, so both frames return to where they were.
    auto page = Page(400, 200);
    TPrintDef* area = AddArea(*page, 200, 400, 4);
    AddFrame(*area, 100, "left");
    AddFrame(*area, 300, "right");
    page->SplitDoublePage();
    ASSERT_EQ(page->PrintDefs.Count(), 2);
    TPrintDef* first = page->PrintDefs.GetItem(0);
    TPrintDef* second = page->PrintDefs.GetItem(1);
    EXPECT_EQ(first->Tag, 1);
    EXPECT_EQ(second->Tag, 2);
    EXPECT_DOUBLE_EQ(first->HSize, 200);
    EXPECT_DOUBLE_EQ(second->HCenter, 300);
    ASSERT_EQ(first->PictureDefs.Count(), 1);
    ASSERT_EQ(second->PictureDefs.Count(), 1);
    EXPECT_EQ(first->PictureDefs.GetItem(0)->Name, "left");
    EXPECT_EQ(second->PictureDefs.GetItem(0)->Name, "right");
    EXPECT_DOUBLE_EQ(second->PictureDefs.GetItem(0)->HCenter, 100);

    page->JoinDoublePage();
    ASSERT_EQ(page->PrintDefs.Count(), 1);
    const TPrintDef* joined = page->PrintDefs.GetItem(0);
    EXPECT_EQ(joined->Tag, 4);
    EXPECT_DOUBLE_EQ(joined->HSize, 400);
    ASSERT_EQ(joined->PictureDefs.Count(), 2);
    EXPECT_DOUBLE_EQ(joined->PictureDefs.GetItem(0)->HCenter, 100);
    EXPECT_DOUBLE_EQ(joined->PictureDefs.GetItem(1)->HCenter, 300);
    // A frame keeps a pointer to its area. After the join it has to name the joined one, because
    // the half it came from has gone from the page.
    EXPECT_EQ(joined->PictureDefs.GetItem(1)->Owner, joined);
}

TEST(PageDefTest, SwapKeepsTheTags)
{
    // Contents change places while the area objects keep their tags and centres. One frame on the
    // left and two on the right make the exchange visible in the counts, and the tags carry a
    // higher bit next to the side, so a tag rebuilt from the side alone would be noticed.
    auto page = Page(400, 200);
    TPrintDef* left = AddArea(*page, 100, 200, 0x101);
    TPrintDef* right = AddArea(*page, 300, 200, 0x202);
    AddFrame(*left, 50, "from left");
    AddFrame(*right, 50, "from right");
    AddFrame(*right, 150, "from right too");
    page->SwapPrintAreas();
    EXPECT_EQ(left->Tag, 0x101);
    EXPECT_EQ(right->Tag, 0x202);
    EXPECT_DOUBLE_EQ(left->HCenter, 100);
    EXPECT_DOUBLE_EQ(right->HCenter, 300);
    ASSERT_EQ(left->PictureDefs.Count(), 2);
    ASSERT_EQ(right->PictureDefs.Count(), 1);
    EXPECT_EQ(left->PictureDefs.GetItem(0)->Name, "from right");
    EXPECT_EQ(right->PictureDefs.GetItem(0)->Name, "from left");
    EXPECT_EQ(right->PictureDefs.GetItem(0)->Owner, right);
}

// Side 0 looks for tag 1, side 1 for tag 2 and side 2 for tag 4. The area's centre must also suit
// its tag: on this 200 wide page a left area at 120 and a right one at 80 are refused, while a
// double area passes at 120 and fails at 140.
TEST(PageDefTest, FindPrintDefBySideChecksTagAndPosition)
{
    struct Case {
        double Centre;
        int32_t Tag;
        int Side;
        const char* Raised;
    };
    for (const Case& c : {Case{140, 4, 2, "TPD.FPD-L"}, Case{120, 1, 0, "TPD.FPD-L"}, Case{80, 2, 1, "TPD.FPD-R"},
                          Case{120, 4, 2, nullptr}, Case{50, 1, 0, nullptr}, Case{150, 2, 1, nullptr}}) {
        SCOPED_TRACE(c.Centre);
        auto page = Page(200, 100);
        TPrintDef* area = AddArea(*page, c.Centre, 100, c.Tag);
        if (c.Raised) {
            try {
                page->FindPrintDefBySide(c.Side, true);
                ADD_FAILURE() << "no exception";
            } catch (const EWOCException& e) {
                EXPECT_EQ(e.Code(), kErrorGeneral);
                EXPECT_EQ(e.Error().SourceTag, c.Raised);
                EXPECT_EQ(e.Error().Detail, "tag violation");
            }
        } else {
            EXPECT_EQ(page->FindPrintDefBySide(c.Side, false), area);
        }
        // The next side in turn fits no tag on the page, for example side 0 when the area has tag
        // 4. That gives null instead of an error, even for the areas whose position is wrong.
        EXPECT_EQ(page->FindPrintDefBySide((c.Side + 1) % 3, false), nullptr);
    }
    // Position checks: a left area that is not the first.
    auto page = Page(200, 100);
    // The right area goes in first, so the left one has index 1. With false this order is an
    // error; with true it is accepted, although the cases above show that true does not lift the
    // check of the centre.
    AddArea(*page, 150, 100, 2);
    AddArea(*page, 50, 100, 1);
    EXPECT_THROW(page->FindPrintDefBySide(0, false), EWOCException);
    EXPECT_NE(page->FindPrintDefBySide(0, true), nullptr);
}

TEST(PageDefTest, OverflowTwinIsMadeOnceInTheOtherArea)
{
    auto page = Page(400, 200);
    TPrintDef* left = AddArea(*page, 100, 200, 1);
    TPrintDef* right = AddArea(*page, 300, 200, 2);
    TPictureDef* frame = AddFrame(*left, 180, "dragged");
    // The rectangle ends at 190, still inside the left area, which runs to 200, so no twin is
    // made. Moved to start at 210 it lies in the right area and gets one.
    EXPECT_FALSE(page->CreateOverflowTwin(frame, QRectF(150, 50, 40, 30)));
    ASSERT_TRUE(page->CreateOverflowTwin(frame, QRectF(210, 50, 40, 30)));
    ASSERT_EQ(right->PictureDefs.Count(), 1);
    const TPictureDef* twin = right->PictureDefs.GetItem(0);
    EXPECT_EQ(twin->Name, "dragged");
    EXPECT_EQ(frame->DragTwin, twin);
    EXPECT_EQ(twin->DragSource, frame);
    EXPECT_EQ(frame->DragSideH, 1);
    EXPECT_EQ(twin->DragSideH, 1);
    EXPECT_FALSE(page->CreateOverflowTwin(frame, QRectF(210, 50, 40, 30)));
    // Resetting unties both ends of the link. The twin is read afterwards, so the reset must leave
    // the frame itself in the right area.
    page->ResetElementMarks(3);
    EXPECT_EQ(frame->DragTwin, nullptr);
    EXPECT_EQ(twin->DragSource, nullptr);
}

TEST(PageDefTest, TransferPhotosByTagTagModuloAndPool)
{
    auto from = Page(400, 200);
    // Three ways to find a target: tag 1 has an equal partner, 102 goes to tag 2 by 102 % 100, and
    // tag 0 has no partner, so its photo goes to a frame left free, the second one of the first
    // area.
    TPrintDef* exact = AddArea(*from, 100, 200, 1);
    TPrintDef* modulo = AddArea(*from, 300, 200, 102);
    TPrintDef* pooled = AddArea(*from, 200, 50, 0);
    auto give = [](TPrintDef* area, const QString& file) {
        TPictureDef* frame = area->PictureDefs.GetItem(area->InsertPictureDef(nullptr, -1));
        frame->Photo->File = file;
        frame->Photo->OriginalFileName = file;
        frame->Photo->Valid = true;
        frame->Photo->PixelWidth = 100;
        frame->Photo->PixelHeight = 100;
    };
    give(exact, "a.jpg");
    give(modulo, "b.jpg");
    give(pooled, "c.jpg");

    auto to = Page(400, 200);
    TPrintDef* one = AddArea(*to, 100, 200, 1);
    TPrintDef* two = AddArea(*to, 300, 200, 2);
    one->InsertPictureDef(nullptr, -1);
    one->InsertPictureDef(nullptr, -1);
    two->InsertPictureDef(nullptr, -1);
    TPageDef::TransferPhotos(from.get(), to.get());
    struct Case {
        const TPrintDef* Area;
        int Frame;
        const char* File;
    };
    for (const Case& c : {Case{one, 0, "a.jpg"}, Case{one, 1, "c.jpg"}, Case{two, 0, "b.jpg"}}) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(c.Area->PictureDefs.GetItem(c.Frame)->Photo->OriginalFileName, c.File);
    }
    // Photos look their sizes up in the process-wide metadata database, saved on release.
    FreeMetaDataSource();
}

} // namespace
} // namespace woc
