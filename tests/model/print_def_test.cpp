// Print areas: the XML attributes and their defaults, element insertion with events and the
// application's reading direction, what is never saved, default element sizes, the automatic-
// layout switch on fixed pages and the rebuilt element order.

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/elements/bidi_names.h"
#include "model/pages/page_def.h"
#include "imaging/server/meta_data_source.h"
#include "model/pages/print_def.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

namespace woc {
namespace {

// Checks print areas as they are built, saved to XML, read back, and changed by inserting,
// deleting and reordering their elements. Many tests make an area with a helper and send it
// through a save and load, then compare the copy and the written text; others start from
// hand-written XML. Some results depend on state outside the area: the application's reading
// direction, the page that owns the area, and the photo files on disk. Tests that change such
// state have to set it themselves before they rely on it.
std::unique_ptr<TXMLDocument> Parse(const QByteArray& text)
{
    auto document = TXMLDocument::Parse(text);
    // A fatal assertion needs a function without a return value, so this one just records the
    // failure and the null pointer still goes back to the caller.
    EXPECT_TRUE(document);
    return document;
}

std::unique_ptr<TPrintDef> Area(double width, double height, TModelObject* owner = nullptr)
{
    auto area = std::make_unique<TPrintDef>(owner);
    area->HSize = width;
    area->VSize = height;
    // With its centre at half its size the area reaches from 0 to its full width and height, which
    // the expected element positions build on.
    area->HCenter = width / 2;
    area->VCenter = height / 2;
    return area;
}

// The area written into a fresh "print_def" node and read back into a new area.
std::unique_ptr<TPrintDef> RoundTrip(TPrintDef& area, QByteArray* text = nullptr)
{
    // The document lives until the load is done and then goes away, so the copy must not depend on
    // its nodes. The text is taken before loading and shows just what the save wrote.
    TXMLDocument document;
    TXMLNode node = document.AddChild("print_def");
    area.InternalSaveTo(node, TSaveParams());
    if (text)
        *text = document.Save(false);
    auto copy = std::make_unique<TPrintDef>(nullptr);
    int64_t version = 0;
    copy->LoadFrom(node, QString(), version, TFileCheck());
    return copy;
}

TEST(PrintDefTest, AttributesRoundTripAndKeepTheirDefaults)
{
    auto area = Area(200, 100);
    area->LayoutVariant = 3;
    area->WizardExclusive = true;
    area->ExcludeFromWizard = true;
    area->BackendPictureUnit = true;
    area->IsNettoLayout = true;
    area->IsDefaultLayout = true;
    // 0 is a real id, since -1 is the value for none. It must be written and must not be dropped
    // as if it were a default.
    area->LayoutId = 0;
    area->RightToLeftCover = true;
    area->Keywords = QStringList{"summer", "beach"};
    area->ExclusiveProductIds = QStringList{"PB-A4", "PB-A5"};
    area->OstrevoCreated = true;
    area->BrPAr = 12;
    area->OstrevoEnabled = true;
    // The default is true, so here the false value is the one that has to reach the file.
    area->HasBackground = false;
    area->FinishedInFreePageMode = true;
    // GetCutRect creates the rectangle when it is missing, while FindCutRect just looks. That is
    // why the check for ctInnerRight further down finds null.
    area->GetCutRect(ctInnerLeft)->CutLeft = 3;
    QByteArray text;
    const auto copy = RoundTrip(*area, &text);
    EXPECT_EQ(copy->LayoutVariant, 3);
    // The variant is a number in memory but a word in the file: 3 goes out as experimental and
    // comes back as 3.
    EXPECT_TRUE(text.contains("layout_variant=\"experimental\""));
    EXPECT_TRUE(copy->WizardExclusive);
    EXPECT_TRUE(copy->ExcludeFromWizard);
    EXPECT_TRUE(copy->BackendPictureUnit);
    EXPECT_TRUE(copy->IsNettoLayout);
    EXPECT_TRUE(copy->IsDefaultLayout);
    EXPECT_EQ(copy->LayoutId, 0);
    EXPECT_TRUE(text.contains("layout_id=\"0\""));
    EXPECT_TRUE(copy->RightToLeftCover);
    EXPECT_EQ(copy->Keywords, (QStringList{"summer", "beach"}));
    EXPECT_EQ(copy->ExclusiveProductIds, (QStringList{"PB-A4", "PB-A5"}));
    EXPECT_TRUE(copy->OstrevoCreated);
    EXPECT_FLOAT_EQ(copy->BrPAr, 12);
    EXPECT_TRUE(copy->OstrevoEnabled);
    // A layout without a background stays so.
    EXPECT_FALSE(copy->HasBackground);
    EXPECT_TRUE(copy->FinishedInFreePageMode);
    ASSERT_NE(copy->FindCutRect(ctInnerLeft), nullptr);
    EXPECT_FLOAT_EQ(copy->FindCutRect(ctInnerLeft)->CutLeft, 3);
    EXPECT_EQ(copy->FindCutRect(ctInnerRight), nullptr);

    // Defaults: nothing written, and automatic layout is off for an area read without the switch.
    auto plain = Area(200, 100);
    // A new area starts with the switch on, but an area read without the attribute has it off. So
    // it is the on state that gets written, and the switch is turned off here to see the attribute
    // disappear.
    EXPECT_TRUE(plain->OstrevoEnabled);
    plain->OstrevoEnabled = false;
    QByteArray plainText;
    const auto plainCopy = RoundTrip(*plain, &plainText);
    for (const char* name : {"layout_variant", "layout_id", "keywords", "has_background", "is_default_layout",
                             "ostrevo_enabled", "br_p_ar", "cut_area"}) {
        SCOPED_TRACE(name);
        // The search covers the whole text, so a name is found whether it belongs to an attribute
        // or to a node such as cut_area.
        EXPECT_FALSE(plainText.contains(name));
    }
    EXPECT_FALSE(plainCopy->OstrevoEnabled);
    EXPECT_TRUE(plainCopy->HasBackground);
    EXPECT_EQ(plainCopy->LayoutId, -1);
}

TEST(PrintDefTest, KeywordsAndProductIdsAreCommaTexts)
{
    // Lists written and read back whole: an item with a blank or a comma stays one item.
    const std::vector<QStringList> lists = {{"new york", "a,b"}, {"x y", "z"}, {"PB-A4"}};
    for (const QStringList& list : lists) {
        SCOPED_TRACE(list.join(u'|').toStdString());
        auto area = Area(200, 100);
        area->Keywords = list;
        area->ExclusiveProductIds = list;
        const auto copy = RoundTrip(*area);
        EXPECT_EQ(copy->Keywords, list);
        EXPECT_EQ(copy->ExclusiveProductIds, list);
    }
    // Texts from layout files: blanks separate unquoted items, quotes are taken off.
    struct Row {
        QByteArray text;
        QStringList items;
    };
    // The first row has no comma at all, so the blank alone must separate its two items. In the
    // other rows the quotes protect blanks and commas and are not part of the result.
    const Row rows[] = {
        {"summer beach", {"summer", "beach"}},
        {"\"x y\",z", {"x y", "z"}},
        {"\"new york\",\"a,b\"", {"new york", "a,b"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.constData());
        // The quotes inside the text have to be escaped, or they would end the attribute early and
        // the XML would not parse.
        const QByteArray attribute = QString::fromUtf8(row.text).toHtmlEscaped().toUtf8();
        const auto document =
            Parse("<print_def keywords=\"" + attribute + "\" exclusive_product_ids=\"" + attribute + "\"/>");
        TPrintDef area(nullptr);
        int64_t version = 0;
        area.ReadXML(document->DocumentElement(), version);
        EXPECT_EQ(area.Keywords, row.items);
        EXPECT_EQ(area.ExclusiveProductIds, row.items);
    }
}

TEST(PrintDefTest, BackgroundWhoseFileIsAwayIsKeptOnSave)
{
    // Read while the drive holding the picture is away: the photo has a name but no image.
    const QString away = QStringLiteral("/media/woc-drive-away/holiday/beach.jpg");
    const auto document = Parse("<print_def><photo_def><file filename=\"" + away.toUtf8()
                                + "\" original_filename=\"" + away.toUtf8() + "\"/></photo_def></print_def>");
    TPrintDef area(nullptr);
    int64_t version = 0;
    area.LoadFrom(document->DocumentElement(), QString(), version, TFileCheck());
    // These two checks make sure that the photo is in the state in question, a file name without a
    // loaded image, before the save is judged.
    ASSERT_FALSE(area.Photo->Valid);
    ASSERT_EQ(area.Photo->File, away);
    // A save that asked whether the photo is valid would drop the background for good. The name
    // alone must be enough for it to be written.
    const auto copy = RoundTrip(area);
    EXPECT_EQ(copy->Photo->File, away);
    EXPECT_EQ(copy->Photo->OriginalFileName, away);

    // An area without any background writes no photo node.
    auto plain = Area(200, 100);
    QByteArray text;
    RoundTrip(*plain, &text);
    EXPECT_FALSE(text.contains("photo_def")) << text.constData();
}

TEST(PrintDefTest, FramesOfAPictureUnitShareTheAreasOptimisationFlag)
{
    for (const bool unit : {true, false}) {
        SCOPED_TRACE(unit);
        auto area = Area(200, 100);
        // With the unit switch on, the frames read and write one flag held by the area; with it
        // off, the test looks just at the frame and its own photo.
        area->BackendPictureUnit = unit;
        area->InsertPictureDef(nullptr, -1);
        area->InsertPictureDef(nullptr, -1);
        TPictureDef* first = area->PictureDefs.GetItem(0);
        TPictureDef* second = area->PictureDefs.GetItem(1);
        // Off comes first and on second, so the later pass shows a real change and not a value
        // left from the start.
        for (const bool on : {false, true}) {
            SCOPED_TRACE(on);
            first->SetBackendImageOptimization(on);
            EXPECT_EQ(first->GetBackendImageOptimization(), on);
            EXPECT_EQ(first->Photo->GetBackendImageOptimization(), on) << "the frame and its photo agree";
            if (unit) {
                EXPECT_EQ(area->SharedImageOptimization, on);
                EXPECT_EQ(second->GetBackendImageOptimization(), on) << "one flag for the whole unit";
                EXPECT_EQ(area->Photo->GetBackendImageOptimization(), on);
            }
            // The saved file says what the frame says.
            TXMLDocument document;
            TXMLNode node = document.AddChild("picture_def");
            // A name is enough to get a file node; the picture itself does not have to exist.
            first->Photo->File = QStringLiteral("/media/woc-drive-away/a.jpg");
            first->InternalSaveTo(node, TSaveParams());
            const TXMLNode file = node.FindChild("photo_def").FindChild("file");
            ASSERT_FALSE(file.IsNull());
            // The attribute appears when the flag is on and is left out when it is off, so its
            // absence has to be read as off.
            EXPECT_EQ(file.HasAttribute("backend_image_optimization"), on);
        }
    }
}

TEST(PrintDefTest, ReadingRefusesUnknownCutTypesAndTakesTheVectorPanel)
{
    const auto bad = Parse("<print_def><cut_area type=\"cover_middle\" cut_left=\"1\"/></print_def>");
    TPrintDef area(nullptr);
    int64_t version = 0;
    // The exception is caught by hand because its text matters: it must name the unknown type, so
    // that a faulty layout file can be corrected.
    try {
        area.ReadXML(bad->DocumentElement(), version);
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_NE(QByteArray(e.what()).indexOf("Unknown Cuttype cover_middle"), -1) << e.what();
    }
    const auto good = Parse("<print_def layout_variant=\"RELAXED\"><vector_panel_def grid_type=\"month\" "
                            "fontname=\"Arial\" fontsize=\"14\"/></print_def>");
    // The same area that just refused a document is used again, so a failed read must leave it
    // able to take the next one. The variant word is recognised in capitals too and gives 4.
    area.ReadXML(good->DocumentElement(), version);
    EXPECT_EQ(area.LayoutVariant, 4);
    ASSERT_TRUE(area.VectorPanel);
    EXPECT_EQ(area.VectorPanel->GridType, "month");
    EXPECT_EQ(area.VectorPanel->FontSize, 14);
}

TEST(PrintDefTest, InsertPictureDefWithoutFrameMakesACentredHalfSizeFrame)
{
    auto area = Area(200, 100);
    area->InsertPictureDef(nullptr, -1);
    area->InsertPictureDef(nullptr, -1);
    std::vector<int> events;
    // The handler is set after two frames are in, so it records just the third insertion.
    area->OnPictureDefInserted = [&](TPrintDef*, int index) { events.push_back(index); };
    // Index 5 lies beyond the two existing frames, so the new one goes to the end, and both the
    // return value and the event report its real place, 2. Its size is half of 200 x 100 and its
    // centre is the area's, 100 and 50.
    EXPECT_EQ(area->InsertPictureDef(nullptr, 5), 2);
    const TPictureDef* frame = area->PictureDefs.GetItem(2);
    EXPECT_DOUBLE_EQ(frame->HCenter, 100);
    EXPECT_DOUBLE_EQ(frame->VCenter, 50);
    EXPECT_DOUBLE_EQ(frame->HSize, 100);
    EXPECT_DOUBLE_EQ(frame->VSize, 50);
    EXPECT_EQ(frame->Owner, area.get());
    EXPECT_EQ(events, std::vector<int>{2});
    // Deleting out of range does nothing and fires nothing.
    area->OnPictureDefDeleted = [&](TPrintDef*, int index) { events.push_back(100 + index); };
    area->DeletePictureDef(7);
    area->DeletePictureDef(0);
    EXPECT_EQ(events, (std::vector<int>{2, 100}));
    EXPECT_EQ(area->PictureDefs.Count(), 2);
}

TEST(PrintDefTest, InsertedLabelsTakeTheApplicationsReadingDirectionLoadedOnesKeepTheirs)
{
    // This setting belongs to the application and not to the area, so it stays in force until it
    // is changed; the second half of the test sets it back to left to right.
    SetApplicationBiDiMode(bdRightToLeft);
    auto area = Area(200, 100);
    auto label = std::make_unique<TLabelDef>(area.get());
    label->BiDiMode = bdLeftToRight;
    // The label comes in with the opposite direction, so the check shows that inserting overwrites
    // a value already set.
    area->InsertLabelDef(std::move(label), -1);
    EXPECT_EQ(area->LabelDefs.GetItem(0)->BiDiMode, bdRightToLeft);

    SetApplicationBiDiMode(bdLeftToRight);
    const auto document = Parse("<print_def><label_def bidi_mode=\"RightToLeft\"/></print_def>");
    TPrintDef loaded(nullptr);
    int64_t version = 0;
    // The loaded label is right to left while the application is left to right. Loading must not
    // go through the same overwriting step as insertion, or files would change their direction
    // when opened.
    loaded.LoadFrom(document->DocumentElement(), QString(), version, TFileCheck());
    ASSERT_EQ(loaded.LabelDefs.Count(), 1);
    EXPECT_EQ(loaded.LabelDefs.GetItem(0)->BiDiMode, bdRightToLeft);
    // Assign inserts, so the copies take the application's direction.
    TPrintDef copy(nullptr);
    copy.Assign(&loaded, 3);
    EXPECT_EQ(copy.LabelDefs.GetItem(0)->BiDiMode, bdLeftToRight);
}

TEST(PrintDefTest, TemplateCopiesAreNeverWritten)
{
    auto area = Area(200, 100);
    area->InsertPictureDef(nullptr, -1);
    area->InsertPictureDef(nullptr, -1);
    // The marked frame is the first of two and the marked label the last of two, so leaving them
    // out must not depend on their position.
    area->PictureDefs.GetItem(0)->TemplateCopy = true;
    area->InsertLabelDef(nullptr, -1);
    area->InsertLabelDef(nullptr, -1);
    area->LabelDefs.GetItem(1)->TemplateCopy = true;
    const auto copy = RoundTrip(*area);
    EXPECT_EQ(copy->PictureDefs.Count(), 1);
    EXPECT_EQ(copy->LabelDefs.Count(), 1);
}

TEST(PrintDefTest, PrintReadyOutputSkipsFramesOutsideTheArea)
{
    auto area = Area(200, 100);
    area->InsertPictureDef(nullptr, -1);
    area->InsertPictureDef(nullptr, -1);
    // The frame is 100 wide, so around 400 it covers 350 to 450, wholly beyond the right edge at
    // 200.
    area->PictureDefs.GetItem(1)->SetHCenter(400);
    TXMLDocument document;
    TXMLNode node = document.AddChild("print_def");
    TSaveParams params;
    params.TransferFlags = 0x4;
    area->InternalSaveTo(node, params);
    int frames = 0;
    // Counts the frames in the written nodes themselves, because the area in memory still holds
    // both.
    for (TXMLNode child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
        frames += child.NodeName() == "picture_def" ? 1 : 0;
    EXPECT_EQ(frames, 1);
}

TEST(PrintDefTest, DefaultElementSizes)
{
    struct Case {
        double Width, Height, Element, LabelWidth;
    };
    // The element size is 0.33 of the longer side but at least 80: 150 gives 49.5 and so 80, 300
    // gives 99, 400 gives 132. The label width uses the width alone and is at least 100, so the
    // area 100 wide and 400 high gets 100 although its elements get 132.
    for (const Case& c : {Case{150, 100, 80, 100}, Case{300, 200, 99, 100}, Case{100, 400, 132, 100},
                          Case{600, 100, 198, 198}}) {
        SCOPED_TRACE(c.Width);
        const auto area = Area(c.Width, c.Height);
        EXPECT_NEAR(area->GetDefaultElementSize(), c.Element, 1e-9);
        EXPECT_NEAR(area->GetDefaultLabelWidth(), c.LabelWidth, 1e-9);
        // The label height follows the label width after its lower limit was applied: 100 gives 40
        // and 198 gives 79.2.
        EXPECT_NEAR(area->GetDefaultLabelHeight(), 0.4 * c.LabelWidth, 1e-9);
    }
}

TEST(PrintDefTest, OstrevoCannotBeSwitchedOnOnAFixedPage)
{
    TPageDef page(nullptr);
    page.HSize = 200;
    page.VSize = 100;
    page.FixedLayout = true;
    // The page takes over the area, so the test works on from the pointer the page hands out.
    const int index = page.InsertPrintDef(Area(200, 100), -1);
    TPrintDef* area = page.PrintDefs.GetItem(index);
    // Clears the field directly, since a new area starts with it on and a refused call would
    // otherwise go unnoticed.
    area->OstrevoEnabled = false;
    area->SetOstrevoEnabled(true);
    EXPECT_FALSE(area->OstrevoEnabled);
    // Even with the field forced on, the query answers no, because it also looks at the page. Code
    // that needs the effective state has to ask the method and not read the field.
    area->OstrevoEnabled = true;
    EXPECT_FALSE(area->IsOstrevoEnabled());
    area->SetOstrevoEnabled(false);
    EXPECT_FALSE(area->OstrevoEnabled);
    // Without a page there is nothing to enable it for.
    auto loose = Area(10, 10);
    loose->OstrevoEnabled = false;
    loose->SetOstrevoEnabled(true);
    EXPECT_FALSE(loose->OstrevoEnabled);
}

TEST(PrintDefTest, RestoreElementOrderKeepsEveryElement)
{
    auto area = Area(200, 100);
    for (int i = 0; i < 4; ++i) {
        area->InsertPictureDef(nullptr, -1);
        // The names keep the original positions, so the order after the restore can be read as a
        // string of digits.
        area->PictureDefs.GetItem(i)->Name = QByteArray::number(i);
    }
    // Stores each frame's present position in its SavedListIndex, which the lines below then alter
    // as a relayout might.
    area->RecordElementOrder();
    // Recorded 0 and 1 swapped, 2 lost (as after a relayout that dropped it), 3 kept.
    area->PictureDefs.GetItem(0)->SavedListIndex = 1;
    area->PictureDefs.GetItem(1)->SavedListIndex = 0;
    area->PictureDefs.GetItem(2)->SavedListIndex = -1;
    area->RestoreElementOrder();
    ASSERT_EQ(area->PictureDefs.Count(), 4);
    QByteArray order;
    for (int i = 0; i < 4; ++i) {
        order += area->PictureDefs.GetItem(i)->Name;
        EXPECT_EQ(area->PictureDefs.GetItem(i)->SavedListIndex, -1);
        EXPECT_EQ(area->PictureDefs.GetItem(i)->Owner, area.get());
    }
    // Frame 1 was given place 0 and frame 0 place 1, so they swap. Frame 2 has no recorded place
    // and must still not be lost; it stands between them and frame 3. The places are cleared to -1
    // afterwards, so an old record cannot affect a later restore.
    EXPECT_EQ(order, "1023");
}

TEST(PrintDefTest, CutRectsAreCopiedByKindOfArea)
{
    // The rectangles belong to this array, while the second one holds plain pointers to them in
    // the form AssignCutRects takes.
    std::array<std::unique_ptr<TCutRect>, kCutTypeCount> owned;
    std::array<TCutRect*, kCutTypeCount> rects{};
    for (uint8_t type = 0; type < kCutTypeCount; ++type) {
        owned[type] = std::make_unique<TCutRect>(type);
        owned[type]->CutLeft = float(type + 1);
        rects[type] = owned[type].get();
    }
    struct Case {
        int32_t Tag;
        bool Cover, Left;
        std::array<bool, kCutTypeCount> Expected;
    };
    // A cover takes the first three kinds. Otherwise tag 4 takes the last two, tag 1 the fourth
    // and tag 2 the fifth.
    for (const Case& c : {Case{4, true, false, {true, true, true, false, false}},
                          Case{4, false, false, {false, false, false, true, true}},
                          Case{1, false, true, {false, false, false, true, false}},
                          Case{2, false, false, {false, false, false, false, true}}}) {
        // Joins the tag and the cover switch into one number, so the four cases show as 41, 40, 10
        // and 20.
        SCOPED_TRACE(c.Tag * 10 + c.Cover);
        auto area = Area(100, 100);
        area->Tag = c.Tag;
        area->AssignCutRects(rects, c.Cover, c.Left);
        for (uint8_t type = 0; type < kCutTypeCount; ++type) {
            EXPECT_EQ(area->FindCutRect(type) != nullptr, c.Expected[type]);
            if (area->FindCutRect(type)) {
                // The area must hold copies. If it kept the pointers passed in, FreeCutRects would
                // free rectangles that the test still owns.
                EXPECT_NE(area->FindCutRect(type), rects[type]);
            }
        }
        EXPECT_EQ(area->HasCutRects(), true);
        area->FreeCutRects();
        EXPECT_FALSE(area->HasCutRects());
    }
}

TEST(PrintDefTest, SetBackgroundScaleWritesAScaledTemporaryJpeg)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Sends temporary files into this test's own folder. It is declared after the folder and so
    // ends first, while the folder still exists.
    const test::TTempFolderOverride temp(dir.filePath("temp"));
    const QString picture = dir.filePath("sky.jpg");
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(QColor(20, 90, 200));
    ASSERT_TRUE(image.save(picture, "JPG", 95));
    {
        // The inner block makes the areas and their photos go away before the metadata source is
        // released below.
        auto area = Area(200, 100);
        area->SetBackgroundPhoto(picture);
        ASSERT_TRUE(area->Photo->Valid);
        // Half of 40 x 20 is 20 x 10. The photo then shows the scaled file but remembers the
        // original picture, and it is marked as temporary.
        const QString scaled = area->SetBackgroundScale(picture, 0.5);
        ASSERT_FALSE(scaled.isEmpty());
        EXPECT_TRUE(scaled.endsWith(".jpg"));
        EXPECT_EQ(QImageReader(scaled).size(), QSize(20, 10));
        EXPECT_EQ(area->Photo->File, scaled);
        EXPECT_EQ(area->Photo->OriginalFileName, picture);
        EXPECT_TRUE(area->Photo->IsTempFile);

        auto plain = Area(200, 100);
        plain->SetBackgroundPhoto(picture);
        // A scale of 1 needs no new file: the picture itself comes back, and it must not be marked
        // as temporary, since it is the user's own file.
        EXPECT_EQ(plain->SetBackgroundScale(picture, 1), picture);
        EXPECT_FALSE(plain->Photo->IsTempFile);
        // Without a picture there is nothing to scale.
        EXPECT_TRUE(Area(10, 10)->SetBackgroundScale(picture, 0.5).isEmpty());
    }
    // Photos look their sizes up in the process-wide metadata database, saved on release.
    FreeMetaDataSource();
}

} // namespace
} // namespace woc
