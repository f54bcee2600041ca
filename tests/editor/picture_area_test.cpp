// Picture areas offscreen: panning a photo records one move command only when the photo moved
// (along one axis too), pages with a fixed layout mode pan without Shift and never move the
// frame, a drop from another frame exchanges (Ctrl copies) as one undo step, several photos are
// refused over a fixed_layout page, and the layout preview's live exchange by identifier.
#include "picture_page_fixture.h"

#include "common/test_util.h"
#include "controls/dragdrop/drag_controller.h"
#include "controls/dragdrop/drag_objects.h"
#include "editor/commands/designer_commands.h"
#include "foundation/files/path_macros.h"
#include "imaging/server/photo_file_data.h"

#include <QDir>
#include <QTest>

#include <cmath>

namespace woc {
namespace {

// Presses on the frame's centre, moves by the offset in millimetres (rounded to pixels) in one
// step, then releases there.
void Drag(TProductDesigner& designer, TGraphicArea* area, QPointF offsetMM, Qt::KeyboardModifiers modifiers)
{
    // The mouse events go to the print area, because the frame is drawn inside that widget and its
    // bounds are in the widget's coordinates.
    TPrintArea* print = area->GetOwnerPrintArea();
    const QPoint start = area->GetBounds().center();
    const QPoint end = start + QPoint(qRound(offsetMM.x() * designer.GetScale()), qRound(offsetMM.y() * designer.GetScale()));
    QTest::mousePress(print, Qt::LeftButton, modifiers, start);
    // QTest::mouseMove takes no modifiers, so callers that need a key held during the move also
    // set the fixture's Modifiers around this call.
    QTest::mouseMove(print, end);
    QTest::mouseRelease(print, Qt::LeftButton, modifiers, end);
}

TEST_F(PicturePageTest, PanRecordsOneMoveCommandOnlyWhenThePhotoMoved)
{
    struct Case {
        const char* name;
        uint8_t fixedLayoutMode;
        Qt::KeyboardModifiers modifiers;
        QPointF offset;
        // The expected number of undo steps, followed by the expected shift of the photo in
        // millimetres before rounding to pixels.
        int commands;
        double photoDX;
    };
    const Case cases[] = {
        {"Shift-drag along x", 0, Qt::ShiftModifier, {5, 0}, 1, 5},
        // The photo covers the frame's height: only x moves, and that alone is a pan.
        {"Shift-drag diagonally", 0, Qt::ShiftModifier, {-5, 4}, 1, -5},
        {"Shift-drag across y only", 0, Qt::ShiftModifier, {0, 5}, 0, 0},
        {"Shift-press and release", 0, Qt::ShiftModifier, {0, 0}, 0, 0},
        {"fixed layout mode pans without Shift", 1, Qt::NoModifier, {5, 0}, 1, 5},
        {"plain drag elsewhere pans nothing", 0, Qt::NoModifier, {5, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The page is taken off the designer before the model changes and set again afterwards, so
        // that the areas are built from the row's layout mode and photo.
        Designer.SetPageDef(nullptr);
        Buffer.Clear();
        Page()->SetFixedLayoutMode(c.fixedLayoutMode);
        Fill(0, 1, "a.png");
        Designer.SetPageDef(Page());
        // The pointer moves by whole pixels.
        const double scale = Designer.GetScale();
        // Repeats the rounding done in Drag. At a scale of 2.25 pixels per millimetre, 5 mm are
        // 11.25 pixels, rounded to 11, and the photo moves 11 / 2.25 = 4.89 mm. Rows that pan
        // nothing expect exactly 0.
        const double expectedDX = c.photoDX == 0 ? 0 : qRound(c.photoDX * scale) / scale;
        TPictureDef* frame = Frame(0, 1);
        const double photoX = frame->Photo->HCenter;
        const double photoY = frame->Photo->VCenter;
        const QRectF frameBefore(frame->HCenter, frame->VCenter, frame->HSize, frame->VSize);

        Modifiers = c.modifiers;
        Drag(Designer, Area(0, 1), c.offset, c.modifiers);
        Modifiers = Qt::NoModifier;

        EXPECT_EQ(QRectF(frame->HCenter, frame->VCenter, frame->HSize, frame->VSize), frameBefore)
            << "the frame itself stays";
        EXPECT_NEAR(frame->Photo->HCenter - photoX, expectedDX, 1e-9);
        // Holds for every row, the diagonal one included: the 4 mm across y must leave no trace in
        // the photo's position.
        EXPECT_DOUBLE_EQ(frame->Photo->VCenter, photoY);
        ASSERT_EQ(Buffer.GetCount(), c.commands);
        // Releasing the button has to end the panning mode, whether or not a command was recorded.
        EXPECT_FALSE(Area(0, 1)->IsPhotoMoveMode());
        if (c.commands == 0)
            continue;
        EXPECT_NE(dynamic_cast<TPictureMoveCommand*>(Buffer.GetLastCommand()), nullptr);
        Buffer.Undo();
        // The frame is fetched again after undo and redo instead of using the local pointer, which
        // dates from before them.
        EXPECT_DOUBLE_EQ(Frame(0, 1)->Photo->HCenter, photoX);
        Buffer.Redo();
        EXPECT_NEAR(Frame(0, 1)->Photo->HCenter - photoX, expectedDX, 1e-9);
    }
}

TEST_F(PicturePageTest, OutlineInTheFrameColourOnlyWithPictureBordersAndEmptyFramesInTheAreaColour)
{
    Fill(0, 1, "a.png");
    Designer.PictureArea_FrameColor = Qt::red;
    Designer.PictureArea_Color = Qt::cyan;
    // Print area markers are switched off so that they cannot cover the pixels compared below.
    Designer.IsDrawPrintAreaMarkerEnabled = false;
    for (bool border : {true, false}) {
        SCOPED_TRACE(border);
        Designer.ShowPictureBorder = border;
        // The page is removed and set again so that the areas are built anew with the border
        // setting of this pass.
        Designer.SetPageDef(nullptr);
        Designer.SetPageDef(Page());
        const QImage pixels = PrintArea(0)->grab().toImage();
        const QRect filled = Area(0, 1)->GetBounds();
        // Samples the middle of the frame's left edge. The comparison must equal the flag, so red
        // is required with borders and forbidden without them.
        EXPECT_EQ(pixels.pixelColor(filled.left(), filled.center().y()) == QColor(Qt::red), border);
        EXPECT_EQ(pixels.pixelColor(Area(0, 0)->GetBounds().center()), QColor(Qt::cyan)) << "the empty frame";
    }
}

TEST_F(PicturePageTest, DropFromAnotherFrameExchangesOrCopiesAsOneUndoStep)
{
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool targetEmpty;
        // The photo expected in the source frame after the drop. An empty name means the source
        // ends without a photo.
        const char* sourceAfter;
    };
    const Case cases[] = {
        {"exchange", Qt::NoModifier, false, "b.png"},
        {"Ctrl copies", Qt::ControlModifier, false, "a.png"},
        {"onto an empty frame", Qt::NoModifier, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Designer.SetPageDef(nullptr);
        Buffer.Clear();
        Fill(0, 0, "a.png");
        // The earlier rows leave a photo in frame 2, so the empty target has to be cleared
        // explicitly.
        if (c.targetEmpty)
            Frame(0, 2)->Photo->ClearPhoto();
        else
            Fill(0, 2, "b.png");
        // Kept so that the undo can be checked for the photo's position within the frame and not
        // just for its file.
        const double sourcePhotoX = Frame(0, 0)->Photo->HCenter;
        Designer.SetPageDef(Page());

        TPhotoFileDragObject drag(PrintArea(0));
        // The drag is built by hand as if it had started in frame 0: its control is a print area,
        // the source area is recorded there and the data is marked as coming from the designer.
        PrintArea(0)->DragSourceArea = Area(0, 0);
        drag.Data->FromDesigner = true;
        drag.Data->AddFile(File("a.png"), File("a.png"), QString(), 0, 1);
        // No real drag is running, so the flag is raised here. The check after the drop would
        // otherwise pass without the drop having done anything.
        SetPhotoDragRunning(true);
        Modifiers = c.modifiers;
        Area(0, 2)->DragDrop(&drag, QPoint(2, 2));
        Modifiers = Qt::NoModifier;
        EXPECT_FALSE(IsPhotoDragRunning()) << "the drop ends the photo drag";

        EXPECT_EQ(Frame(0, 2)->Photo->File, File("a.png"));
        EXPECT_EQ(Frame(0, 0)->Photo->File, c.sourceAfter[0] ? File(c.sourceAfter) : QString());
        ASSERT_EQ(Buffer.GetCount(), 1) << "one group";
        EXPECT_EQ(Buffer.GetUndoCaption(), "Exchange pictures");
        // A single undo has to bring back both frames, since the two photo changes are grouped.
        // The redo below must likewise repeat both.
        Buffer.Undo();
        EXPECT_EQ(Frame(0, 0)->Photo->File, File("a.png"));
        EXPECT_DOUBLE_EQ(Frame(0, 0)->Photo->HCenter, sourcePhotoX);
        EXPECT_EQ(Frame(0, 2)->Photo->File, c.targetEmpty ? QString() : File("b.png"));
        Buffer.Redo();
        EXPECT_EQ(Frame(0, 2)->Photo->File, File("a.png"));
        EXPECT_EQ(Frame(0, 0)->Photo->File, c.sourceAfter[0] ? File(c.sourceAfter) : QString());
    }
}

TEST_F(PicturePageTest, SeveralPhotosAreRefusedOverAFixedLayoutPage)
{
    struct Case {
        int photos;
        bool fixedLayout;
        bool accept;
    };
    Designer.PictureArea_AutoDragDrop = true;
    // Of the four combinations only two photos on a fixed layout page are refused. One photo is
    // taken there, and two are taken on an ordinary page.
    for (const Case c : {Case{1, false, true}, Case{2, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.photos << " photos, fixed_layout " << c.fixedLayout);
        Designer.SetPageDef(nullptr);
        Page()->FixedLayout = c.fixedLayout;
        Designer.SetPageDef(Page());
        // From a view of photos: the drag's control is not a print area.
        QWidget view;
        TPhotoFileDragObject drag(&view);
        for (int i = 0; i < c.photos; ++i)
            drag.Data->AddFile(File(i ? "b.png" : "a.png"), File(i ? "b.png" : "a.png"), QString(), 0, 0);
        // Starts as the opposite of the expected answer, so a DragOver that never writes to it
        // fails the check.
        bool accept = !c.accept;
        Area(0, 1)->DragOver(&drag, QPoint(3, 3), TDragState::Move, accept);
        EXPECT_EQ(accept, c.accept);
        EXPECT_EQ(Designer.GetHoverArea() == Area(0, 1), c.accept) << "the frame highlights what it takes";
    }
}

TEST_F(PicturePageTest, PhotosFromAViewEnterThroughThePrintAreaOnce)
{
    Designer.PictureArea_AutoDragDrop = true;
    Designer.SetPageDef(Page());
    QWidget view;
    TPhotoFileDragObject drag(&view);
    drag.Data->AddFile(File("a.png"), File("a.png"), QString(), 0, 0);
    bool accept = false;
    // Entering hands the drag over to the print area: the drag is marked as retargeted and its
    // target becomes that widget. Leaving clears the mark again.
    Area(0, 1)->DragOver(&drag, QPoint(3, 3), TDragState::Enter, accept);
    EXPECT_TRUE(drag.Retargeted);
    EXPECT_EQ(drag.GetDragTarget(), PrintArea(0));
    EXPECT_EQ(Designer.GetHoverArea(), nullptr) << "the print area decided, not the frame";
    Area(0, 1)->DragOver(&drag, QPoint(3, 3), TDragState::Leave, accept);
    EXPECT_FALSE(drag.Retargeted);
}

TEST_F(PicturePageTest, PanningOutOfTheFrameStartsAPhotoDragOfTheSelectedPhotos)
{
    // Lets a pan that leaves the frame turn into a photo drag. The photo is filled in before the
    // page is set, so the frame has something to pan.
    Designer.PictureArea_AutoStartDrag = true;
    Fill(0, 1, "a.png");
    Designer.SetPageDef(Page());
    TPictureArea* area = Area(0, 1);
    const double photoX = Frame(0, 1)->Photo->HCenter;
    Modifiers = Qt::ShiftModifier;
    // The press at the centre with Shift begins a pan. The move that follows goes down by a full
    // frame height, which ends half a height below the lower edge.
    QTest::mousePress(PrintArea(0), Qt::LeftButton, Qt::ShiftModifier, area->GetBounds().center());
    // Below the frame, still inside the print area.
    QTest::mouseMove(PrintArea(0), area->GetBounds().center() + QPoint(0, area->GetBounds().height()));
    Modifiers = Qt::NoModifier;

    // The controller is one shared instance for the whole process, so the drag started here must
    // be cancelled before the test ends or it would reach into later tests.
    TDragController& controller = TDragController::Instance();
    ASSERT_TRUE(controller.IsActive());
    EXPECT_TRUE(IsPhotoDragRunning());
    auto* drag = dynamic_cast<TPhotoFileDragObject*>(controller.GetDragObject());
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->Data->FromDesigner);
    EXPECT_EQ(drag->Data->FileNames, QStringList{File("a.png")});
    EXPECT_EQ(PrintArea(0)->DragSourceArea, area);
    EXPECT_FALSE(area->CancelDragOverPage) << "a drag begun while panning comes back to panning";
    EXPECT_DOUBLE_EQ(Frame(0, 1)->Photo->HCenter, photoX) << "leaving the frame does not pan";

    controller.CancelDrag();
    // The running flag is separate from the controller and is lowered by hand here. The empty
    // buffer at the end shows that neither the interrupted pan nor the cancelled drag became an
    // undo step.
    SetPhotoDragRunning(false);
    QTest::mouseRelease(PrintArea(0), Qt::LeftButton, Qt::NoModifier, area->GetBounds().center());
    EXPECT_EQ(Buffer.GetCount(), 0);
}

TEST_F(PicturePageTest, APhotoDraggedBackOntoItsFrameGoesBackToPanning)
{
    Designer.PictureArea_AutoDragDrop = true;
    Fill(0, 1, "a.png");
    Designer.SetPageDef(Page());
    struct Case {
        bool cancelOverPage;
        bool panning;
    };
    // In both cases the frame takes the drag and gets the mouse back. CancelDragOverPage decides
    // only whether it also returns to panning: false resumes the pan, true does not.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.cancelOverPage);
        TPhotoFileDragObject drag(PrintArea(0));
        drag.Data->FromDesigner = true;
        drag.Data->AddFile(File("a.png"), File("a.png"), QString(), 0, 1);
        // The source area is the very frame the drag then moves over, which makes this a return
        // and not an exchange between two frames.
        PrintArea(0)->DragSourceArea = Area(0, 1);
        Area(0, 1)->CancelDragOverPage = c.cancelOverPage;
        bool accept = false;
        Area(0, 1)->DragOver(&drag, QPoint(3, 3), TDragState::Move, accept);
        EXPECT_TRUE(accept);
        EXPECT_EQ(PrintArea(0)->GetCaptured(), Area(0, 1)) << "the frame has the mouse again";
        EXPECT_EQ(Area(0, 1)->IsPhotoMoveMode(), c.panning);
        // Both the widget's mouse grab and the print area's captured frame are released. Otherwise
        // the second case would begin with the frame already captured and its check would prove
        // nothing.
        PrintArea(0)->releaseMouse();
        PrintArea(0)->CaptureTo(nullptr);
    }
}

TEST_F(PicturePageTest, QualityHintOnlyForAFilledFrameAndEmptyTextFromTheOwner)
{
    QImage icon(4, 4, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    // The callback is installed outside the fixture and refers to the local icon, so it must be
    // removed before this function returns. It warns whatever sizes it is given, so only the
    // frame's own state can suppress the hint.
    SetCheckPrintQuality([&](int32_t, int32_t, QString& text, QImage& out, bool& warn, int32_t, int32_t, double,
                             double) {
        text = "too small";
        out = icon;
        warn = true;
    });
    Designer.PictureArea_EmptyText = "Drop a photo";
    Designer.SetOwner(&Owner);
    // The owner receives the designer's text by reference and may change it: "Drop a photo"
    // becomes "Drop a photo here".
    Owner.EmptyText = [](IDesignerArea*, QString& text) { text += " here"; };
    Fill(0, 1, "a.png");
    Designer.SetPageDef(Page());
    EXPECT_TRUE(Area(0, 1)->IsHintShown());
    EXPECT_EQ(Area(0, 1)->GetHint(), "too small");
    EXPECT_FALSE(Area(0, 1)->GetQualityIcon().isNull());
    EXPECT_FALSE(Area(0, 0)->IsHintShown()) << "an empty frame has no quality hint";
    QString text;
    Area(0, 0)->GetEmptyText(text);
    EXPECT_EQ(text, "Drop a photo here");

    // Emptying the frame through the model takes the warning away.
    Frame(0, 1)->Photo->ClearPhoto();
    // The page is not set again in between, so the area itself must react to the change in the
    // model.
    EXPECT_FALSE(Area(0, 1)->IsHintShown());
    EXPECT_TRUE(Area(0, 1)->GetQualityIcon().isNull());
    SetCheckPrintQuality({});
}

// The frames ask the image server in the background, with their print area as the window that
// hears of the arrival: until then they show the server's stand-in, afterwards the picture.
TEST_F(PicturePageTest, APictureLoadedInTheBackgroundReplacesTheStandInOfItsFrame)
{
    ASSERT_TRUE(QDir(Dir.path()).mkpath("Data/Images/PhotoBook"));
    QImage standIn(200, 150, QImage::Format_RGB32);
    standIn.fill(Qt::magenta);
    ASSERT_TRUE(standIn.save(Dir.filePath("Data/Images/PhotoBook/EmptyPhoto.jpg")));
    QString folder;
    // Points the data folder at the temporary directory, where the placeholder picture was just
    // saved. This has to come before the next server is created, because that one reads the file.
    RegisterPathMacro(folder, QStringLiteral("{Data}"), Dir.filePath("Data"));
    FreeServers(); // the next server reads the stand-in
    ASSERT_FALSE(GetImageServer()->GetPlaceholder().isNull());

    Designer.IsDrawPrintAreaMarkerEnabled = false;
    Fill(0, 1, "a.png");
    Designer.SetPageDef(Page());
    // Grabs the print area anew on each call, so the wait below sees every repaint and not one old
    // picture.
    const auto centre = [this] { return PrintArea(0)->grab().toImage().pixelColor(Area(0, 1)->GetBounds().center()); };
    const auto near = [](const QColor& a, const QColor& b) {
        // The tolerance allows for the small colour shifts of JPEG. Magenta (255, 0, 255) and dark
        // green (0, 128, 0) differ by at least 128 in each channel, so one is never taken for the
        // other.
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
               std::abs(a.blue() - b.blue()) < 40;
    };
    EXPECT_TRUE(near(centre(), Qt::magenta)) << "the stand-in before the picture is loaded";
    EXPECT_TRUE(test::WaitUntil([&] { return near(centre(), Qt::darkGreen); }, 30000)) << "the picture once loaded";
    // The registered macro would otherwise go on pointing into this test's temporary directory.
    ClearPathMacros();
}

// ---- The layout preview's live exchange ----

TEST(ExchangePreviewPhotosTest, SwapsWithTheFrameHoldingTheDraggedPhotoByIdentifier)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Files 0 to 2 fill the three frames, and file 3 is the one that comes with the drag.
    QStringList files;
    for (const char* name : {"p1.png", "p2.png", "p3.png", "drag.png"}) {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(dir.filePath(name)));
        files << dir.filePath(name);
    }
    struct Case {
        const char* name;
        int32_t dragged;
        int32_t thirdPrevious; // the previous identifier of frame 2
        int other;             // the frame that gives the dragged photo up, -1 none
    };
    // The frames carry the identifiers 10, 11 and 12, and frame 0 is the target. So 12 finds frame
    // 2 directly, 40 finds it only by its previous identifier, 10 is the target's own photo and 99
    // matches nothing.
    const Case cases[] = {
        {"by identifier", 12, -1, 2},
        {"by previous identifier", 40, 40, 2},
        {"the target holds it already", 10, -1, -1},
        {"no frame holds it", 99, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMultiPageDef document;
        auto page = std::make_unique<TPageDef>(&document);
        TPageDef* rawPage = document.Pages.GetItem(document.InsertPage(std::move(page), -1));
        auto area = std::make_unique<TPrintDef>(rawPage);
        PicturePageTest::Place(*area, 50, 50, 100, 100);
        TPrintDef* print = rawPage->PrintDefs.GetItem(rawPage->InsertPrintDef(std::move(area), -1));
        for (int i = 0; i < 3; ++i) {
            TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
            frame->SetRect(20 + 30 * i, 30, 20, 20);
            frame->Photo->SetPhotoFile(files[i], files[i], false, QString(), paOutsideDefault, false);
            frame->Photo->SourcePictureId = 10 + i;
        }
        print->PictureDefs.GetItem(2)->Photo->PreviousPictureId = c.thirdPrevious;
        // Only the target gets a transparency, so finding 50 on the other frame later shows that
        // the value went along with the photo.
        print->PictureDefs.GetItem(0)->SetTransparency(50);
        TPictureDef* target = print->PictureDefs.GetItem(0);
        // The dragged file differs from the one in frame 2, so a match can come only from the
        // identifier, the last argument.
        const TPhotoFileData dragged(files[3], files[3], QString(), 0, 0, 0, 0, c.dragged);

        TPictureDef* other = ExchangePreviewPhotos(*print, *target, dragged);

        // Without a partner the call returns null and must leave the photos as they were, even
        // when the target already holds the dragged identifier.
        if (c.other < 0) {
            EXPECT_EQ(other, nullptr);
            EXPECT_EQ(target->Photo->File, files[0]);
            EXPECT_EQ(print->PictureDefs.GetItem(2)->Photo->File, files[2]);
            continue;
        }
        ASSERT_EQ(other, print->PictureDefs.GetItem(c.other));
        EXPECT_EQ(other->Photo->File, files[0]) << "the other frame takes the target's photo";
        EXPECT_EQ(other->Photo->SourcePictureId, 10);
        EXPECT_EQ(other->Photo->PreviousPictureId, 10);
        EXPECT_EQ(other->Transparency, 50);
        EXPECT_EQ(target->Photo->File, files[3]);
        EXPECT_EQ(target->Photo->SourcePictureId, c.dragged);
        // The target takes the identifier from the drag as both its current and its previous one.
        // In the second case that is 40, although frame 2 held 12 as its current identifier.
        EXPECT_EQ(target->Photo->PreviousPictureId, c.dragged);
        EXPECT_EQ(print->PictureDefs.GetItem(1)->Photo->File, files[1]) << "the third frame stays";
    }
    // This test runs without a fixture, so it frees the image servers itself.
    FreeServers();
}

} // namespace
} // namespace woc
