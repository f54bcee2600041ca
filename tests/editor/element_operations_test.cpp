// The editor's operations on the selection and on pasted pages, on a designer showing a small
// page: key moves as undo steps and their limits, the decoration transfer's group and its modes,
// the fit rules of a pasted page (also for data another program put on the clipboard), and the
// brightness rule of the picture improvement switch.
#include "editor/photobook/element_operations.h"

#include "app/core/woc_app.h"
#include "editor/photobook/editor_application.h"
#include "common/scripted_dialogs.h"
#include "editor/commands/designer_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "foundation/errors/woc_error.h"
#include "model/documents/multi_page_def.h"
#include "imaging/fonts/woc_font.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <stdexcept>

namespace woc {
namespace {

// One page of 200 x 100 mm with two print areas of 100 x 100: the left one holds two frames
// of 20 x 20 mm at (20, 30) and (60, 30), the right one none.
class ElementOperationsTest : public ::testing::Test {
protected:
    // The document tree is complete before the designer gets the page at the end, so the designer
    // builds its areas from finished data. Inserting hands over the unique_ptr and returns an
    // index, which is turned back into a raw pointer for further use.
    void SetUp() override
    {
        auto page = std::make_unique<TPageDef>(&Document);
        page->HCenter = 100;
        page->VCenter = 50;
        page->HSize = 200;
        page->VSize = 100;
        Page = Document.Pages.GetItem(Document.InsertPage(std::move(page), -1));
        for (int a = 0; a < 2; ++a) {
            auto area = std::make_unique<TPrintDef>(Page);
            // The centres come out at 50 and 150, so the areas cover 0 to 100 and 100 to 200 mm
            // and together fill the page.
            area->HCenter = 50 + 100 * a;
            area->VCenter = 50;
            area->HSize = 100;
            area->VSize = 100;
            TPrintDef* print = Page->PrintDefs.GetItem(Page->InsertPrintDef(std::move(area), -1));
            // The test on a in the loop condition keeps the right area free of frames. SetRect
            // takes the centre first, then the size: i = 0 gives the centre (20, 30) and i = 1
            // gives (60, 30).
            for (int i = 0; a == 0 && i < 2; ++i)
                print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1))->SetRect(20 + 40 * i, 30, 20, 20);
        }
        Designer.resize(440, 240);
        Designer.UndoBuffer = &Buffer;
        Designer.SetPageDef(Page);
        // The target points at the fixture's own designer and buffer, so a test can call the free
        // functions and read their effects from these members.
        Target.Designer = &Designer;
        Target.Buffer = &Buffer;
        Target.MakeContext = [this] { return Designer.CreateEditingContext(); };
    }

    // Takes the page away from the designer while the document still exists; the members are
    // destroyed after this, in reverse order of declaration.
    void TearDown() override { Designer.SetPageDef(nullptr); }

    // Looks the area up in the designer's current page area on every call instead of storing it,
    // so the result follows a new SetPageDef. The index is not checked, so the area has to exist.
    TPrintArea* PrintArea(int index) { return Designer.GetPageArea()->PrintAreas()[size_t(index)].get(); }
    TGraphicArea* Frame(int index) { return PrintArea(0)->PictureAreas()[size_t(index)].get(); }
    // Goes through Page, so it is right only as long as Page points into the current document
    // content.
    TPictureDef* FrameDef(int index) { return Page->PrintDefs.GetItem(0)->PictureDefs.GetItem(index); }

    TMultiPageDef Document;
    // Not owned: it points into Document. After an undo that restores the whole book it has to be
    // fetched again, as the auto layout test does.
    TPageDef* Page = nullptr;
    TUndoBuffer Buffer{20};
    TProductDesigner Designer;
    TOperationTarget Target;
};

