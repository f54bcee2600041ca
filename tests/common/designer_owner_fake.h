/*
 * Passes each call of the designer to a std::function member that a test can assign, so a test
 * handles just the calls it cares about. The reports and the questions run their handler directly,
 * inside the designer's call, and Call and Answer hold the check for an unset member that most of
 * the overrides share. The check is needed because calling an empty std::function throws.
 */
#pragma once
// A designer owner whose reports and questions a test sets one by one. A report left unset is
// ignored; a question left unset answers as the program's defaults do (page index 1, drag-out
// mode 1, No to every dialog question). A turned photo file is turned by the model unless the
// test sets TurnPictureFile.

#include "editor/designer/designer_owner.h"
#include "model/elements/picture_def.h"

#include <QPainter>
#include <QString>

#include <functional>
#include <utility>

namespace woc::test {

class TDesignerOwnerFake : public IDesignerOwner {
public:
    // A handler is stored as a copy of the lambda, but what it captures by reference must live as
    // long as the designer can still report to this owner.
    std::function<void(QObject*)> Changed;
    std::function<void()> SelectionChanged;
    std::function<void()> PrintAreaSelected;
    std::function<void(IDesignerArea*)> DoubleClicked;
    // The last argument is the caller's own flag: what the handler writes there is the answer to
    // the drag.
    std::function<void(IDesignerArea*, TDragObject*, const QPoint&, TDragState, bool&)> DragOver;
    std::function<void(IDesignerArea*, TDragObject*, const QPoint&)> DragDropped;
    std::function<void(QWidget*, QPainter&)> Painted;
    std::function<void(TProductDesigner*, QPainter&, const QRect&)> PaintFooter;
    std::function<void(IDesignerArea*)> PopupMenu;
    std::function<void(TPrintDef*)> ArrangeAfterDelete;
    std::function<void()> ElementsDeleted;
    std::function<void(TPrintDef*, int, bool)> CycleLayout;
    std::function<void(TPrintDef*, TPhotoFileList*)> UpdateLayoutProposals;
    std::function<void(TPictureDef*, int32_t)> TurnPictureFile;
    std::function<void(IDesignerArea*, QString&)> EmptyText;
    // The questions are asked afresh on every call, so a handler may change its answer in the
    // course of a test.
    std::function<int()> PageIndex;
    std::function<int()> DragOutMode;
    std::function<int()> OtherPrintAreaAnswer;
    std::function<int()> OutOfBoundsAnswer;
    std::function<int()> TurnFilesAnswer;

    void DesignerChanged(QObject* sender) override { Call(Changed, sender); }
    void DesignerSelectionChanged() override { Call(SelectionChanged); }
    void DesignerPrintAreaSelected() override { Call(PrintAreaSelected); }
    void DesignerDoubleClicked(IDesignerArea* area) override { Call(DoubleClicked, area); }
    void DesignerDragOver(IDesignerArea* area, TDragObject* source, const QPoint& pos, TDragState state,
                          bool& accept) override
    {
        // With no handler `accept` keeps the value the caller gave it.
        if (DragOver)
            DragOver(area, source, pos, state, accept);
    }
    void DesignerDragDropped(IDesignerArea* area, TDragObject* source, const QPoint& pos) override
    {
        Call(DragDropped, area, source, pos);
    }
    void DesignerPainted(QWidget* sender, QPainter& painter) override
    {
        if (Painted)
            Painted(sender, painter);
    }
    void DesignerPaintFooter(TProductDesigner* sender, QPainter& painter, const QRect& footer) override
    {
        if (PaintFooter)
            PaintFooter(sender, painter, footer);
    }
    void DesignerPopupMenu(IDesignerArea* area) override { Call(PopupMenu, area); }
    void DesignerArrangeAfterDelete(TPrintDef* print) override { Call(ArrangeAfterDelete, print); }
    void DesignerElementsDeleted() override { Call(ElementsDeleted); }
    void DesignerCycleLayout(TPrintDef* target, int step, bool fromDrag) override
    {
        Call(CycleLayout, target, step, fromDrag);
    }
    void DesignerUpdateLayoutProposals(TPrintDef* print, TPhotoFileList* photos) override
    {
        Call(UpdateLayoutProposals, print, photos);
    }
    void DesignerTurnPictureFile(TPictureDef* frame, int32_t code) override
    {
        // A handler replaces the model's turn altogether: the frame stays as it is unless the
        // handler turns it. The handler also receives a null frame, which the default branch
        // skips.
        if (TurnPictureFile)
            TurnPictureFile(frame, code);
        else if (frame != nullptr)
            frame->RotateImage(code, true);
    }
    void DesignerEmptyText(IDesignerArea* area, QString& text) override
    {
        // With no handler the text stays as the caller passed it.
        if (EmptyText)
            EmptyText(area, text);
    }
    int DesignerPageIndex() const override { return PageIndex ? PageIndex() : 1; }
    int DesignerDragOutMode() const override { return DragOutMode ? DragOutMode() : 1; }
    int AskSelectElementOfOtherPrintArea() override { return Answer(OtherPrintAreaAnswer); }
    int AskDeleteElementsOutOfBounds() override { return Answer(OutOfBoundsAnswer); }
    int AskTurnPictureFiles() override { return Answer(TurnFilesAnswer); }

private:
    // The handler is taken by reference and not copied, so state kept inside a mutable lambda
    // lasts from one report to the next. The arguments are forwarded, so references stay
    // references.
    template <class F, class... A>
    static void Call(const F& f, A&&... args)
    {
        if (f)
            f(std::forward<A>(args)...);
    }
    // 7 is the No of the dialog questions. A handler's number goes back unchecked, so it has to be
    // one the designer understands as a dialog answer.
    static int Answer(const std::function<int()>& f) { return f ? f() : 7; }
};

} // namespace woc::test
