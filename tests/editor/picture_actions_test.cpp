// The picture and text actions on a designer showing a small page: what each needs (a picture
// frame, a selection, a print area), the area handling on pages of fixed layout, removal and
// layer order as single steps, the rotation codes, and the popup menu's stored point.
#include "editor/photobook/picture_actions.h"

#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "foundation/text/utf8_string_list.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

namespace woc {
namespace {

// One page of 200 x 100 mm with one print area: two frames with photos at (20, 30) and
// (80, 30), one text label below them.
class PictureActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Centre and size describe the same span: 100 with a size of 200 covers 0 to 200 mm, so
        // page and print area coincide.
        auto page = std::make_unique<TPageDef>(&Document);
        page->HCenter = 100;
        page->VCenter = 50;
        page->HSize = 200;
        page->VSize = 100;
        Page = Document.Pages.GetItem(Document.InsertPage(std::move(page), -1));
        auto area = std::make_unique<TPrintDef>(Page);
        area->HCenter = 100;
        area->VCenter = 50;
        area->HSize = 200;
        area->VSize = 100;
        Print = Page->PrintDefs.GetItem(Page->InsertPrintDef(std::move(area), -1));
        for (int i = 0; i < 2; ++i) {
            // InsertPictureDef gets a null definition and still yields a usable element, which is
            // then fetched by the returned index. The same holds for the label below.
            TPictureDef* frame = Print->PictureDefs.GetItem(Print->InsertPictureDef(nullptr, -1));
            frame->SetRect(20 + 60 * i, 30, 40, 30);
            const QString file = QStringLiteral("/photos/%1.jpg").arg(i);
            frame->Photo->SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
        }
        Print->LabelDefs.GetItem(Print->InsertLabelDef(nullptr, -1))->SetRect(20, 70, 60, 20);
        Designer.resize(440, 240);
        // The designer and the target share one undo buffer, so the counts in the tests cover
        // whatever either of them records.
        Designer.UndoBuffer = &Buffer;
        Designer.SetPageDef(Page);
        Target.Designer = &Designer;
        Target.Buffer = &Buffer;
        // The context is built by a callback, so an action gets one made from the designer at the
        // time it asks, not from the state at set-up.
        Target.MakeContext = [this] { return Designer.CreateEditingContext(); };
    }

    // Takes the page off the designer while the document and the undo buffer still exist. The
    // members are destroyed afterwards in reverse order of declaration, which is why Document
    // stands first.
    void TearDown() override { Designer.SetPageDef(nullptr); }

    // The helpers look the areas up on every call and hand out plain pointers that own nothing. A
    // pointer kept across SetPageDef may no longer belong to the page shown.
    TPrintArea* PrintArea() { return Designer.GetPageArea()->PrintAreas()[0].get(); }
    TGraphicArea* Frame(int index) { return PrintArea()->PictureAreas()[size_t(index)].get(); }
    TGraphicArea* Label() { return PrintArea()->LabelAreas()[0].get(); }
    QString Photo(int index) const { return Print->PictureDefs.GetItem(index)->Photo->File; }
    void Select(std::initializer_list<IDesignerArea*> areas)
    {
        Designer.ClearSelection();
        bool first = true;
        for (IDesignerArea* area : areas) {
            // The second argument tells whether to add to the selection: false for the first area,
            // true for those after it.
            Designer.SelectArea(area, !first);
            first = false;
        }
    }

    TMultiPageDef Document;
    TPageDef* Page = nullptr;
    TPrintDef* Print = nullptr;
    TUndoBuffer Buffer{20};
    TProductDesigner Designer;
    TOperationTarget Target;
};