// Two steps up take the centre from 30 over 25 to 20. Both are recorded separately, so one undo
// gives back 5 mm and not the full 10.
TEST_F(ElementOperationsTest, EachMoveIsOneUndoStepOfFiveMillimetres)
{
    Designer.SelectArea(Frame(0), false);
    ASSERT_EQ(Designer.GetCurrentElement(), Frame(0));
    EXPECT_TRUE(MoveSelectedElements(Target, 0, -1));
    EXPECT_TRUE(MoveSelectedElements(Target, 0, -1));
    EXPECT_DOUBLE_EQ(FrameDef(0)->VCenter, 20);
    ASSERT_EQ(Buffer.GetCount(), 2);
    EXPECT_EQ(Buffer.GetUndoCaption(), "Move multiple objects");
    Buffer.Undo();
    EXPECT_DOUBLE_EQ(FrameDef(0)->VCenter, 25);
    Buffer.Undo();
    EXPECT_DOUBLE_EQ(FrameDef(0)->VCenter, 30);
    // A redo moves again: the bounds commands keep the new bounds.
    Buffer.Redo();
    EXPECT_DOUBLE_EQ(FrameDef(0)->VCenter, 25);
    EXPECT_DOUBLE_EQ(FrameDef(0)->HCenter, 20);
}

// The centre of a 20 mm frame whose top edge lies `room` millimetres below the highest place the
// frame may take.
double CentreWithRoomAbove(TPictureDef* frame, double room)
{
    // The frame is first put at a known height, so that the highest allowed top is read from
    // there. Adding the room and half of the 20 mm height turns a top edge into a centre: with a
    // bounds top of 0 and 2 mm of room the result is 12. The caller has to set the returned centre
    // itself, as the frame is left at 30.
    frame->SetRect(frame->HCenter, 30, 20, 20);
    return frame->GetBoundsTop() + room + 10;
}

TEST_F(ElementOperationsTest, MovesAreLimitedFromWhereTheElementsAreNow)
{
    struct Case {
        const char* name;
        double room;      // millimetres the frame may still go up
        bool staleBackup; // a backup from an earlier position is still there
        bool recorded;
        // The expected way up, which is the smaller of the 5 mm step and the room: 5 for a room of
        // 10, 2 for a room of 2, 0 for none.
        double moved;
    } cases[] = {
        {"room for a full step", 10, false, true, 5},
        {"two millimetres left", 2, false, true, 2},
        {"a leftover backup measures nothing", 2, true, true, 2},
        {"at the edge: nothing moves, nothing is recorded", 0, false, false, 0},
    };
    // One selection serves all cases. The buffer is not emptied between them either, which is why
    // the counts below are compared with the value taken before the move.
    Designer.SelectArea(Frame(0), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPictureDef* frame = FrameDef(0);
        const double centre = CentreWithRoomAbove(frame, c.room);
        // The backup is made with the centre at 30, and the frame is then placed elsewhere. The
        // expected 2 mm can be met only if the limit is measured from the current place and not
        // from the backup.
        if (c.staleBackup) {
            frame->SetRect(20, 30, 20, 20);
            frame->MakeBackup();
        }
        frame->SetRect(20, centre, 20, 20);
        const int before = Buffer.GetCount();
        // The return value and the undo buffer have to agree: a move of zero returns false and
        // adds no step.
        EXPECT_EQ(MoveSelectedElements(Target, 0, -1), c.recorded);
        EXPECT_NEAR(frame->VCenter, centre - c.moved, 1e-9);
        EXPECT_EQ(Buffer.GetCount(), before + (c.recorded ? 1 : 0));
    }
}

// The second frame has 2 mm left and the first one more, yet both go up by 2, to 28 and high - 2,
// so their distance to each other is kept. One undo brings both back.
TEST_F(ElementOperationsTest, SeveralElementsMoveByTheOffsetTheTightestAllows)
{
    const double high = CentreWithRoomAbove(FrameDef(1), 2);
    FrameDef(1)->SetRect(60, high, 20, 20);
    Designer.SelectArea(Frame(0), false);
    // True adds the frame to the selection, where false in the line before starts a new one.
    Designer.SelectArea(Frame(1), true);
    ASSERT_EQ(Designer.Selection().size(), 2u);
    EXPECT_TRUE(MoveSelectedElements(Target, 0, -1));
    EXPECT_NEAR(FrameDef(0)->VCenter, 28, 1e-9);
    EXPECT_NEAR(FrameDef(1)->VCenter, high - 2, 1e-9);
    EXPECT_EQ(Buffer.GetCount(), 1);
    Buffer.Undo();
    EXPECT_NEAR(FrameDef(0)->VCenter, 30, 1e-9);
    EXPECT_NEAR(FrameDef(1)->VCenter, high, 1e-9);
}

