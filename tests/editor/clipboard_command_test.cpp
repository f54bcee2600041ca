// Copy, cut and paste through the clipboard command with an in-memory clipboard: the formats'
// bytes, single pastes with their de-duplication, multiple pastes with scaling and the element
// limit, refused outside data, cuts and their undo.
#include "editor/commands/clipboard_command.h"

#include "editor/commands/clipboard_port.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

// Two collage pages of 200 x 100 mm (one print area each) and one 100 x 50 mm page.
class ClipboardCommandTest : public ::testing::Test {
protected:
    // The pages get the indices 0, 1 and 2. Pages 0 and 1 have the same size, so a paste from one
    // to the other keeps its coordinates, while page 2 is half as wide and half as high and shows
    // the scaling.
    void SetUp() override
    {
        AddPage(200, 100, true);
        AddPage(200, 100, true);
        AddPage(100, 50, true);
    }

    // Both centres lie at half the size, so the print area starts at 0, 0 and covers its page
    // exactly: a 200 x 100 page has its centre at 100, 50.
    void AddPage(double width, double height, bool collage)
    {
        auto page = std::make_unique<TPageDef>(&Document);
        page->HCenter = width / 2;
        page->VCenter = height / 2;
        page->HSize = width;
        page->VSize = height;
        page->Collage = collage;
        page->Tag = 0x2;
        // InsertPage takes the page over, which leaves `page` empty, so the raw pointer is fetched
        // back through the returned index. The print area below needs it both for its constructor
        // and for its own insertion.
        TPageDef* raw = Document.Pages.GetItem(Document.InsertPage(std::move(page), -1));
        auto area = std::make_unique<TPrintDef>(raw);
        area->HCenter = width / 2;
        area->VCenter = height / 2;
        area->HSize = width;
        area->VSize = height;
        area->Tag = 0x2;
        raw->InsertPrintDef(std::move(area), -1);
    }

    // AddPage puts exactly one print area on a page, so index 0 is that area. The page index must
    // be 0 to 2.
    TPrintDef* Print(int page) { return Document.Pages.GetItem(page)->PrintDefs.GetItem(0); }

    // The paste test expects a frame set with x 60 and y 40 to come back with HCenter 60 and
    // VCenter 40, so tests give the middle of the frame, not its corner.
    TPictureDef* AddFrame(int page, double x, double y, double w = 20, double h = 20, const QString& file = {})
    {
        TPrintDef* print = Print(page);
        // With a null argument the print area makes the frame itself; the returned index is the
        // way to reach it. The print area keeps it, and the pointer handed to the test does not
        // own it.
        TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
        frame->SetRect(x, y, w, h);
        if (!file.isEmpty())
            frame->Photo->File = file;
        return frame;
    }

    TLabelDef* AddLabel(int page, double x, double y, const QString& text)
    {
        TPrintDef* print = Print(page);
        TLabelDef* label = print->LabelDefs.GetItem(print->InsertLabelDef(nullptr, -1));
        label->SetRect(x, y, 40, 10);
        label->Text->SetWideText(text);
        return label;
    }

    // The meaning of `element` depends on the action: for copy and cut it is the source, for paste
    // it is the print area that receives the data. The command is moved into ExecuteCommand, so
    // the returned pointer does not own it and serves only to ask for the result, as with
    // Delivered().
    TClipboardActionCommand* Run(uint8_t action, TSizeDef* element, bool contentOnly = false)
    {
        return static_cast<TClipboardActionCommand*>(ExecuteCommand(std::make_unique<TClipboardActionCommand>(
            &Document, &Clipboard, contentOnly, action, element, &Buffer, nullptr)));
    }

    // Pastes a list of several elements, where Run pastes a single one. The command gets the
    // element limit and reports the new elements through `Pasted`.
    void PasteSelection(int page, int maxElements = 100)
    {
        ExecuteCommand(TClipboardActionCommand::CreateForPrintArea(&Document, &Clipboard, maxElements, &Pasted, false,
                                                                   TClipboardActionCommand::caPaste, Print(page),
                                                                   &Buffer, nullptr));
    }

    // The whole content is reset first, so neither text nor another format from an earlier step
    // remains and the paste can find only this list.
    void PutSelection(const QString& xml)
    {
        Clipboard.Content = {};
        Clipboard.Content.Formats.emplace_back(kClipboardFormatMulti, ClipboardXMLBytes(xml));
    }