TEST_F(PictureActionsTest, FrameActionsNeedAPictureFrame)
{
    const std::function<bool()> actions[] = {
        [&] { return MovePictureInFrame(Target, 0, -1); }, [&] { return ZoomPictureInFrame(Target, true); },
        [&] { return SetPictureShape(Target, 3); },       [&] { return SetPictureBIO(Target, true); },
        [&] { return FitPictureToPhoto(Target); },
    };
    int index = 0;
    for (const auto& action : actions) {
        SCOPED_TRACE(index++);
        // Clearing per action lets the counts 0 and 1 speak of this action alone. The changes are
        // not undone, so later actions work on a frame the earlier ones have altered.
        Buffer.Clear();
        Select({Label()});
        EXPECT_FALSE(action()) << "a text is no frame";
        EXPECT_EQ(Buffer.GetCount(), 0);
        Select({Frame(1)});
        EXPECT_TRUE(action());
        EXPECT_EQ(Buffer.GetCount(), 1);
    }
}

TEST_F(PictureActionsTest, AreaHandlingEmptiesOnFixedPagesAndRemovesElsewhere)
{
    struct Row {
        uint8_t fixedMode;
        bool onlyText;
        bool labelsAllowed;
        bool empties;
    };
    // Areas are emptied when the layout mode is set, unless only texts are selected and labels are
    // allowed. So {1, true, true} removes the label, while {1, false, true} empties the frame and
    // keeps both elements.
    const Row rows[] = {
        {1, false, false, true}, {1, false, true, true}, {1, true, false, true},
        {1, true, true, false},  {0, false, false, false}, {0, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.fixedMode) << row.onlyText << row.labelsAllowed);
        Buffer.Clear();
        Page->SetFixedLayoutMode(row.fixedMode);
        if (row.onlyText)
            Select({Label()});
        else
            Select({Frame(0), Label()});
        ASSERT_TRUE(HandleSelectedAreas(Target, row.labelsAllowed));
        ASSERT_EQ(Buffer.GetCount(), 1) << "one step";
        if (row.empties) {
            // Emptying keeps every element in the model. Only the photo of a selected frame goes,
            // so frame 0 keeps its file when just the label was selected.
            EXPECT_EQ(Print->PictureDefs.Count(), 2);
            EXPECT_EQ(Print->LabelDefs.Count(), 1);
            EXPECT_EQ(Photo(0), row.onlyText ? QStringLiteral("/photos/0.jpg") : QString());
        } else {
            EXPECT_EQ(Buffer.GetCommands().GetItem(0)->Caption, QStringLiteral("Delete image area"));
            EXPECT_EQ(Print->LabelDefs.Count(), 0);
            // With only the text selected both frames stay. Otherwise frame 0 was selected too and
            // one of the two is left.
            EXPECT_EQ(Print->PictureDefs.Count(), row.onlyText ? 2 : 1);
        }
        Buffer.Undo();
        // After the undo the page and print area are read again from the document, because the old
        // pointers need not be the restored objects. Setting the page on the designer then gives
        // the next row areas that match the model.
        Print = Document.Pages.GetItem(0)->PrintDefs.GetItem(0);
        Page = Document.Pages.GetItem(0);
        EXPECT_EQ(Print->PictureDefs.Count(), 2);
        EXPECT_EQ(Print->LabelDefs.Count(), 1);
        EXPECT_EQ(Photo(0), QStringLiteral("/photos/0.jpg"));
        Designer.SetPageDef(Page);
    }
}

TEST_F(PictureActionsTest, LayerOrderOfTheSelectedFramesIsOneStep)
{
    Select({Frame(1)});
    // Level 1 sends the frame to the back, so the photo of frame 1 is now found at index 0.
    ASSERT_TRUE(ChangePictureLevel(Target, 1));
    EXPECT_EQ(Photo(0), QStringLiteral("/photos/1.jpg")) << "to the back: first in drawing order";
    EXPECT_EQ(Buffer.GetCount(), 1);
    Buffer.Undo();
    // Goes through the document instead of Photo(0), since that helper uses the Print pointer
    // taken before the undo.
    EXPECT_EQ(Document.Pages.GetItem(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0)->Photo->File,
              QStringLiteral("/photos/0.jpg"));
    Designer.SetPageDef(Document.Pages.GetItem(0));
    Select({Label()});
    EXPECT_FALSE(ChangePictureLevel(Target, 0)) << "texts have no layer action";
}

