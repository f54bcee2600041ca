// The editor's copy, cut and paste of selected elements with an in-memory clipboard: the
// selection list, the element limit's warning, and a pasted text's automatic-layout switch.
#include "editor/photobook/clipboard_actions.h"

#include "editor/commands/clipboard_port.h"
#include "editor/commands/undo_buffer.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/vector_panel_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

// Gives each test two collage pages of 200 by 100 with one left area each: page 0 is the source of
// copies and cuts, page 1 the target of pastes. Env refers to the fixture's members by address.
class ClipboardActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i) {
            auto page = std::make_unique<TPageDef>(&Document);
            page->HCenter = 100;
        page->VCenter = 50;
        page->HSize = 200;
        page->VSize = 100;
            page->Collage = true;
            TPageDef* raw = Document.Pages.GetItem(Document.InsertPage(std::move(page), -1));
            auto area = std::make_unique<TPrintDef>(raw);
            area->HCenter = 100;
        area->VCenter = 50;
        area->HSize = 200;
        area->VSize = 100;
            area->Tag = 0x1;
            raw->InsertPrintDef(std::move(area), -1);
        }
        Env.Document = &Document;
        Env.UndoBuffer = &Buffer;
        Env.Clipboard = &Clipboard;
        Env.Warn = [this](const QString& text) { Warnings << text; };
    }

    TPrintDef* Print(int page) { return Document.Pages.GetItem(page)->PrintDefs.GetItem(0); }

    // Inserts straight into the model without going through Env. The area owns the label, so the
    // returned pointer must not be used once the label is deleted or cut.
    TLabelDef* AddLabel(int page, double x, const QString& text)
    {
        TLabelDef* label = Print(page)->LabelDefs.GetItem(Print(page)->InsertLabelDef(nullptr, -1));
        label->SetRect(x, 30, 40, 10);
        label->Text->SetWideText(text);
        return label;
    }

    TMemoryClipboard Clipboard;
    TMultiPageDef Document;
    // Declared after Document, so the buffer and its recorded steps are destroyed while the
    // document still exists.
    TUndoBuffer Buffer{100};
    TClipboardActionEnv Env;
    QStringList Warnings;
};

// Two elements are selected but only the label becomes a child of the list. The panel lives on the
// stack and is never inserted into the area.
TEST_F(ClipboardActionsTest, CopyListHoldsTextsAndFramesButNoVectorPanels)
{
    TLabelDef* label = AddLabel(0, 50, QStringLiteral("Title"));
    TVectorPanelDef panel(Print(0));
    panel.SetRect(120, 50, 30, 30);
    const std::unique_ptr<TXMLDocument> list = BuildCopyList(*Print(0), {label, &panel});
    const TXMLNode root = list->DocumentElement();
    EXPECT_EQ(root.NodeName(), QByteArray("vantilo_copy_paste_list"));
    EXPECT_EQ(root.GetAttribute("client_h_size"), QStringLiteral("200"));
    EXPECT_EQ(root.GetAttribute("client_v_size"), QStringLiteral("100"));
    EXPECT_EQ(root.GetAttribute("left_side"), QStringLiteral("true"));
    EXPECT_FALSE(root.HasAttribute("double_sided"));
    ASSERT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(root.Child(0).NodeName(), QByteArray("label_def"));
}

TEST_F(ClipboardActionsTest, TooManyPastedElementsWarnAndLeaveTheStepInTheBuffer)
{
    std::vector<TGraphicDef*> frames;
    for (int i = 0; i < 101; ++i) {
        TPictureDef* frame = Print(0)->PictureDefs.GetItem(Print(0)->InsertPictureDef(nullptr, -1));
        // Twenty frames fill a row; the last, i = 100, starts row 5 at x = 5, y = 5 + 5 * 15 = 80,
        // so the coordinates stay within the 200 by 100 area.
        frame->SetRect(5 + (i % 20) * 9, 5 + (i / 20) * 15, 4, 4);
        frames.push_back(frame);
    }
    ASSERT_TRUE(CopySelectedElements(Env, Print(0), frames));
    const int steps = Buffer.GetCount();

    EXPECT_TRUE(PasteElements(Env, Print(1)).empty());
    EXPECT_EQ(Warnings, QStringList{QString::fromUtf8(kTooManyPastedElements)});
    EXPECT_EQ(Print(1)->PictureDefs.Count(), 0);
    // The rejected paste still leaves one step although the page gained nothing, so an Undo
    // straight after it must change nothing there.
    EXPECT_EQ(Buffer.GetCount(), steps + 1);
    Buffer.Undo();
    EXPECT_EQ(Print(1)->PictureDefs.Count(), 0);
}