    // The centres step by 12 mm to the right on one row, and `w` is both width and height because
    // %3 stands twice in the pattern. Frames(5, 20, 90, 3) gives 3 x 3 mm frames at x 20, 32, 44,
    // 56 and 68.
    static QString Frames(int count, double x0, double y, double w = 10)
    {
        QString children;
        for (int i = 0; i < count; ++i)
            children += QStringLiteral("<picture_def client_h_center=\"%1\" client_v_center=\"%2\" client_h_size=\"%3\" client_v_size=\"%3\"/>")
                            .arg(x0 + 12 * i)
                            .arg(y)
                            .arg(w);
        return children;
    }

    // The clipboard and the document are declared before Buffer and are therefore destroyed after
    // it. Commands are given pointers to both, so keep this order.
    TMemoryClipboard Clipboard;
    TMultiPageDef Document;
    TUndoBuffer Buffer{100};
    // Points at elements that the document's print areas own; it must not delete them.
    std::vector<TGraphicDef*> Pasted;
};

TEST_F(ClipboardCommandTest, CopiedLabelGivesItsTextAndUtf16XmlWithoutMarkOrTerminator)
{
    TLabelDef* label = AddLabel(0, 50, 50, QStringLiteral("Hello \u00e9t\u00e9"));
    Run(TClipboardActionCommand::caCopy, label);

    ASSERT_TRUE(Clipboard.Content.Text.has_value());
    EXPECT_EQ(*Clipboard.Content.Text, QStringLiteral("Hello \u00e9t\u00e9"));
    ASSERT_EQ(Clipboard.Content.Formats.size(), 1u);
    EXPECT_EQ(Clipboard.Content.Formats[0].first, QLatin1String(kClipboardFormatLabel));
    const QByteArray bytes = Clipboard.Content.Formats[0].second;
    const std::optional<QString> xml = ClipboardXMLText(bytes);
    ASSERT_TRUE(xml.has_value());
    // UTF-16 takes two bytes for each QChar, so equal sizes leave no room for a byte-order mark or
    // a terminator.
    EXPECT_EQ(bytes.size(), 2 * xml->size());
    EXPECT_TRUE(xml->startsWith(QLatin1String("<label_def")));
    // The length 2 has to be given, because QByteArray would otherwise stop at the zero byte and
    // compare only the "<".
    EXPECT_EQ(bytes.left(2), QByteArray("<\0", 2)); // little-endian, no byte-order mark
    EXPECT_NE(bytes.right(2), QByteArray(2, '\0'));

    // Another instance pastes it through the label format onto its collage page.
    Run(TClipboardActionCommand::caPaste, Print(1));
    ASSERT_EQ(Print(1)->LabelDefs.Count(), 1);
    EXPECT_EQ(Print(1)->LabelDefs.GetItem(0)->Text->GetWideText(), label->Text->GetWideText());
    EXPECT_FALSE(Print(1)->OstrevoEnabled);
}

TEST_F(ClipboardCommandTest, OneFramePastedThreeTimesStepsByTenMillimetres)
{
    TPictureDef* frame = AddFrame(0, 60, 40, 20, 20, QStringLiteral("/photos/a.jpg"));
    Run(TClipboardActionCommand::caCopy, frame);
    // The target starts empty, so the first paste keeps the source's place at 60, 40. Each further
    // one finds that place taken and moves on by 10 mm in both directions: 70, 50 and then 80, 60.
    for (int i = 0; i < 3; ++i)
        Run(TClipboardActionCommand::caPaste, Print(1));

    ASSERT_EQ(Print(1)->PictureDefs.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TPictureDef* pasted = Print(1)->PictureDefs.GetItem(i);
        EXPECT_NEAR(pasted->HCenter, 60 + 10 * i, 1e-9);
        EXPECT_NEAR(pasted->VCenter, 40 + 10 * i, 1e-9);
        EXPECT_NEAR(pasted->HSize, 20, 1e-9);
        EXPECT_EQ(pasted->Photo->File, QStringLiteral("/photos/a.jpg"));
    }
}

TEST_F(ClipboardCommandTest, SingleFramePastesOnlyOntoCollagePages)
{
    Run(TClipboardActionCommand::caCopy, AddFrame(0, 60, 40));
    // Only the target loses its collage flag, and only after the copy, so the empty result comes
    // from the paste and not from a failed copy.
    Document.Pages.GetItem(1)->Collage = false;
    Run(TClipboardActionCommand::caPaste, Print(1));
    EXPECT_EQ(Print(1)->PictureDefs.Count(), 0);
}