TEST_F(ElementOperationsTest, DecoTransferRecordsOneGroupAndRefusesUnknownModes)
{
    std::vector<TGraphicArea*> dropped;
    // Stands in for the real drop: it notes which frame was offered and reports that the frame
    // took it. That answer is what lets mode 2 stop after the first frame.
    auto drop = [&](TGraphicArea* frame) {
        dropped.push_back(frame);
        return true;
    };
    struct Case {
        const char* name;
        int mode;
        bool selectSecond;
        bool rightArea; // the current print area is the one without frames
        bool continueAfterDrop;
        size_t drops;
    } cases[] = {
        {"mode 1, the selected frame", 1, true, false, false, 1},
        {"mode 1, nothing selected: the first frame", 1, false, false, false, 1},
        {"mode 2 stops at the first frame that took it", 2, false, false, false, 1},
        {"mode 2 goes on when asked", 2, false, false, true, 2},
        {"mode 3, the whole page", 3, false, true, true, 2},
    };
    // The selection and the current print area stay in the designer from one case to the next, so
    // both are set anew before the transfer. In the last case the current area has no frames, and
    // the two drops show that mode 3 reaches the frames of the other area.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Designer.ClearSelection();
        Designer.SetCurrentPrintAreaIndex(c.rightArea ? 1 : 0);
        if (c.selectSecond)
            Designer.SelectArea(Frame(1), false);
        dropped.clear();
        const int before = Buffer.GetCount();
        TransferDecoToFrames(Target, c.mode, c.continueAfterDrop, drop);
        EXPECT_EQ(dropped.size(), c.drops);
        // The check for an empty list protects front(), because a failed EXPECT above does not end
        // the test.
        if (c.selectSecond && !dropped.empty()) {
            EXPECT_EQ(dropped.front(), Frame(1));
        }
        // The drop records nothing itself, so this one step is the group. A depth of 0 afterwards
        // shows that the group was closed again.
        EXPECT_EQ(Buffer.GetCount(), before + 1);
        EXPECT_EQ(Buffer.GetUndoCaption(), "Assign effect to multiple pictures.");
        EXPECT_EQ(Buffer.GetGroupDepth(), 0);
    }

    // Nothing selected and no frame on the page: nothing is dropped, the group is recorded.
    Designer.ClearSelection();
    TPrintDef* print = Page->PrintDefs.GetItem(0);
    // Deleting index 0 until the count is zero works because the remaining frames move down. Mode
    // 1 then has neither a selected frame nor a first frame to fall back on.
    while (print->PictureDefs.Count() > 0)
        print->DeletePictureDef(0);
    dropped.clear();
    const int before = Buffer.GetCount();
    TransferDecoToFrames(Target, 1, false, drop);
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(Buffer.GetCount(), before + 1);
    EXPECT_EQ(Buffer.GetUndoCaption(), "Assign effect to multiple pictures.");

    // A try block instead of EXPECT_THROW, because the code, the source tag and the detail of the
    // exception are checked too. ADD_FAILURE is reached only if nothing was thrown.
    try {
        TransferDecoToFrames(Target, 4, false, drop);
        ADD_FAILURE() << "mode 4 was taken";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_EQ(e.Error().SourceTag, QByteArray("PB.TD"));
        EXPECT_TRUE(e.Error().Detail.contains("invalid transfermode"));
    }
    EXPECT_EQ(Buffer.GetGroupDepth(), 0) << "the group is closed after the failure";
}