TEST_F(PictureActionsTest, NoRotationWithoutAFrameAndANewTextField)
{
    EXPECT_FALSE(RotatePicture(Target, nullptr, 0));

    // Without a current print area the insertion is refused. The single undo step counted at the
    // end also shows that this refused call recorded nothing.
    Designer.SetCurrentPrintArea(nullptr);
    EXPECT_FALSE(InsertTextField(Target, 0));
    Designer.SetCurrentPrintArea(PrintArea());
    ASSERT_TRUE(InsertTextField(Target, 0x000000));
    EXPECT_EQ(Print->LabelDefs.Count(), 2);
    EXPECT_EQ(Buffer.GetCount(), 1);
}

TEST_F(PictureActionsTest, ThePopupPointIsTheOneStoredWhenTheMenuOpened)
{
    TPopupPoints points;
    QMenu menu;
    QAction* item = menu.addAction(QStringLiteral("Rotate"));
    // The parent is the designer, so this action belongs to no menu and no stored point can be
    // found through it.
    QAction* other = new QAction(&Designer);
    EXPECT_EQ(points.PrintArea(item), nullptr) << "never opened";

    // The point is stored for the menu and is found both through the menu itself and through an
    // action in it.
    points.Remember(&menu, PrintArea(), {30, 40});
    QPoint at;
    EXPECT_EQ(points.PrintArea(item, &at), PrintArea());
    EXPECT_EQ(at, QPoint(30, 40));
    EXPECT_EQ(points.PrintArea(&menu), PrintArea());
    EXPECT_EQ(points.PrintArea(other), nullptr) << "an action of no menu";

    // Opened on the page area: no print area to act on.
    points.Remember(&menu, Designer.GetPageArea(), {5, 5});
    EXPECT_EQ(points.PrintArea(item), nullptr);
    QWidget* area = nullptr;
    // Lookup reports whatever widget was remembered, while PrintArea answers only if that widget
    // is a print area. Hence the page area is found here although the call above gave null.
    EXPECT_TRUE(points.Lookup(item, area, at));
    EXPECT_EQ(area, Designer.GetPageArea());

    // The area went away with its page.
    points.Remember(&menu, PrintArea(), {1, 1});
    // Removing the page ends its print area. Lookup must then answer false and not hand back a
    // pointer to a destroyed widget.
    Designer.SetPageDef(nullptr);
    EXPECT_FALSE(points.Lookup(item, area, at));
}

TEST_F(PictureActionsTest, TheStandardFontKeepsTheText)
{
    TLabelDef* label = Print->LabelDefs.GetItem(0);
    label->Text->SetUtf8Text("Summer\r\nby the sea");
    // The text with its CR LF break must count as two lines before the font is set. Otherwise the
    // final comparison would not show that the break survived.
    const QList<QByteArray> lines = label->Text->Utf8Items();
    ASSERT_EQ(lines.size(), 2);
    TWOCFont font;
    font.SetName("DejaVu Serif");
    font.SetSize(18);
    Select({Frame(0)});
    EXPECT_FALSE(SetLabelFont(Target, font, 1)) << "a frame has no font";
    Select({Label()});
    ASSERT_TRUE(SetLabelFont(Target, font, 1));
    // One step in all: the refused call on the frame left nothing in the buffer.
    EXPECT_EQ(Buffer.GetCount(), 1);
    EXPECT_EQ(label->Font->GetName(), QByteArray("DejaVu Serif"));
    EXPECT_EQ(label->Text->Utf8Items(), lines);
}

} // namespace
} // namespace woc