TEST_F(ClipboardCommandTest, SelectionIsScaledToTheTargetAreaAndKeepsSizes)
{
    PutSelection(QStringLiteral("<vantilo_copy_paste_list client_h_size=\"200\" client_v_size=\"100\">"
                                "<picture_def client_h_center=\"40\" client_v_center=\"30\" client_h_size=\"20\" client_v_size=\"10\"/>"
                                "<label_def client_h_center=\"150\" client_v_center=\"80\" client_h_size=\"30\" client_v_size=\"8\"/>"
                                "<vector_panel_def client_h_center=\"1\" client_v_center=\"1\" client_h_size=\"1\" client_v_size=\"1\"/>"
                                "</vantilo_copy_paste_list>"));
    // The list describes an area of 200 x 100 and the target has 100 x 50, so positions are
    // halved: the frame goes from 40, 30 to 20, 15 and the label from 150, 80 to 75, 40. Widths
    // and heights stay as they are.
    PasteSelection(2);

    ASSERT_EQ(Print(2)->PictureDefs.Count(), 1);
    ASSERT_EQ(Print(2)->LabelDefs.Count(), 1);
    // The list holds three elements, but the vector_panel_def is not among the pasted ones.
    ASSERT_EQ(Pasted.size(), 2u);
    const TPictureDef* frame = Print(2)->PictureDefs.GetItem(0);
    EXPECT_NEAR(frame->HCenter, 20, 1e-9);
    EXPECT_NEAR(frame->VCenter, 15, 1e-9);
    EXPECT_NEAR(frame->HSize, 20, 1e-9);
    EXPECT_NEAR(frame->VSize, 10, 1e-9);
    const TLabelDef* label = Print(2)->LabelDefs.GetItem(0);
    EXPECT_NEAR(label->HCenter, 75, 1e-9);
    EXPECT_NEAR(label->VCenter, 40, 1e-9);
    EXPECT_NEAR(label->HSize, 30, 1e-9);
}

TEST_F(ClipboardCommandTest, MultiplePasteHoldsTheElementLimit)
{
    struct TCase {
        int pasted;
        bool accepted;
    };
    // The limit of 100 is inclusive: 95 + 6 = 101 is refused, 95 + 5 = 100 is accepted.
    for (const TCase& c : {TCase{6, false}, TCase{5, true}}) {
        SCOPED_TRACE(c.pasted);
        // Both cases use page 0, so each starts by emptying it; otherwise the second would begin
        // with the 95 frames of the first.
        Print(0)->PictureDefs.Clear();
        // Fills a grid of 19 columns and 5 rows with 4 mm frames, at x 5 to 185 and y 5 to 45. The
        // pasted row at y 90 lies clear of it.
        for (int i = 0; i < 95; ++i)
            AddFrame(0, 5 + (i % 19) * 10, 5 + (i / 19) * 10, 4, 4);
        PutSelection(QStringLiteral("<vantilo_copy_paste_list client_h_size=\"200\" client_v_size=\"100\">") +
                     Frames(c.pasted, 20, 90, 3) + QStringLiteral("</vantilo_copy_paste_list>"));
        if (c.accepted) {
            PasteSelection(0);
            EXPECT_EQ(Print(0)->PictureDefs.Count(), 100);
        } else {
            EXPECT_THROW(PasteSelection(0), EWOCException);
            // A list that is too long is refused as a whole and not shortened to the five frames
            // that would still fit.
            EXPECT_EQ(Print(0)->PictureDefs.Count(), 95);
        }
    }
}