// The return value is the new state of the switch: true after the first call, false after the
// second.
TEST_F(ElementOperationsTest, TogglingAutoLayoutTwiceGivesTwoStepsAndLaysOutOnlyWhenSwitchedOn)
{
    TPrintDef* print = Page->PrintDefs.GetItem(0);
    print->OstrevoEnabled = false;
    int layouts = 0;
    // Counts the call before it throws, so the test sees both that the layout was tried and that
    // ToggleAutoLayout does not let the exception out. The switch has to stay on and the step has
    // to be recorded all the same.
    const auto layOut = [&] {
        ++layouts;
        throw std::runtime_error("no layout for this picture count");
    };
    EXPECT_TRUE(ToggleAutoLayout(*print, Target, layOut));
    EXPECT_TRUE(print->OstrevoEnabled) << "a failing layout leaves the switch on";
    EXPECT_EQ(layouts, 1);
    EXPECT_FALSE(ToggleAutoLayout(*print, Target, layOut));
    EXPECT_FALSE(print->OstrevoEnabled);
    EXPECT_EQ(layouts, 1) << "switching off lays nothing out";
    ASSERT_EQ(Buffer.GetCount(), 2);
    EXPECT_EQ(Buffer.GetUndoCaption(), "Auto-Layout on/off");
    EXPECT_EQ(Buffer.GetGroupDepth(), 0);
    // Each undo restores the whole book; the designer then shows the restored page, as the
    // editor does after an undo.
    const auto undo = [this] {
        // The order matters: the undo comes first, then Page is fetched from the restored
        // document, then the designer gets it. The print pointer from the start of the test is not
        // used after this; the checks go through Page.
        Buffer.Undo();
        Page = Document.Pages.GetItem(0);
        Designer.SetPageDef(Page);
    };
    // The first undo takes back the switching off, so the switch is on again; the second takes
    // back the switching on.
    undo();
    EXPECT_TRUE(Page->PrintDefs.GetItem(0)->OstrevoEnabled);
    undo();
    EXPECT_FALSE(Page->PrintDefs.GetItem(0)->OstrevoEnabled);
}

// ---- Page paste ----