TEST_F(ClipboardActionsTest, APastedTextSwitchesAutomaticLayoutOffAndOneUndoRestoresBoth)
{
    ASSERT_TRUE(CopySelectedElements(Env, Print(0), {AddLabel(0, 50, QStringLiteral("Title"))}));
    Print(1)->SetOstrevoEnabled(true);
    // Without this check the later EXPECT_FALSE could pass simply because the switch was never on.
    ASSERT_TRUE(Print(1)->OstrevoEnabled);

    const std::vector<TGraphicDef*> pasted = PasteElements(Env, Print(1));
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(Print(1)->LabelDefs.Count(), 1);
    EXPECT_FALSE(Print(1)->OstrevoEnabled);

    Buffer.Undo();
    EXPECT_EQ(Print(1)->LabelDefs.Count(), 0);
    EXPECT_TRUE(Print(1)->OstrevoEnabled);
}

// With Refuse set the clipboard takes nothing, so the cut must return false and keep the label;
// otherwise the element would be lost from both places.
TEST_F(ClipboardActionsTest, ACutRemovesOnlyWhatReachedTheClipboard)
{
    TLabelDef* label = AddLabel(0, 50, QStringLiteral("Title"));
    Clipboard.Refuse = true;
    EXPECT_FALSE(CutSelectedElements(Env, Print(0), {label}));
    EXPECT_EQ(Print(0)->LabelDefs.Count(), 1);

    Clipboard.Refuse = false;
    EXPECT_TRUE(CutSelectedElements(Env, Print(0), {Print(0)->LabelDefs.GetItem(0)}));
    EXPECT_EQ(Print(0)->LabelDefs.Count(), 0);
    Buffer.Undo();
    EXPECT_EQ(Print(0)->LabelDefs.Count(), 1);
}

// The area's new arrangement belongs to the cut or the paste: one undo takes both back.
TEST_F(ClipboardActionsTest, TheLayoutAfterACutOrAPasteIsPartOfItsStep)
{
    // -1 means the layout callback has not run. The callback records how deep the undo grouping is
    // at that moment and writes a file name into the area's photo as a visible trace of the
    // layout.
    int depthSeen = -1;
    Env.ApplyAutoLayout = [&](TPrintDef* area) {
        depthSeen = Buffer.GetGroupDepth();
        area->Photo->File = QStringLiteral("/laid/out.jpg");
    };
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut" : "paste");
        depthSeen = -1;
        Buffer.Clear();
        ASSERT_TRUE(CopySelectedElements(Env, Print(0), {AddLabel(0, 50, QStringLiteral("Title"))}));
        // Counted after the copy, so the comparison below covers the cut or paste alone.
        const int steps = Buffer.GetCount();
        if (cut)
            ASSERT_TRUE(CutSelectedElements(Env, Print(0), {Print(0)->LabelDefs.GetItem(0)}));
        else
            ASSERT_EQ(PasteElements(Env, Print(1)).size(), 1u);
        EXPECT_EQ(depthSeen, 1) << "laid out inside the open step";
        EXPECT_EQ(Buffer.GetCount(), steps + 1);
        const int page = cut ? 0 : 1;
        EXPECT_EQ(Print(page)->Photo->File, QStringLiteral("/laid/out.jpg"));
        Buffer.Undo();
        // The callback wrote to the area directly, yet Undo has to clear the file name again, so
        // the step must cover the layout's change as well as the label's.
        EXPECT_TRUE(Print(page)->Photo->File.isEmpty());
        EXPECT_EQ(Print(page)->LabelDefs.Count(), cut ? 1 : 0);
        // After either case page 0 still holds its label. Removing it makes item 0 the next case's
        // own label and keeps the expected counts at 1 and 0.
        while (Print(0)->LabelDefs.Count() > 0)
            Print(0)->DeleteLabelDef(0);
    }
}

} // namespace
} // namespace woc