TEST_F(ClipboardCommandTest, OutsideDataThatCannotBePlacedPastesNothing)
{
    const QString frame = QStringLiteral("<picture_def client_h_center=\"40\" client_v_center=\"30\" client_h_size=\"20\" client_v_size=\"10\"/>");
    struct TCase {
        const char* name;
        QString xml;
    };
    // A missing, zero or negative size gives no usable scale, an empty list has nothing to place,
    // another root is not a selection, and the last text breaks off inside its tag.
    const TCase cases[] = {
        {"no width", "<vantilo_copy_paste_list client_v_size=\"100\">" + frame + "</vantilo_copy_paste_list>"},
        {"width 0", "<vantilo_copy_paste_list client_h_size=\"0\" client_v_size=\"100\">" + frame +
                        "</vantilo_copy_paste_list>"},
        {"height 0", "<vantilo_copy_paste_list client_h_size=\"200\" client_v_size=\"0\">" + frame +
                         "</vantilo_copy_paste_list>"},
        {"negative", "<vantilo_copy_paste_list client_h_size=\"-200\" client_v_size=\"100\">" + frame +
                         "</vantilo_copy_paste_list>"},
        {"no elements", "<vantilo_copy_paste_list client_h_size=\"200\" client_v_size=\"100\"/>"},
        {"other root", "<print_def client_h_size=\"200\" client_v_size=\"100\">" + frame + "</print_def>"},
        {"not XML", "<vantilo_copy_paste_list client_h_size=\"200\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        PutSelection(c.xml);
        // Such data can come from any program, so it is ignored without an error, unlike the
        // element limit, which throws.
        EXPECT_NO_THROW(PasteSelection(1));
        EXPECT_EQ(Print(1)->PictureDefs.Count(), 0);
        EXPECT_TRUE(Pasted.empty());
    }

    // Above 16 MiB the data is not even read.
    Clipboard.Content = {};
    // Two bytes more than the limit is one more UTF-16 unit. The length stays even, so the size
    // alone is the reason for the refusal.
    Clipboard.Content.Formats.emplace_back(kClipboardFormatPicture, QByteArray(kMaxClipboardXMLBytes + 2, 'x'));
    EXPECT_FALSE(ClipboardXMLText(Clipboard.Content.Formats[0].second).has_value());
    Run(TClipboardActionCommand::caPaste, Print(1));
    EXPECT_EQ(Print(1)->PictureDefs.Count(), 0);
}

TEST_F(ClipboardCommandTest, ContentOnlyCutLeavesAnEmptyFrameThatUndoRefills)
{
    AddFrame(0, 60, 40, 20, 20, QStringLiteral("/photos/a.jpg"));
    // With contentOnly set, the cut takes the photo out and leaves the frame in its place.
    Run(TClipboardActionCommand::caCut, Print(0)->PictureDefs.GetItem(0), true);
    ASSERT_EQ(Print(0)->PictureDefs.Count(), 1);
    EXPECT_TRUE(Print(0)->PictureDefs.GetItem(0)->Photo->File.isEmpty());

    Buffer.Undo();
    // Undo must refill the existing frame and not add a second one. The frame is looked up by
    // index again, so the test does not depend on undo keeping the same object.
    ASSERT_EQ(Print(0)->PictureDefs.Count(), 1);
    EXPECT_EQ(Print(0)->PictureDefs.GetItem(0)->Photo->File, QStringLiteral("/photos/a.jpg"));
}

TEST_F(ClipboardCommandTest, CutRemovesTheElementOnlyWhenItsCopyReachedTheClipboard)
{
    AddFrame(0, 60, 40, 20, 20, QStringLiteral("/photos/a.jpg"));
    AddLabel(0, 100, 80, QStringLiteral("kept"));
    // A cut that removed the element although the clipboard refused the copy would lose it, so
    // both kinds of element must stay and Delivered() must say false.
    Clipboard.Refuse = true;
    EXPECT_FALSE(Run(TClipboardActionCommand::caCut, Print(0)->PictureDefs.GetItem(0))->Delivered());
    EXPECT_FALSE(Run(TClipboardActionCommand::caCut, Print(0)->LabelDefs.GetItem(0))->Delivered());
    EXPECT_EQ(Print(0)->PictureDefs.Count(), 1);
    EXPECT_EQ(Print(0)->LabelDefs.Count(), 1);

    // The same frame is cut again with the clipboard open, which shows that the refusal alone had
    // kept it.
    Clipboard.Refuse = false;
    EXPECT_TRUE(Run(TClipboardActionCommand::caCut, Print(0)->PictureDefs.GetItem(0))->Delivered());
    EXPECT_EQ(Print(0)->PictureDefs.Count(), 0);
}

TEST_F(ClipboardCommandTest, RedoPastesWhatTheFirstPasteRead)
{
    Run(TClipboardActionCommand::caCopy, AddFrame(0, 60, 40, 20, 20, QStringLiteral("/photos/a.jpg")));
    Run(TClipboardActionCommand::caPaste, Print(1));
    Buffer.Undo();
    EXPECT_EQ(Print(1)->PictureDefs.Count(), 0);

    // Another program fills the clipboard meanwhile.
    Clipboard.Content = {};
    Clipboard.Content.Text = QStringLiteral("other");
    Clipboard.Content.Formats.emplace_back(kClipboardFormatLabel, ClipboardXMLBytes(QStringLiteral("<label_def/>")));
    // Redo must use the data the command read at its first run. If it read the clipboard again, it
    // would find the label format and paste a label instead of the frame.
    Buffer.Redo();
    ASSERT_EQ(Print(1)->PictureDefs.Count(), 1);
    EXPECT_EQ(Print(1)->LabelDefs.Count(), 0);
}

} // namespace
} // namespace woc