QByteArray WideText(const QString& text)
{
    // The clipboard form is UTF-16 in the machine's byte order with a closing zero character. Each
    // code unit takes two bytes, so a text of 3 units gives 6 bytes and the 2 zero bytes make it
    // 8.
    QByteArray data(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    data.append(2, '\0');
    return data;
}

// The centre is half of the size, so 200 x 100 is written with the centre (100, 50).
QByteArray PageFormat(double width, double height)
{
    return WideText(QStringLiteral("<print_area_clipboard><print_def client_h_center=\"%1\" client_v_center=\"%2\" "
                                   "client_h_size=\"%3\" client_v_size=\"%4\"/></print_area_clipboard>")
                        .arg(width / 2)
                        .arg(height / 2)
                        .arg(width)
                        .arg(height));
}

// The heights have to match. The width may be equal, half of the destination's, or double if the
// page has two areas: 200 onto 100 fits with two areas and not with one. Empty data fits, since
// there is no format to compare, while data that is there but cannot be read is refused.
TEST(PastePageTest, FitRulesForTheDestinationPage)
{
    struct Case {
        const char* name;
        QByteArray data;
        // The size the destination is compared by, width first; areas is the number of its print
        // areas.
        QSizeF current;
        int areas;
        bool fits;
    } cases[] = {
        {"same size", PageFormat(100, 100), {100, 100}, 2, true},
        {"half the destination's width", PageFormat(100, 100), {200, 100}, 1, true},
        {"double width onto a page of two areas", PageFormat(200, 100), {100, 100}, 2, true},
        {"double width onto a page of one area", PageFormat(200, 100), {100, 100}, 1, false},
        {"another height", PageFormat(100, 80), {100, 100}, 2, false},
        {"no page format on the clipboard", QByteArray(), {100, 100}, 1, true},
        {"not XML", WideText(QStringLiteral("just some text")), {100, 100}, 1, false},
        {"XML without a print area", WideText(QStringLiteral("<a><b/></a>")), {100, 100}, 1, false},
        {"broken XML", WideText(QStringLiteral("<a><print_def client_h_size=\"100\"")), {100, 100}, 1, false},
        {"odd byte count", QByteArray("<\0a", 3), {100, 100}, 1, false},
        {"larger than the limit", PageFormat(100, 100) + QByteArray(kMaxPastedPageBytes, ' '), {100, 100}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PastedPageFits(c.data, c.current, c.areas), c.fits);
    }
    EXPECT_STREQ(PageDoesNotFitMessage(), "The page you are trying to paste doesn't fit into the destination page");
}

// Width and height differ on purpose of the check: 150 and 75 would show it if the two were
// swapped while reading.
TEST(PastePageTest, ThePastedPrintAreaKeepsItsSize)
{
    const std::unique_ptr<TPrintDef> print = ReadPastedPrintArea(PageFormat(150, 75));
    // Ends the test on a null pointer, which the next lines would otherwise dereference.
    ASSERT_TRUE(print);
    EXPECT_DOUBLE_EQ(print->GetHSize(), 150);
    EXPECT_DOUBLE_EQ(print->GetVSize(), 75);
}

// The improvement stays on only for factor 1 together with the product default. A step is recorded
// when there is a photo to change; without one the switch is still set, but the undo buffer stays
// as it was.
TEST_F(ElementOperationsTest, BrightnessSwitchesImprovementAndChangesAPhotoAsOneStep)
{
    QTemporaryDir folder;
    const QString photo = folder.filePath("beach.png");
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    ASSERT_TRUE(image.save(photo));
    TPrintDef* print = Page->PrintDefs.GetItem(0);
    struct Case {
        const char* name;
        double factor;
        bool defaultBio;
        bool withPhoto;
        bool bio;
        int steps;
    } cases[] = {
        {"Normal with the product default", 1, true, true, true, 1},
        {"+25% switches it off", 1.25, true, true, false, 1},
        {"Normal without the product default", 1, false, true, false, 1},
        {"no photo: the switch only", 1, true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the opposite of the expected state, so a call that leaves the switch alone
        // fails in every case.
        print->Photo->SetBackendImageOptimization(!c.bio);
        if (c.withPhoto)
            print->SetBackgroundPhoto(photo);
        else
            print->Photo->ClearPhoto();
        const int before = Buffer.GetCount();
        SetPrintAreaBrightness(print, c.factor, c.defaultBio, Target);
        EXPECT_EQ(print->Photo->GetBackendImageOptimization(), c.bio);
        EXPECT_EQ(Buffer.GetCount(), before + c.steps);
    }
    SetPrintAreaBrightness(nullptr, 1, true, Target); // nothing to do
}

// A page empties when it is fixed, except when the selection is texts only and texts are allowed.
// On a free page the other two values do not matter for the result.
TEST(AreaHandlingTest, FixedLayoutPagesEmptyUnlessOnlyAllowedTextsAreSelected)
{
    struct Case {
        const char* name;
        bool fixedPage, onlyLabels, labelsAllowed, empties;
    } cases[] = {
        {"a picture on a fixed page is emptied", true, false, true, true},
        {"texts on a fixed page, texts always allowed: removed", true, true, true, false},
        {"texts on a fixed page, texts not always allowed: emptied", true, true, false, true},
        {"anything on a free page is removed", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AreaHandlingEmpties(c.fixedPage, c.onlyLabels, c.labelsAllowed), c.empties);
    }
}

// The same check runs three times on one frame: with the file there, after its removal, and once
// the frame is empty. Only the second run may bring up a dialog.
TEST_F(ElementOperationsTest, EditingAPictureWhoseFileIsGoneWarnsAndEmptiesTheFrame)
{
    TWOCApp app;
    TEditorApplication program(app);
    std::vector<test::TAskedDialog> asked;
    test::InstallScriptedDialogs(app, asked, {1});
    QTemporaryDir folder;
    const QString photo = folder.filePath("gone.png");
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(photo));
    TPictureDef* frame = FrameDef(0);
    frame->Photo->SetPhotoFile(photo, photo, false, QString(), paOutsideDefault, false);
    // Makes sure that the frame really refers to the file; otherwise a false answer later could
    // come from an empty frame and not from the missing file.
    ASSERT_EQ(frame->Photo->File, photo);
    EXPECT_TRUE(PictureFileReadyForEditing(*frame, &program));
    EXPECT_TRUE(asked.empty());

    // The file goes only after the frame has taken it, so the frame holds a path that leads
    // nowhere.
    ASSERT_TRUE(QFile::remove(photo));
    EXPECT_FALSE(PictureFileReadyForEditing(*frame, &program));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, QStringLiteral("The file \"%1\" does not exist!").arg(photo));
    EXPECT_EQ(asked[0].Params.Kind, mkWarning);
    EXPECT_TRUE(frame->Photo->File.isEmpty()) << "the frame is emptied";
    // An empty frame has nothing to edit and asks nothing.
    EXPECT_FALSE(PictureFileReadyForEditing(*frame, &program));
    // The count is still 1, so the third call returned false without a second warning.
    EXPECT_EQ(asked.size(), 1u);
}

// The step goes to the neighbour in the list and not by points: from 10 one up is 12 and one down
// is 8. At either end, for a size that is not listed and without a list, the current size comes
// back unchanged.
TEST(FontSizeTest, StepsWalkTheFontsListAndStayOutsideIt)
{
    const QList<int> sizes{8, 10, 12, 16};
    struct Case {
        const char* name;
        // A pointer, so that a row can stand for a font without a list by giving null.
        const QList<int>* list;
        int current, step, next;
    } cases[] = {
        {"one up", &sizes, 10, 1, 12},
        {"one down", &sizes, 10, -1, 8},
        {"above the largest", &sizes, 16, 1, 16},
        {"below the smallest", &sizes, 8, -1, 8},
        {"a size not in the list", &sizes, 11, 1, 11},
        {"a font without a list", nullptr, 11, -1, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NextFontSize(c.list, c.current, c.step), c.next);
    }
}

TEST_F(ElementOperationsTest, TextSizeStepsChangeTheSelectedTextsAsOneStep)
{
    TPrintDef* print = Page->PrintDefs.GetItem(0);
    TLabelDef* label = print->LabelDefs.GetItem(print->InsertLabelDef(nullptr, -1));
    label->SetRect(50, 80, 60, 10);
    label->Font->SetSize(10);
    // The label was inserted after the page was handed to the designer, so this also checks that
    // the designer has an area for it without a new SetPageDef.
    ASSERT_EQ(PrintArea(0)->LabelAreas().size(), 1u);
    const QList<int> sizes{8, 10, 12};
    // Gives the same list whatever it is asked for. It hands out the address of sizes, which
    // therefore has to outlive the calls.
    const auto sizesOf = [&sizes](const QByteArray&) { return &sizes; };
    EXPECT_FALSE(ChangeSelectedTextSizes(Target, 1, sizesOf)) << "nothing selected";
    Designer.SelectArea(PrintArea(0)->LabelAreas().front().get(), false);
    Designer.SelectArea(Frame(0), true); // a picture among the selection is passed over
    EXPECT_TRUE(ChangeSelectedTextSizes(Target, 1, sizesOf));
    EXPECT_EQ(label->Font->GetSize(), 12);
    // A count of 1 also shows that the earlier call with nothing selected left no step behind.
    EXPECT_EQ(Buffer.GetCount(), 1);
    EXPECT_EQ(Buffer.GetUndoCaption(), "Increase font size");
    Buffer.Undo();
    // The label is looked up again through the page instead of using the pointer from the start,
    // so the check reads what the document holds after the undo.
    EXPECT_EQ(Page->PrintDefs.GetItem(0)->LabelDefs.GetItem(0)->Font->GetSize(), 10);
    Buffer.Redo();
    EXPECT_EQ(Page->PrintDefs.GetItem(0)->LabelDefs.GetItem(0)->Font->GetSize(), 12);
}

// Both conditions are needed: 1.25 and 0.75 switch it off despite the default, and factor 1 does
// not switch it on without the default.
TEST(BrightnessTest, ImprovementStaysOnOnlyForNormalWithTheProductDefault)
{
    struct Case {
        double factor;
        bool defaultBio;
        bool on;
    } cases[] = {{1, true, true}, {1.25, true, false}, {0.75, true, false}, {1, false, false}, {1.75, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(BrightnessLeavesBIOOn(c.factor, c.defaultBio), c.on);
    }
}

} // namespace
} // namespace woc
