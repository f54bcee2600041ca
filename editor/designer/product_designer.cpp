/*
 * Shows one page for editing: it builds a tree of areas (page, print areas, elements) over the
 * page definition and keeps the selection, hover and current print area as raw pointers into that
 * tree. SetPageDef replaces the tree, and AreaGoing drops pointers to areas that disappear. Code
 * that edits the selection list directly must then call SelectionChanged, which derives the
 * current element and the position records and tells the owner. Mouse gestures bracket their work
 * with SaveStateBefore and EndAreaDrag, which turns the result into undo commands. Two follow-ups
 * to questions are posted as messages and find their elements again by position, because the page
 * may be rebuilt in between. Drops, keys, the wheel and painting are passed on to the owner or the
 * key handler.
 */
#include "editor/designer/product_designer.h"

#include "controls/dragdrop/drag_objects.h"
#include "editor/designer/designer_keys.h"
#include "editor/designer/element_drag.h"
#include "editor/designer/picture_area.h"
#include "foundation/log/log.h"
#include "foundation/messages/messages.h"
#include "foundation/ui/smart_hints.h"
#include "imaging/files/image_utils.h"
#include "imaging/fonts/woc_font.h"
#include "imaging/server/photo_file_data.h"
#include "model/elements/area_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/pages/snap_list.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// The owner's question methods return these values. Code below compares against them, so an owner
// must answer with the same numbers.
constexpr int kModalYes = 6;
constexpr int kModalNo = 7;
constexpr int kModalCancel = 2;

// Overlap of an element's outer rectangle with its print area (both in the print area's mm).
bool OverlapsPrintArea(TGraphicDef* element)
{
    TPrintDef* print = element->GetPrintDef();
    // An element without a print area counts as inside, so it is never offered for deletion.
    if (!print)
        return true;
    // Positions are stored as centres, so the left edge is the centre minus half the width:
    // HCenter 10 and width 30 span -5 to 25, which still overlaps the print area.
    const double left = element->HCenter - element->GetHSize() / 2;
    const double top = element->VCenter - element->GetVSize() / 2;
    const QRectF bounds(left, top, element->GetHSize(), element->GetVSize());
    // Touching is not enough: an element whose left edge lies exactly at the print area's HSize
    // counts as outside.
    return bounds.intersects(QRectF(0, 0, print->HSize, print->VSize));
}

} // namespace

TProductDesigner::TProductDesigner(QWidget* parent) : TContainerWinControl(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Goes through the setter so that the widget's own drop flag is switched on together with the
    // field.
    SetAcceptIDataObject(true);
    AreaFactory = DesignerAreaFactory();
}

void TProductDesigner::ApplySettings(const TSettingsList& settings)
{
    ShowPictureBorder = ReadPrintOrderSettings(settings).pb_showpictureborder;
}

TProductDesigner::~TProductDesigner()
{
    // The areas call back while they go; nothing may be selected or current by then.
    Selected.clear();
    // Plain assignment instead of SetHoverArea, which would ask the old area to redraw its frame
    // during teardown.
    HoverArea = nullptr;
    CurrentElement = nullptr;
    CurrentPrintArea = nullptr;
    // Reset here in the body, not left to member destruction, so the areas' callbacks still meet a
    // designer whose members all exist.
    PageArea.reset();
}

// ---- Showing a page ----

void TProductDesigner::SetPageDef(TPageDef* page, int printAreaIndex, bool restored)
{
    // Compared by address only: the shown page may have been freed by a restore of the document.
    const TAreaDef* shown = PageArea ? PageArea->GetAreaDef() : nullptr;
    // Passing the page already shown does nothing at all, not even select printAreaIndex. Null
    // while nothing is shown also ends here.
    if (shown == page)
        return;
    // A gesture's copy of the page belongs to the page shown: kept, it would outlive a document
    // replaced meanwhile (its frames' links name that document).
    FreeStateBefore();
    // Must come before the tree is reset, since it lets the previously hovered area update its
    // frame.
    SetHoverArea(nullptr);
    CurrentPrintArea = nullptr;
    CurrentPrintAreaIndex = -1;
    ForgetDeferredQuestions();
    {
        // While this flag is set, GetSelectedArea answers an empty selection with the first
        // picture area of the tree. It is off during the teardown so that a callback gets no area
        // that is about to go, and put back afterwards.
        const bool always = AlwaysSelectPicture;
        AlwaysSelectPicture = false;
        // Selection, records and current element are emptied before the areas are destroyed, so
        // none of them points into the old tree. The owner gets no selection report from this
        // block.
        Selected.clear();
        SelectedInfos.Clear();
        CurrentElement = nullptr;
        if (PageArea && page && page->GetDocument())
            PageArea->ForgetDefinitionsNotIn(*page->GetDocument());
        PageArea.reset();
        AlwaysSelectPicture = always;
    }
    if (!page)
        return;
    // Override cursors stack, so this one needs exactly one restore on both the normal and the
    // exception path.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        PageArea = std::make_unique<TPageArea>(this, this);
        PageArea->SetPageDef(page);
        // Needs the print areas that SetPageDef on the page area has just built. An index other
        // than 0 or 1 falls back to 0.
        SetCurrentPrintAreaIndex(printAreaIndex);
        PageArea->UpdateLayout();
        PageArea->show();
        update();
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    // A freshly shown page gets its collage state from its layout: fixed means no collage. A
    // restored page keeps the state it came with.
    if (!restored)
        page->Collage = !page->FixedLayout;
}

TPageDef* TProductDesigner::GetCurrentPageDef() const
{
    return PageArea ? PageArea->GetPageDef() : nullptr;
}

// Looks up the area showing a definition by walking the tree: the page first, then each print area
// followed by its elements. Null means that the definition is not on the page shown.
IDesignerArea* TProductDesigner::FindArea(const TAreaDef* def) const
{
    if (!PageArea || !def)
        return nullptr;
    if (def == PageArea->GetAreaDef())
        return PageArea.get();
    for (auto& print : PageArea->PrintAreas()) {
        if (print->GetAreaDef() == def)
            return print.get();
        if (TGraphicArea* area = print->FindGraphicArea(dynamic_cast<const TGraphicDef*>(def)))
            return area;
    }
    return nullptr;
}

double TProductDesigner::GetPixelPerMM() const
{
    // An inch is 25.4 mm, so at 96 pixels per inch one millimetre is about 3.78 pixels.
    return ScreenPixelsPerInch() / 25.4;
}

// Like the two reports below, this stays silent while QuietReports is not zero. The change itself
// still happens; only the owner does not hear of it.
void TProductDesigner::ReportChange(QObject* sender)
{
    if (Owner && QuietReports == 0)
        Owner->DesignerChanged(sender);
}

void TProductDesigner::ReportSelect()
{
    if (Owner && QuietReports == 0)
        Owner->DesignerSelectionChanged();
}

void TProductDesigner::ReportPrintAreaSelect()
{
    if (Owner && QuietReports == 0)
        Owner->DesignerPrintAreaSelected();
}

// Starts from the area's own text and lets the owner change it. Without an owner the own text is
// returned unchanged.
QString TProductDesigner::EmptyText(IDesignerArea* area, const QString& own) const
{
    QString text = own;
    if (Owner)
        Owner->DesignerEmptyText(area, text);
    return text;
}

bool TProductDesigner::AskAutoRotatePhotos() const
{
    // Without an owner the answer is no. The result is not remembered, so each call asks again.
    return Owner && Owner->AskTurnPictureFiles() == kModalYes;
}

int TProductDesigner::GetDragOutMode() const
{
    return Owner ? Owner->DesignerDragOutMode() : 1;
}

// Stores what the layout worked out. Scale converts millimetres to pixels in DrawSnapLines, and
// the H extra space sets the distance of the footer from the page in PaintContent.
void TProductDesigner::SetLayoutResult(double scale, int scaledH, int scaledW)
{
    Scale = scale;
    ScaledExtraSpaceH = scaledH;
    ScaledExtraSpaceW = scaledW;
}

// Edit frames and dragging

Qt::KeyboardModifiers TProductDesigner::QueryModifierKeys() const
{
    // Queries the keyboard's present state. QGuiApplication::keyboardModifiers would give the
    // state as of the last event received, which can lag behind during a drag.
    return QGuiApplication::queryKeyboardModifiers();
}

std::unique_ptr<IDragHintWindow> TProductDesigner::CreateDragHintWindow() const
{
    return MakeDragHintWindow();
}

// Static so that code without a designer at hand can ask too. A null designer falls back to the
// application-wide query.
Qt::KeyboardModifiers TProductDesigner::ModifierKeysOf(const TProductDesigner* designer)
{
    return designer ? designer->QueryModifierKeys() : QGuiApplication::queryKeyboardModifiers();
}

// Swaps one area for another at the same place in the list. If the replacement is already selected
// the old entry is removed instead, which keeps the list free of duplicates. Only the list
// changes: frames, CurrentElement and the owner are left to the caller.
void TProductDesigner::ReplaceInSelection(IDesignerArea* from, IDesignerArea* to)
{
    auto it = std::find(Selected.begin(), Selected.end(), from);
    if (it == Selected.end() || !to)
        return;
    if (IsSelected(to))
        Selected.erase(it);
    else
        *it = to;
}

// ---- Current print area ----

void TProductDesigner::SetCurrentPrintArea(TPrintArea* area)
{
    // The area losing the current state is repainted as well, so this has to happen before the
    // pointer is overwritten.
    if (CurrentPrintArea)
        CurrentPrintArea->update();
    // There is no early exit for an unchanged area: setting the same one again still clears these
    // layouts and reports to the owner.
    QuillmarLayouts.Clear();
    CurrentPrintArea = area;
    CurrentPrintAreaIndex = area ? area->GetIndex() : -1;
    // No current print area also means no selection. Setting another area leaves the selection
    // alone, which SelectArea and RestoreSelection rely on.
    if (area)
        area->update();
    else
        ClearSelection();
    ReportPrintAreaSelect();
}

void TProductDesigner::SetCurrentPrintAreaIndex(int index)
{
    // Anything but 0 or 1 becomes 0, so 5 selects the first print area. Index 1 on a page with a
    // single print area passes this test but fails the next one, and the current area then stays
    // as it is.
    if (index != 0 && index != 1)
        index = 0;
    if (!PageArea || index >= static_cast<int>(PageArea->PrintAreas().size()))
        return;
    SetCurrentPrintArea(PageArea->PrintAreas()[static_cast<size_t>(index)].get());
}

// ---- Selection ----

bool TProductDesigner::IsCtrlDown(const TProductDesigner* designer)
{
    return ModifierKeysOf(designer).testFlag(Qt::ControlModifier);
}

// Packs keys and buttons into one byte: 0x01 Shift, 0x04 Ctrl, 0x08 left, 0x10 right, 0x20 middle
// button. Ctrl with the left button held gives 0x0C.
uint8_t TProductDesigner::GetShiftState(const TProductDesigner* designer)
{
    const Qt::KeyboardModifiers modifiers = ModifierKeysOf(designer);
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    uint8_t state = 0;
    // IsShiftHeld is a second source for Shift, so the bit can be set even when the queried
    // modifiers lack it.
    if (modifiers.testFlag(Qt::ShiftModifier) || IsShiftHeld())
        state |= 0x01;
    if (modifiers.testFlag(Qt::ControlModifier))
        state |= 0x04;
    if (buttons.testFlag(Qt::LeftButton))
        state |= 0x08;
    if (buttons.testFlag(Qt::RightButton))
        state |= 0x10;
    if (buttons.testFlag(Qt::MiddleButton))
        state |= 0x20;
    return state;
}

bool TProductDesigner::IsSelected(const IDesignerArea* area) const
{
    return std::find(Selected.begin(), Selected.end(), area) != Selected.end();
}

// Orders the selection by element index, not by the order of clicking. The sort is stable, so
// areas with equal indexes keep their relative order.
void TProductDesigner::SortSelection()
{
    std::stable_sort(Selected.begin(), Selected.end(), [](IDesignerArea* a, IDesignerArea* b) {
        return a->GetElementIndex() < b->GetElementIndex();
    });
}

// Selects one area, or with toggle adds or removes it. NoDeselect forbids every removal, so plain
// selection then adds to the list. The index gives the insertion place, but SortSelection runs
// afterwards, so it only decides between areas with equal element indexes. Nothing is reported
// when nothing changed.
void TProductDesigner::SelectArea(IDesignerArea* area, bool toggle, int index)
{
    if (!area || area->IsBeingDestroyed())
        return;
    bool changed = false;
    // Page and print areas cannot be toggled; for them toggle is ignored and the call selects
    // normally.
    if (!toggle || !area->IsGraphicArea()) {
        if (NoDeselect && IsSelected(area))
            return;
        if (!NoDeselect)
            ClearSelection();
        if (!IsSelected(area)) {
            // An index equal to the size appends; -1 or one beyond the end falls through to
            // push_back.
            if (index >= 0 && index <= static_cast<int>(Selected.size()))
                Selected.insert(Selected.begin() + index, area);
            else
                Selected.push_back(area);
        }
        changed = true;
    } else if (IsSelected(area)) {
        if (!NoDeselect) {
            Selected.erase(std::find(Selected.begin(), Selected.end(), area));
            // Needed here because SelectionChanged updates only the frames of areas still
            // selected, and this one has just left the list.
            area->UpdateFrame();
            changed = true;
        }
    } else if (Selected.empty() || Selected.front()->GetOwnerPrintArea() == area->GetOwnerPrintArea()) {
        Selected.push_back(area);
        changed = true;
    } else {
        // Asked later: a dialog must not run inside the mouse handler.
        auto* graphic = static_cast<TGraphicArea*>(area);
        // Keeps a description of the position and no pointer to the area, which may be gone when
        // the message is handled.
        OtherPrintAreaCandidate = std::make_unique<TMultiElementInformation>(graphic->GetDef());
        PostWOCMessage(this, kDesignerOtherPrintAreaMessage);
        return;
    }
    if (!changed)
        return;
    // The current print area follows the element. This comes before the reports of
    // SelectionChanged, so the owner already sees the right print area.
    if (area->IsGraphicArea() && area->GetOwnerPrintArea() != CurrentPrintArea)
        SetCurrentPrintArea(area->GetOwnerPrintArea());
    SortSelection();
    SelectionChanged();
}

// Brings everything derived from Selected up to date; to be called after each change of that list.
// CurrentElement becomes null when no element is selected, and the owner is told even if the list
// is the same as before.
void TProductDesigner::SelectionChanged()
{
    CurrentElement = nullptr;
    if (!Selected.empty()) {
        // Searched from the end, so after sorting the element with the highest index becomes the
        // current one. Page and print areas are passed over.
        for (auto it = Selected.rbegin(); it != Selected.rend(); ++it) {
            if ((*it)->IsGraphicArea()) {
                CurrentElement = static_cast<TGraphicArea*>(*it);
                break;
            }
        }
        // Rebuilt only while something is selected. After the selection is emptied the records
        // still describe the last one, which is why CreateEditingContext checks Selected as well.
        SelectedInfos.Clear();
        for (IDesignerArea* area : Selected) {
            if (area->IsGraphicArea())
                SelectedInfos.Add(
                    std::make_unique<TMultiElementInformation>(static_cast<TGraphicArea*>(area)->GetDef()));
        }
        for (IDesignerArea* area : Selected)
            area->UpdateFrame();
    }
    ReportSelect();
}

// Takes an area out of the selection. The owner is told even if it was not selected. Pass
// updateFrame as false when the area's frame must not be touched.
void TProductDesigner::DeselectArea(IDesignerArea* area, bool updateFrame)
{
    auto it = std::find(Selected.begin(), Selected.end(), area);
    if (it != Selected.end())
        Selected.erase(it);
    if (updateFrame && area)
        area->UpdateFrame();
    SelectionChanged();
}

// Empties the list only. CurrentElement and SelectedInfos keep their old values and the owner
// hears nothing until the caller runs SelectionChanged.
void TProductDesigner::ClearSelection()
{
    while (!Selected.empty()) {
        IDesignerArea* area = Selected.back();
        // Removed before its frame is updated, so that the area already finds itself unselected
        // when it asks. The loop looks at the list anew each round, so it also copes with a
        // callback that shortens it.
        Selected.pop_back();
        area->UpdateFrame();
    }
}

// Returns the current element, so a selected page or print area yields null. With
// AlwaysSelectPicture and an empty selection the first picture area on the page stands in for it,
// although it is not in Selected.
IDesignerArea* TProductDesigner::GetSelectedArea() const
{
    if (!PageArea)
        return nullptr;
    if (AlwaysSelectPicture && Selected.empty()) {
        for (auto& print : PageArea->PrintAreas()) {
            if (!print->PictureAreas().empty())
                return print->PictureAreas().front().get();
        }
        return nullptr;
    }
    return CurrentElement;
}

void TProductDesigner::SetHoverArea(IDesignerArea* area)
{
    // With AlwaysSelectPicture only picture frames can be hovered. Any other area is treated as
    // null, which also ends the previous hover.
    if (AlwaysSelectPicture && area
        && (!area->IsGraphicArea()
            || static_cast<TGraphicArea*>(area)->GetKind() != TMultiElementInformation::kPictureFrame))
        area = nullptr;
    if (area == HoverArea)
        return;
    IDesignerArea* old = HoverArea;
    // Set before either frame is updated, because both areas compare themselves with HoverArea's
    // new value when they ask about it.
    HoverArea = area;
    if (old)
        old->UpdateFrame();
    if (area)
        area->UpdateFrame();
}

// Drops the pointers to an area that is going away, without touching its frame or telling the
// owner. For a print area it must be called while the object is still a complete TPrintArea: from
// a base class destructor the cast below would give null and the children would stay referenced.
void TProductDesigner::AreaGoing(IDesignerArea* area)
{
    auto it = std::find(Selected.begin(), Selected.end(), area);
    if (it != Selected.end())
        Selected.erase(it);
    if (HoverArea == area)
        HoverArea = nullptr;
    if (CurrentElement == area)
        CurrentElement = nullptr;
    if (CurrentPrintArea == area) {
        CurrentPrintArea = nullptr;
        CurrentPrintAreaIndex = -1;
    }
    // A print area takes its element areas with it.
    if (auto* print = dynamic_cast<TPrintArea*>(area)) {
        for (auto& child : print->PictureAreas())
            AreaGoing(child.get());
        for (auto& child : print->LabelAreas())
            AreaGoing(child.get());
        if (print->VectorPanelArea())
            AreaGoing(print->VectorPanelArea());
    }
}

// Turns position records back into areas of the present tree and adds them to Selected. It neither
// clears the list first nor updates anything derived, so callers finish with SelectionChanged.
// Records whose print area or element no longer exists are skipped.
void TProductDesigner::SelectFromInfoList(const TMultiElementInformationList& list)
{
    if (!PageArea || list.Count() == 0)
        return;
    TPageDef* page = GetCurrentPageDef();
    // The page of the first record stands for the whole list; if it is not the page shown, nothing
    // is selected.
    if (list.GetItem(0)->PageIndex != page->GetListIndex())
        return;
    const auto& prints = PageArea->PrintAreas();
    for (int i = 0; i < list.Count(); ++i) {
        const TMultiElementInformation* info = list.GetItem(i);
        if (info->PrintIndex < 0 || info->PrintIndex >= static_cast<int>(prints.size()))
            continue;
        TPrintArea* print = prints[static_cast<size_t>(info->PrintIndex)].get();
        IDesignerArea* area = nullptr;
        if (info->Kind == TMultiElementInformation::kTextLabel) {
            if (info->ElementIndex >= 0 && info->ElementIndex < static_cast<int>(print->LabelAreas().size()))
                area = print->LabelAreas()[static_cast<size_t>(info->ElementIndex)].get();
        } else if (info->Kind == TMultiElementInformation::kPictureFrame) {
            if (info->ElementIndex >= 0 && info->ElementIndex < static_cast<int>(print->PictureAreas().size()))
                area = print->PictureAreas()[static_cast<size_t>(info->ElementIndex)].get();
        } else {
            // Any remaining kind means the print area's single vector panel, so the element index
            // is not needed. It can be null, which the test below catches.
            area = print->VectorPanelArea();
        }
        if (area && !IsSelected(area))
            Selected.push_back(area);
    }
}

// Returns deep copies, so the list stays usable after SelectionChanged has rebuilt SelectedInfos.
// After the selection has been emptied it still describes the last one.
std::unique_ptr<TMultiElementInformationList> TProductDesigner::CreateSelectionInfoList() const
{
    auto list = std::make_unique<TMultiElementInformationList>();
    for (int i = 0; i < SelectedInfos.Count(); ++i)
        list->Add(TMultiElementInformation::CreateCopy(*SelectedInfos.GetItem(i)));
    return list;
}

// Selection by the user with the grid following along. Ctrl is read at the moment of the call and
// adds to the selection. An area already selected is left alone, so this method never removes one
// by toggling.
void TProductDesigner::SelectAreaWithGrid(IDesignerArea* area)
{
    if (AlwaysSelectPicture && area
        && (!area->IsGraphicArea()
            || static_cast<TGraphicArea*>(area)->GetKind() != TMultiElementInformation::kPictureFrame))
        area = nullptr;
    if (!area || IsSelected(area))
        return;
    // Remembered first, because SelectArea may replace CurrentElement through SelectionChanged.
    TGraphicArea* previous = CurrentElement;
    SelectArea(area, IsCtrlDown(this), -1);
    if (previous)
        previous->UpdateFrame();
    if (CurrentElement)
        CurrentElement->UpdateFrame();
    if (PaintGrid && CurrentElement) {
        TPrintArea* print = CurrentElement->GetOwnerPrintArea();
        TPageDef* page = GetCurrentPageDef();
        print->SetGridStep(GridDistance);
        print->SetGridColor(GridColor);
        // The grid belongs to collage pages; on other pages its step and colour are set but it
        // stays hidden.
        print->SetGridVisible(page && page->Collage);
        // When the current element moves to another print area, the grid is switched off on the
        // one left behind.
        if (previous && previous != CurrentElement && previous->GetOwnerPrintArea() != print)
            previous->GetOwnerPrintArea()->SetGridVisible(false);
    }
    // Comes in addition to the report of SelectionChanged, this time with the grid already set up.
    // An owner must therefore expect more than one report for one click.
    ReportSelect();
}

// Prefers the first picture frame and takes the first label only if there are no frames. An empty
// print area leaves the selection unchanged.
void TProductDesigner::SelectFirstElement()
{
    if (!CurrentPrintArea)
        return;
    if (!CurrentPrintArea->PictureAreas().empty())
        SelectArea(CurrentPrintArea->PictureAreas().front().get(), false, -1);
    else if (!CurrentPrintArea->LabelAreas().empty())
        SelectArea(CurrentPrintArea->LabelAreas().front().get(), false, -1);
}

// Keeps the order of Selected and leaves out page and print areas, so the result can be shorter
// than the selection, or empty.
std::vector<TGraphicDef*> TProductDesigner::GetSelectedDefs() const
{
    std::vector<TGraphicDef*> defs;
    for (IDesignerArea* area : Selected) {
        if (area->IsGraphicArea())
            defs.push_back(static_cast<TGraphicArea*>(area)->GetDef());
    }
    return defs;
}

bool TProductDesigner::IsSelectionOfOneClass() const
{
    int kind = -1;
    for (IDesignerArea* area : Selected) {
        // The value 100 stands for all areas that are not elements, so a page and a print area
        // count as the same class. An empty selection counts as uniform.
        const int own = area->IsGraphicArea() ? static_cast<TGraphicArea*>(area)->GetKind() : 100;
        if (kind != -1 && own != kind)
            return false;
        kind = own;
    }
    return true;
}

// One fixed area is enough to lock the whole selection; an empty selection is not locked.
bool TProductDesigner::IsSelectionLocked() const
{
    return std::any_of(Selected.begin(), Selected.end(),
                       [](IDesignerArea* area) { return area->GetAreaDef() && area->GetAreaDef()->Fixed; });
}

void TProductDesigner::UpdateAllFrames()
{
    if (!PageArea)
        return;
    for (auto& print : PageArea->PrintAreas()) {
        for (auto& area : print->PictureAreas())
            area->UpdateFrame();
        for (auto& area : print->LabelAreas())
            area->UpdateFrame();
        if (print->VectorPanelArea())
            print->VectorPanelArea()->UpdateFrame();
        print->update();
    }
}

// ---- Queries for the owner's actions ----

bool TProductDesigner::AnySelectedPhoto(const std::function<bool(TPhotoDef*)>& test) const
{
    // One photo passing the test is enough. Frames whose photo is not valid are skipped before the
    // test is called, so tests need not check for that. With no frame selected the answer is
    // false.
    for (IDesignerArea* area : Selected) {
        if (!area->IsGraphicArea())
            continue;
        auto* graphic = static_cast<TGraphicArea*>(area);
        if (graphic->GetKind() == TMultiElementInformation::kPictureFrame && graphic->GetDef()->Photo->Valid
            && test(graphic->GetDef()->Photo.get()))
            return true;
    }
    return false;
}

// Every selected element has to pass. Unlike a plain all-of, it answers false when no element is
// selected, which keeps the owner's actions disabled then.
bool TProductDesigner::AllSelectedElements(const std::function<bool(TGraphicDef*)>& test) const
{
    bool any = false;
    for (IDesignerArea* area : Selected) {
        if (!area->IsGraphicArea())
            continue;
        any = true;
        if (!test(static_cast<TGraphicArea*>(area)->GetDef()))
            return false;
    }
    return any;
}

bool TProductDesigner::CanMoveSelectedPhotoLeft() const
{
    return AnySelectedPhoto([this](TPhotoDef* p) { return p->CanMoveLeft(PictureArea_PosAlign); });
}

bool TProductDesigner::CanMoveSelectedPhotoRight() const
{
    return AnySelectedPhoto([this](TPhotoDef* p) { return p->CanMoveRight(PictureArea_PosAlign); });
}

bool TProductDesigner::CanMoveSelectedPhotoUp() const
{
    return AnySelectedPhoto([this](TPhotoDef* p) { return p->CanMoveUp(PictureArea_PosAlign); });
}

bool TProductDesigner::CanMoveSelectedPhotoDown() const
{
    return AnySelectedPhoto([this](TPhotoDef* p) { return p->CanMoveDown(PictureArea_PosAlign); });
}

bool TProductDesigner::CanZoomSelectedPhotoIn() const
{
    return AnySelectedPhoto([](TPhotoDef* p) { return p->CanZoomIn(); });
}

bool TProductDesigner::CanZoomSelectedPhotoOut() const
{
    TPageDef* page = GetCurrentPageDef();
    if (page && page->IsFitInsideLayoutMode()) {
        return AnySelectedPhoto([](TPhotoDef* p) {
            const TAreaDef* frame = p->GetAreaDef();
            if (!frame)
                return false;
            // Keeps rounding from deciding: a photo 99.995 wide counts as covering a frame 100
            // wide.
            constexpr double tolerance = 0.01;
            const bool coversH = p->GetHSize() + tolerance >= frame->GetClientHSize();
            const bool coversV = p->GetVSize() + tolerance >= frame->GetClientVSize();
            return !(coversH && coversV);
        });
    }
    return AnySelectedPhoto([](TPhotoDef* p) { return p->CanZoomOut(); });
}

bool TProductDesigner::AllSelectedCanMoveLeft() const
{
    return AllSelectedElements([](TGraphicDef* d) { return d->GetCanMoveLeft(); });
}

bool TProductDesigner::AllSelectedCanMoveRight() const
{
    return AllSelectedElements([](TGraphicDef* d) { return d->GetCanMoveRight(); });
}

bool TProductDesigner::AllSelectedCanMoveUp() const
{
    return AllSelectedElements([](TGraphicDef* d) { return d->GetCanMoveUp(); });
}

bool TProductDesigner::AllSelectedCanMoveDown() const
{
    return AllSelectedElements([](TGraphicDef* d) { return d->GetCanMoveDown(); });
}

bool TProductDesigner::AllSelectedCanGrow() const
{
    return AllSelectedElements([](TGraphicDef* d) { return d->GetCanGrow(); });
}

bool TProductDesigner::AllSelectedCanShrink() const
{
    return AllSelectedElements([](TGraphicDef* d) { return d->GetCanShrink(); });
}

namespace {
// A frame is empty when its photo names no file. Null is accepted and gives false, so
// CurrentElement can be passed unchecked.
bool IsEmptyFrameArea(const TGraphicArea* area)
{
    return area && area->GetKind() == TMultiElementInformation::kPictureFrame
           && static_cast<TPictureDef*>(area->GetDef())->Photo->File.isEmpty();
}
} // namespace

TGraphicArea* TProductDesigner::GetFirstEmptyPictureArea() const
{
    if (!PageArea)
        return nullptr;
    for (auto& print : PageArea->PrintAreas()) {
        for (auto& area : print->PictureAreas()) {
            if (IsEmptyFrameArea(area.get()))
                return area.get();
        }
    }
    return nullptr;
}

// Chooses where a new picture goes, in this order: the current frame if empty, the first empty
// frame on the page, the current frame although filled, otherwise null.
TGraphicArea* TProductDesigner::GetPictureAreaToFill() const
{
    if (IsEmptyFrameArea(CurrentElement))
        return CurrentElement;
    if (TGraphicArea* empty = GetFirstEmptyPictureArea())
        return empty;
    if (CurrentElement && CurrentElement->GetKind() == TMultiElementInformation::kPictureFrame)
        return CurrentElement;
    return nullptr;
}

TGraphicArea* TProductDesigner::GetFirstPictureArea(bool preferCurrent) const
{
    if (!PageArea)
        return nullptr;
    // The current print area goes first when preferred; the loop below then passes over it, since
    // it is known to have no frames.
    if (preferCurrent && CurrentPrintArea && !CurrentPrintArea->PictureAreas().empty())
        return CurrentPrintArea->PictureAreas().front().get();
    for (auto& print : PageArea->PrintAreas()) {
        if (preferCurrent && print.get() == CurrentPrintArea)
            continue;
        if (!print->PictureAreas().empty())
            return print->PictureAreas().front().get();
    }
    return nullptr;
}

void TProductDesigner::DrawSnapLines(QPainter& painter, TPrintDef* printDef) const
{
    TPageDef* page = GetCurrentPageDef();
    if (!SnapLinesShown || !page || !page->SnapLines || !printDef)
        return;
    // Top-left corner of the print area in the coordinates in which its centre is given. Lines are
    // shifted by it to fit the print area's own painter: centre 150 and width 100 give origin 100,
    // so a line at 120 with Scale 4 is drawn at pixel 80.
    const QPointF origin(printDef->HCenter - printDef->GetHSize() / 2, printDef->VCenter - printDef->GetVSize() / 2);
    auto toPixels = [&](const QPointF& mm) {
        const QPointF p = (mm - origin) * Scale;
        return QPoint(static_cast<int>(std::nearbyint(p.x())), static_cast<int>(std::nearbyint(p.y())));
    };
    painter.save();
    // In opaque mode the gaps between the white dots are filled with black, so the line stays
    // visible on light and dark pictures alike. Width 0 makes a pen of one pixel at any painter
    // scale.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::black);
    painter.setPen(QPen(Qt::white, 0, Qt::DotLine));
    for (const auto* lines : {&page->SnapLines->Vertical, &page->SnapLines->Horizontal}) {
        for (const TSnapLine& line : *lines)
            painter.drawLine(toPixels(line.From), toPixels(line.To));
    }
    painter.restore();
}

// ---- Editing context ----

std::unique_ptr<TProductDesignerEditingContext> TProductDesigner::CreateEditingContext() const
{
    auto context = std::make_unique<TProductDesignerEditingContext>();
    // The extra test on Selected leaves out the records of an earlier selection, which
    // SelectedInfos keeps after the selection has been emptied.
    for (int i = 0; i < SelectedInfos.Count() && !Selected.empty(); ++i)
        context->Elements.Add(TMultiElementInformation::CreateCopy(*SelectedInfos.GetItem(i)));
    context->SelectedPrintIndex = CurrentPrintAreaIndex;
    context->PageIndex = Owner ? Owner->DesignerPageIndex() : 1;
    return context;
}

// Stores the context for a later RestoreSelection. A context of another type, or null, is ignored
// and the one remembered before stays in force.
void TProductDesigner::SetEditingContext(TEditingContext* context)
{
    auto* designerContext = dynamic_cast<TProductDesignerEditingContext*>(context);
    if (!designerContext)
        return;
    // A copy: the context belongs to its command, which the buffer may free before the restore.
    auto copy = std::make_unique<TProductDesignerEditingContext>();
    copy->PageIndex = designerContext->PageIndex;
    copy->SelectedPrintIndex = designerContext->SelectedPrintIndex;
    for (int i = 0; i < designerContext->Elements.Count(); ++i)
        copy->Elements.Add(TMultiElementInformation::CreateCopy(*designerContext->Elements.GetItem(i)));
    RememberedContext = std::move(copy);
}

int TProductDesigner::GetContextPrintDefIndex() const
{
    return RememberedContext ? RememberedContext->SelectedPrintIndex : 0;
}

void TProductDesigner::RestoreSelection()
{
    // Undo and redo replace elements by copies: answers still to come must not touch them.
    ForgetDeferredQuestions();
    if (!PageArea || !RememberedContext)
        return;
    // The print area is set before the elements are selected. An index of -1, saved when there was
    // no current one, leaves the present print area in place.
    const int printIndex = RememberedContext->SelectedPrintIndex;
    if (printIndex >= 0 && printIndex < static_cast<int>(PageArea->PrintAreas().size()))
        SetCurrentPrintArea(PageArea->PrintAreas()[static_cast<size_t>(printIndex)].get());
    if (RememberedContext->Elements.Count() > 0) {
        SelectFromInfoList(RememberedContext->Elements);
        // Used up only if it held elements. A context without elements stays, and
        // GetContextPrintDefIndex goes on answering from it.
        RememberedContext.reset();
    }
    // Runs even without restored elements, so CurrentElement is worked out anew from the areas now
    // in the list.
    SelectionChanged();
}

// Copies the page at the start of a gesture for the undo command that EndAreaDrag creates. Only
// the first call has an effect: later ones leave the copy alone until FreeStateBefore, so repeated
// calls during a drag cannot overwrite the starting state.
void TProductDesigner::SaveStateBefore()
{
    TPageDef* page = GetCurrentPageDef();
    if (StateBefore || !page)
        return;
    // The element backups are also needed at the end of the gesture: DiffersFromSavedBounds takes
    // the starting angle from them.
    for (IDesignerArea* area : Selected) {
        if (area->IsGraphicArea())
            static_cast<TGraphicArea*>(area)->GetDef()->MakeBackup();
    }
    StateBefore = std::make_unique<TPageDef>(page->Owner);
    StateBefore->Assign(page, 0);
    StateBefore->ClearPageEvents();
}

void TProductDesigner::FreeStateBefore()
{
    StateBefore.reset();
}

void TProductDesigner::SaveSelectionBackup()
{
    for (TGraphicDef* element : GetSelectedDefs())
        element->MakeBackup();
}

void TProductDesigner::RestoreSelectedElements()
{
    for (TGraphicDef* element : GetSelectedDefs())
        element->RestoreSavedPosition();
}

// ---- Gesture helpers ----

void TProductDesigner::BeginSelectionChange()
{
    for (TGraphicDef* element : GetSelectedDefs())
        element->SaveBounds();
}

// Moves nothing. The same offset passes through the elements in turn, each limiting what the ones
// before it left, so the group ends up with one offset for all and keeps its arrangement.
void TProductDesigner::MoveSelection(double& dx, double& dy)
{
    for (TGraphicDef* element : GetSelectedDefs())
        element->ClampMoveOffset(dx, dy);
}

// Works like MoveSelection for a size change: one pair of values goes through all elements. They
// are told whether they are resized alone or as part of a group.
void TProductDesigner::ResizeSelection(double& dx, double& dy, TControlMouseState handle)
{
    const std::vector<TGraphicDef*> elements = GetSelectedDefs();
    for (TGraphicDef* element : elements)
        element->LimitResize(dx, dy, elements.size() > 1, handle);
}

// Ends at the first element that snaps. The angle is then fitted to that one, and a further
// element could pull it away again.
void TProductDesigner::RotateSelection(double& angle)
{
    for (TGraphicDef* element : GetSelectedDefs()) {
        if (element->SnapRotationDelta(angle))
            return;
    }
}

void TProductDesigner::MoveSelectionBy(double dx, double dy)
{
    // Two passes on purpose: the offset must have been limited by all elements before the first
    // one moves. In a single loop, early elements would move farther than later ones and the
    // arrangement would be lost.
    const std::vector<TGraphicDef*> elements = GetSelectedDefs();
    for (TGraphicDef* element : elements)
        element->ClampMoveOffset(dx, dy);
    for (TGraphicDef* element : elements) {
        element->SetHCenter(element->HCenter + dx);
        element->SetVCenter(element->VCenter + dy);
    }
}

// Grows or shrinks all selected elements by dw and dh around their centres. It needs a current
// element, a page without fixed layout and an undo buffer, and does nothing otherwise.
void TProductDesigner::ResizeSelectionBy(double dw, double dh)
{
    TGraphicArea* current = CurrentElement;
    TPageDef* page = GetCurrentPageDef();
    if (!current || !page || page->FixedLayout || !UndoBuffer)
        return;
    TGraphicDef* element = current->GetDef();
    TPrintDef* print = element ? element->GetPrintDef() : nullptr;
    if (!print)
        return;
    // Opened before any element changes. The group lives until the method returns, so the bounds
    // commands at the end are executed inside it.
    TUndoGroup group(*UndoBuffer,
                     TPageChangingCommand::CreateFor(page->GetDocument(), true,
                                                     QStringLiteral("Change size of multiple elements"), print, page,
                                                     UndoBuffer, CreateEditingContext()));
    // Each element's bounds before the change: its bounds command keeps the new ones, so a redo
    // resizes again.
    const std::vector<TGraphicDef*> elements = GetSelectedDefs();
    for (TGraphicDef* each : elements)
        each->SaveBounds();
    // Half the change at the bottom-right corner, half at the top-left one: the centres stay.
    const struct {
        TControlMouseState handle;
        double dx, dy;
    } steps[] = {{cmsBRCorner, dw / 2, dh / 2}, {cmsTLCorner, -dw / 2, -dh / 2}};
    // For dw = 10 the first step moves the right edge 5 outwards and the second moves the left
    // edge by -5: the width grows by 10 and the centre stays.
    for (const auto& step : steps) {
        // Repeated for each step, because the second one starts from elements that the first has
        // already resized.
        SaveSelectionBackup();
        double dx = step.dx;
        double dy = step.dy;
        // Limits local copies of the step, so a restriction met at one corner does not reduce the
        // step at the other.
        ResizeSelection(dx, dy, step.handle);
        for (TGraphicDef* each : elements)
            each->MouseEdit(dx, dy, 0, 0, each->Angle, step.handle);
    }
    for (TGraphicDef* each : elements) {
        each->ClearBackup();
        ExecuteCommand(std::make_unique<TGraphicAreaBoundsChangeCommand>(page->GetDocument(), each, true, UndoBuffer,
                                                                         CreateEditingContext()));
    }
}

// Repeats the latest drag step when a modifier key changes without the mouse moving. Bit 2 of the
// flags hides the snap lines: 3 hides them, 1 shows them. Outside a drag it does nothing.
void TProductDesigner::RedoDragWithModifiers(uint8_t flags)
{
    if (!CurrentElement || !CurrentElement->IsDragging())
        return;
    CurrentElement->RedoDragStep(flags);
    SnapLinesShown = (flags & 2) == 0;
}

namespace {

// Tells whether a gesture changed anything, comparing frame, photo and angle with the values saved
// at its start. Differences below 1e-6 are rounding and do not count.
bool DiffersFromSavedBounds(const TGraphicDef& element)
{
    const double eps = 1e-6;
    auto differs = [eps](double a, double b) { return std::fabs(a - b) >= eps; };
    return differs(element.HCenter, element.SavedHCenter) || differs(element.VCenter, element.SavedVCenter)
           || differs(element.HSize, element.SavedHSize) || differs(element.VSize, element.SavedVSize)
           || differs(element.Photo->HCenter, element.SavedPhotoHCenter)
           || differs(element.Photo->VCenter, element.SavedPhotoVCenter)
           || differs(element.Photo->HSize, element.SavedPhotoHSize)
           || differs(element.Photo->VSize, element.SavedPhotoVSize)
           || differs(element.Angle, element.Backup ? element.Backup->Angle : element.SavedAngle);
}

} // namespace

// Ends a gesture by recording it for undo. If an element ended up outside, if it went to another
// print area or if several were selected, the whole page is recorded against StateBefore; a single
// element gets a bounds command. Without StateBefore nothing is recorded and only the cleanup
// runs.
void TProductDesigner::EndAreaDrag(bool movedAcross, int targetPrintIndex)
{
    SnapLinesShown = false;
    TPageDef* page = GetCurrentPageDef();
    if (page && StateBefore) {
        // Counted before and after, since the list may still hold elements from an earlier
        // question. Only an increase means that this gesture left something outside.
        const int outsideBefore = OutOfBounds.Count();
        CollectElementsOutsidePrintArea();
        const bool outside = OutOfBounds.Count() > outsideBefore;
        std::vector<TGraphicDef*> elements = GetSelectedDefs();
        if (outside || movedAcross || elements.size() > 1) {
            // The current element's print area, or the first selected one's when several.
            TGraphicDef* named = elements.size() > 1 ? elements.front()
                                 : CurrentElement     ? CurrentElement->GetDef()
                                                      : nullptr;
            int printIndex = -1;
            if (!movedAcross && named && named->GetPrintDef())
                printIndex = named->GetPrintDef()->GetListIndex();
            // Taken before the command runs, because the areas it describes may be gone
            // afterwards.
            std::unique_ptr<TMultiElementInformationList> infos = CreateSelectionInfoList();
            ExecuteCommand(std::make_unique<TReplacePageDefCommand>(
                page->GetDocument(), QStringLiteral("Adjust image area"), page->GetPageIndex(), *StateBefore,
                movedAcross ? 1 : -1, movedAcross ? 0 : printIndex, UndoBuffer, CreateEditingContext()));
            // The command may have rebuilt the areas; the selection follows the descriptions.
            if (Selected.empty() && infos)
                SelectFromInfoList(*infos);
            // Follows the element to the print area where it was dropped; -1 means there is no
            // such target.
            if (targetPrintIndex != -1)
                SetCurrentPrintAreaIndex(targetPrintIndex);
            // The list may have been refilled directly above, so the current element and the
            // records have to be derived again.
            SelectionChanged();
        } else if (CurrentElement && CurrentElement->GetDef() && DiffersFromSavedBounds(*CurrentElement->GetDef())) {
            // Reached only if something really changed, so a click without movement adds no undo
            // step.
            ExecuteCommand(std::make_unique<TGraphicAreaBoundsChangeCommand>(
                page->GetDocument(), CurrentElement->GetDef(), true, UndoBuffer, CreateEditingContext()));
        }
    }
    FreeStateBefore();
    // Asks for the definitions again instead of reusing the list from above, whose elements the
    // command may have replaced.
    for (TGraphicDef* element : GetSelectedDefs())
        element->ClearBackup();
    if (PageArea) {
        for (auto& print : PageArea->PrintAreas())
            print->update();
    }
}

TGraphicArea* TProductDesigner::GetGraphicAreaAt(int x, int y) const
{
    return CurrentPrintArea ? CurrentPrintArea->GraphicChildAt(QPoint(x, y)) : nullptr;
}

// Returns the outermost widget that satisfies the test, or null. At each level only the topmost
// visible child under the point is followed; what lies beneath it is not tried.
QWidget* TProductDesigner::FindWidgetAt(const QPoint& pos, const std::function<bool(QWidget*)>& wanted) const
{
    // childAt skips nothing for being disabled; it finds the innermost child, so walk down one
    // level at a time and stop at the first widget of the class.
    const QWidget* at = this;
    QPoint local = pos;
    for (;;) {
        QWidget* child = nullptr;
        for (QObject* object : at->children()) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (widget && widget->isVisible() && widget->geometry().contains(local))
                child = widget; // the last one is on top
        }
        if (!child)
            return nullptr;
        if (wanted(child))
            return child;
        // Converts the point to the child's coordinates: (50, 40) with the child at (20, 10)
        // becomes (30, 30).
        local -= child->pos();
        at = child;
    }
}

// ---- Elements left outside their print area ----

void TProductDesigner::CollectElementsOutsidePrintArea()
{
    for (auto it = Selected.rbegin(); it != Selected.rend(); ++it) {
        if (!(*it)->IsGraphicArea())
            continue;
        TGraphicDef* element = static_cast<TGraphicArea*>(*it)->GetDef();
        // Elements are recorded by position, not by pointer, because the answer is handled later.
        if (element && !OverlapsPrintArea(element))
            AddOutOfBoundsElement(element);
    }
    // Also true for entries left from an earlier question, so those are asked about again together
    // with the new ones.
    if (OutOfBounds.Count() > 0)
        AskOutOfBounds();
}

void TProductDesigner::AddOutOfBoundsElement(TGraphicDef* element)
{
    if (element)
        OutOfBounds.Add(std::make_unique<TMultiElementInformation>(element));
}

void TProductDesigner::AskOutOfBounds()
{
    if (OutOfBounds.Count() == 0 || !Owner)
        return;
    // The question is asked at once but its effect is posted. Elements are therefore deleted only
    // after the drag has been recorded and cleaned up.
    const int answer = Owner->AskDeleteElementsOutOfBounds();
    // Only Cancel (2) and No (7) become 0, which puts the elements back; Yes (6) and any other
    // value become 1, which deletes them.
    PostWOCMessage(this, kDesignerOutOfBoundsMessage, answer == kModalCancel || answer == kModalNo ? 0 : 1);
}

// Carries out the posted answer: 1 deletes the recorded elements, anything else returns them to
// their saved positions. If the list was emptied meanwhile by ForgetDeferredQuestions, a message
// still under way changes nothing.
void TProductDesigner::HandleOutOfBoundsAnswer(intptr_t answer)
{
    if (!PageArea)
        return;
    TPageDef* page = GetCurrentPageDef();
    // By position: labels and frames of one print area go from the highest index down.
    OutOfBounds.SortByElementIndex(false);
    for (int i = 0; i < OutOfBounds.Count(); ++i) {
        const TMultiElementInformation* info = OutOfBounds.GetItem(i);
        // Entries of another page are passed over and then dropped by the Clear at the end.
        if (info->PageIndex != page->GetListIndex())
            continue;
        TPrintDef* print = page->PrintDefs.GetItem(info->PrintIndex);
        if (!print)
            continue;
        TGraphicDef* element = nullptr;
        if (info->Kind == TMultiElementInformation::kTextLabel)
            element = print->LabelDefs.GetItem(info->ElementIndex);
        else if (info->Kind == TMultiElementInformation::kPictureFrame)
            element = print->PictureDefs.GetItem(info->ElementIndex);
        // Also skips vector panels: they are neither label nor frame, so no element was looked up
        // for them.
        if (!element)
            continue;
        // The descending order matters here. With 2 and 4 recorded, 4 goes first and 2 is still at
        // its place; the other way round, the former 4 would have moved to 3.
        if (answer == 1) {
            if (info->Kind == TMultiElementInformation::kTextLabel)
                print->DeleteLabelDef(info->ElementIndex);
            else
                print->DeletePictureDef(info->ElementIndex);
        } else {
            element->RestoreSavedPosition();
        }
    }
    OutOfBounds.Clear();
}

void TProductDesigner::HandleOtherPrintAreaAnswer()
{
    // Moved out before anything else, so the member is empty whatever the answer is, and a second
    // message finds no candidate.
    std::unique_ptr<TMultiElementInformation> candidate = std::move(OtherPrintAreaCandidate);
    if (!candidate || !Owner || !PageArea)
        return;
    if (Owner->AskSelectElementOfOtherPrintArea() != kModalYes)
        return;
    // Found again by position: the page may have been rebuilt since the question was posted.
    TMultiElementInformationList list;
    list.Add(std::move(candidate));
    ClearSelection();
    SelectFromInfoList(list);
    // SelectFromInfoList does not touch the current print area, so it is switched here, ahead of
    // the report from SelectionChanged.
    if (!Selected.empty() && Selected.front()->GetOwnerPrintArea() != CurrentPrintArea)
        SetCurrentPrintArea(Selected.front()->GetOwnerPrintArea());
    SelectionChanged();
}

// Messages already posted cannot be called back. Emptying what they refer to makes them do nothing
// on arrival.
void TProductDesigner::ForgetDeferredQuestions()
{
    OutOfBounds.Clear();
    OtherPrintAreaCandidate.reset();
}

// ---- Refresh suspension ----

void TProductDesigner::EndRefreshSuspend()
{
    // Stops at zero, so one call too many cannot push the count below it and unbalance the next
    // suspension.
    if (RefreshSuspend > 0)
        --RefreshSuspend;
}

// ---- Automatic-arrangement preview ----

bool TProductDesigner::RestoreOstrevoPreviewPrintDef()
{
    TPageDef* page = GetCurrentPageDef();
    // The index -1 means that no print area holds a preview. Without a saved definition, a page or
    // a matching print area there is nothing to restore, and the result is false.
    const int index = PrintDefIndexCurrentlyHoldingOstrevoPreview;
    if (index == -1 || !PrintDefCurrentlyHoldingOstrevoPreview || !page || !page->PrintDefs.GetItem(index)) {
        LogMessage("Exiting");
        return false;
    }
    LogMessage("Restoring PrintDef now");
    // Paired with EndRefreshSuspend on the exception path too; otherwise the count would stay
    // raised.
    BeginRefreshSuspend();
    try {
        page->PrintDefs.GetItem(index)->Assign(PrintDefCurrentlyHoldingOstrevoPreview.get(), 0);
    } catch (...) {
        EndRefreshSuspend();
        throw;
    }
    EndRefreshSuspend();
    return true;
}

// Drops the saved print definition without putting it back. It returns true in all cases so that
// EndOstrevoPreview can chain it. The index keeps its value; a later restore is stopped by the
// missing definition.
bool TProductDesigner::DiscardOstrevoPreview()
{
    PrintDefCurrentlyHoldingOstrevoPreview.reset();
    GetSmartHintManager().HideHint("SHSmartPreview");
    return true;
}

bool TProductDesigner::EndOstrevoPreview()
{
    try {
        GetSmartHintManager().HideHint("SHPressControlToToggleInsertMode");
        // Restores first and discards only if that worked. After a failure the saved print
        // definition is kept and the result is false.
        return RestoreOstrevoPreviewPrintDef() && DiscardOstrevoPreview();
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Ending the layout preview: ") + e.what());
        return false;
    }
}

void TProductDesigner::ResetPreviewTransparency()
{
    if (!CurrentPrintArea || !CurrentPrintArea->GetPrintDef())
        return;
    TPrintDef* print = CurrentPrintArea->GetPrintDef();
    for (int i = 0; i < print->PictureDefs.Count(); ++i)
        print->PictureDefs.GetItem(i)->SetTransparency(0);
}

// Compares the side of the dragged layout with QuillmarLayoutIsLeftSide. A source that is no
// layout, or a layout without pictures, counts as not left, so it gives true exactly when that
// flag is set.
bool TProductDesigner::IsLayoutForOtherSide(const TDragObject* source) const
{
    const auto* layout = dynamic_cast<const TLayoutDragObject*>(source);
    const bool leftLayout =
        layout && layout->Layout && layout->Layout->PictureDefs.Count() > 0 && layout->Layout->IsLeftPage();
    return leftLayout != QuillmarLayoutIsLeftSide;
}

// ---- Menus ----

namespace {

// Declared ahead because the two functions call each other to copy nested submenus.
void CopyMenuItems(QMenu* target, const QMenu* source, QObject* owner);

void CopyMenuItem(QMenu* target, QAction* item, QObject* owner)
{
    if (item->isSeparator()) {
        target->addSeparator();
        return;
    }
    QMenu* children = item->menu();
    bool anyVisible = false;
    if (children) {
        for (QAction* child : children->actions())
            anyVisible = anyVisible || child->isVisible();
    }
    // A submenu is rebuilt only if at least one of its entries is visible. Otherwise the item is
    // copied below as a plain entry, without children.
    if (children && anyVisible) {
        QMenu* sub = target->addMenu(item->text());
        sub->setObjectName(QStringLiteral("DynMenuItem") + item->objectName());
        sub->menuAction()->setObjectName(sub->objectName());
        sub->menuAction()->setEnabled(item->isEnabled());
        sub->menuAction()->setVisible(item->isVisible());
        CopyMenuItems(sub, children, owner);
        return;
    }
    // Owned by the target menu, so the clear() in MergeMenus deletes it before the menu is filled
    // again.
    auto* copy = new QAction(item->text(), target);
    copy->setObjectName(item->objectName());
    copy->setCheckable(item->isCheckable());
    // Texts and states are a snapshot. Later changes to the original show up only after the next
    // merge.
    copy->setChecked(item->isChecked());
    copy->setEnabled(item->isEnabled());
    copy->setVisible(item->isVisible());
    copy->setShortcut(item->shortcut());
    copy->setData(item->data());
    // The copy does no work of its own but triggers the original, whose handlers stay the single
    // place for the action.
    QObject::connect(copy, &QAction::triggered, item, &QAction::trigger);
    target->addAction(copy);
}

void CopyMenuItems(QMenu* target, const QMenu* source, QObject* owner)
{
    for (QAction* item : source->actions())
        CopyMenuItem(target, item, owner);
}

} // namespace

// Fills menu with copies of the sources in the given order; null sources are skipped. The pointer
// is passed by reference because the menu is created on first use and is deleted and set to null
// when all sources are null.
void TProductDesigner::MergeMenus(QMenu*& menu, const std::vector<QMenu*>& sources, QObject* owner)
{
    const bool any = std::any_of(sources.begin(), sources.end(), [](QMenu* m) { return m != nullptr; });
    if (!any) {
        delete menu;
        menu = nullptr;
        return;
    }
    if (!menu) {
        menu = new QMenu();
        menu->setObjectName(QStringLiteral("DesignerPopupMenu"));
        // The window flags are passed along because setParent with the widget alone would reset
        // them and turn the popup into an embedded child.
        if (auto* widget = qobject_cast<QWidget*>(owner))
            menu->setParent(widget, menu->windowFlags());
    }
    menu->clear();
    for (QMenu* source : sources) {
        if (!source)
            continue;
        // A separator goes only between two blocks that have entries, so none appears at the top
        // or for an empty source.
        if (!menu->actions().isEmpty() && !source->actions().isEmpty())
            menu->addSeparator();
        CopyMenuItems(menu, source, owner);
    }
}

// Picks the source menus by the kind of area and by whether the page is a collage, then merges
// them into the area's own menu. The order of each list is the order on screen.
void TProductDesigner::MergePopupMenus(IDesignerArea* area)
{
    if (!area)
        return;
    TPageDef* page = GetCurrentPageDef();
    const bool collage = page && page->Collage;
    std::vector<QMenu*> sources;
    if (area->IsGraphicArea()) {
        switch (static_cast<TGraphicArea*>(area)->GetKind()) {
        case TMultiElementInformation::kPictureFrame:
            sources = collage ? std::vector<QMenu*>{PictureArea_PopupMenu, PictureArea_PopupMenuCollage,
                                                    Common_PopupMenu, BIO_PopupMenu, Common_PopupMenuCollage}
                              : std::vector<QMenu*>{PictureArea_PopupMenu, BIO_PopupMenu, Common_PopupMenu};
            break;
        case TMultiElementInformation::kTextLabel:
            sources = collage ? std::vector<QMenu*>{LabelArea_PopupMenu, LabelArea_PopupMenuCollage,
                                                    Common_PopupMenu, Common_PopupMenuCollage}
                              : std::vector<QMenu*>{LabelArea_PopupMenu, Common_PopupMenu};
            break;
        default:
            sources = {VectorArea_PopupMenu, Common_PopupMenu};
            break;
        }
    } else if (auto* print = dynamic_cast<TPrintArea*>(area)) {
        // On a collage page a print area with a photo of its own also gets the BIO menu; elsewhere
        // this makes no difference.
        const bool photo = print->GetPrintDef() && !print->GetPrintDef()->Photo->File.isEmpty();
        if (collage)
            sources = photo ? std::vector<QMenu*>{PrintArea_PopupMenu, PrintArea_PopupMenuCollage, Common_PopupMenu,
                                                  BIO_PopupMenu, Common_PopupMenuCollage}
                            : std::vector<QMenu*>{PrintArea_PopupMenu, PrintArea_PopupMenuCollage, Common_PopupMenu,
                                                  Common_PopupMenuCollage};
        else
            sources = {PrintArea_PopupMenu, Common_PopupMenu};
    } else {
        // The page area shows its menu as it is.
        return;
    }
    MergeMenus(area->PopupMenu, sources, this);
}

void TProductDesigner::ShowAreaPopupMenu(IDesignerArea* area, const QPoint& globalPos)
{
    if (!area)
        return;
    PopupPoint = globalPos;
    // The owner is called before the merge, so whatever it enables, hides or checks in the source
    // menus is carried over into the copies.
    if (Owner)
        Owner->DesignerPopupMenu(area);
    QMenu* menu = nullptr;
    if (area == PageArea.get()) {
        menu = PageArea_PopupMenu;
    } else {
        MergePopupMenus(area);
        menu = area->PopupMenu;
    }
    // popup returns at once while the menu is still open, so the menu has to outlive this call; it
    // does because the area or the designer holds it.
    if (menu)
        menu->popup(globalPos);
}

// ---- Files from other programs ----

void TProductDesigner::SetAcceptedFileExtensions(const QString& commaText)
{
    // Brings the entries into the form ExtensionOf produces: lower case with a leading dot.
    // "*.JPG, png,jpg" becomes ".jpg" and ".png". A lone "*" leaves nothing after the star is
    // removed and is dropped.
    AcceptedExtensions.clear();
    for (QString ext : commaText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        ext = ext.trimmed().toLower();
        if (ext.startsWith(QLatin1Char('*')))
            ext.remove(0, 1);
        if (!ext.isEmpty() && !ext.startsWith(QLatin1Char('.')))
            ext.prepend(QLatin1Char('.'));
        if (!ext.isEmpty())
            AcceptedExtensions << ext;
    }
    AcceptedExtensions.sort();
    AcceptedExtensions.removeDuplicates();
}

// Keeps the designer's flag and Qt's drop flag in step; without the latter the widget would
// receive no drag events.
void TProductDesigner::SetAcceptIDataObject(bool accept)
{
    AcceptIDataObject = accept;
    setAcceptDrops(accept);
}

namespace {
// Picks the files on disk out of the dragged data. Web addresses and other non-local URLs are left
// out, so the list can be empty although URLs were dragged.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

// Takes the part after the last dot in lower case: "Photo.JPG" gives ".jpg". A file without one
// gives an empty string, which never matches because SetAcceptedFileExtensions stores no empty
// entry.
QString ExtensionOf(const QString& file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}
} // namespace

// One suitable file is enough to accept the drag; dropEvent sorts out the unsuitable ones.
bool TProductDesigner::HasAcceptedExtension(const QStringList& files) const
{
    return std::any_of(files.begin(), files.end(),
                       [this](const QString& f) { return AcceptedExtensions.contains(ExtensionOf(f)); });
}

// Finds the picture frame under the point or, failing that, the print area. Labels are not
// considered. For a frame areaPos is (0, 0), for a print area the point in its own coordinates;
// with no hit it stays unset.
IDesignerArea* TProductDesigner::DropAreaAt(const QPoint& pos, QPoint& areaPos) const
{
    if (!PageArea)
        return nullptr;
    for (auto& print : PageArea->PrintAreas()) {
        const QPoint local = print->mapFrom(this, pos);
        if (!print->isVisible() || !print->rect().contains(local))
            continue;
        // Goes from the last frame to the first, so of overlapping frames the later one gets the
        // drop.
        for (auto it = print->PictureAreas().rbegin(); it != print->PictureAreas().rend(); ++it) {
            if ((*it)->IsVisible() && (*it)->GetBounds().contains(local)) {
                areaPos = QPoint(0, 0);
                return it->get();
            }
        }
        areaPos = local;
        return print.get();
    }
    return nullptr;
}

void TProductDesigner::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag from another program enters at the designer's edge, mostly beside the page: refused
    // there, Qt would give the designer none of its moves and no drop. Whether a point takes the
    // files is each move's question.
    if (AcceptIDataObject && HasAcceptedExtension(LocalFiles(event->mimeData()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void TProductDesigner::dragMoveEvent(QDragMoveEvent* event)
{
    QPoint areaPos;
    // Narrower than dragEnterEvent: there must also be a print area or frame under the pointer, so
    // the cursor shows where a drop would work.
    if (AcceptIDataObject && DropAreaAt(event->position().toPoint(), areaPos)
        && HasAcceptedExtension(LocalFiles(event->mimeData()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void TProductDesigner::dropEvent(QDropEvent* event)
{
    QPoint areaPos;
    IDesignerArea* area = AcceptIDataObject ? DropAreaAt(event->position().toPoint(), areaPos) : nullptr;
    if (!area) {
        event->ignore();
        return;
    }
    // Lives on the stack, so it and its file list are gone when this method returns; the owner has
    // to take what it needs during the call.
    TPhotoFileDragObject drag(this);
    for (const QString& file : LocalFiles(event->mimeData())) {
        if (!AcceptedExtensions.contains(ExtensionOf(file)))
            continue;
        int width = 0, height = 0, bits = 0;
        // The size is read as a check that the file really is an image. One that fails or throws
        // is left out and the others are still dropped.
        bool readable = false;
        try {
            readable = GetImageUtils().GetImageFileSize(file, width, height, bits) && width > 0 && height > 0;
        } catch (const std::exception& e) {
            LogMessage(QByteArray("Dropped file not readable: ") + e.what());
        }
        if (readable)
            drag.Data->AddFile(file, file, QString(), 0, 0);
    }
    if (drag.Data->GetCount() == 0) {
        event->ignore();
        return;
    }
    // Reports a copy, so the program the files came from does not treat them as moved.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    try {
        if (Owner)
            Owner->DesignerDragDropped(area, &drag, areaPos);
    } catch (const std::exception& e) {
        // No exception may cross the event dispatch.
        LogMessage(QByteArray("Drop on the designer: ") + e.what());
    }
}

// ---- Events ----

bool TProductDesigner::event(QEvent* event)
{
    // The two posted follow-ups end here. They count as handled even when they throw, since no
    // exception may pass through Qt's event dispatch; other messages go to the base class.
    if (TWOCMessage* message = AsWOCMessage(event)) {
        try {
            if (message->Msg() == kDesignerOutOfBoundsMessage) {
                HandleOutOfBoundsAnswer(message->WParam);
                return true;
            }
            if (message->Msg() == kDesignerOtherPrintAreaMessage) {
                HandleOtherPrintAreaAnswer();
                return true;
            }
        } catch (const std::exception& e) {
            LogMessage(QByteArray("Designer message: ") + e.what());
            return true;
        }
    }
    return TContainerWinControl::event(event);
}

bool TProductDesigner::focusNextPrevChild(bool next)
{
    // Tab and the arrows belong to the designer's key handling.
    (void)next;
    // After false, QWidget hands Tab on to keyPressEvent instead of moving the focus.
    return false;
}

void TProductDesigner::PaintContent(QPainter& painter)
{
    painter.fillRect(rect(), BackColor);
    if (Owner) {
        Owner->DesignerPainted(this, painter);
        QRect footer = rect();
        // QRect::bottom is inclusive, hence the + 1: at 600 pixels height and FooterHeight 40 it
        // is 599, so the band starts at 560 and is 40 high.
        footer.setTop(footer.bottom() + 1 - FooterHeight);
        // The band's captions belong to the page: right under it (and the margin of its
        // decoration) where the page leaves room below, not at the designer's far bottom.
        if (PageArea != nullptr && FooterHeight > 0 && !PageArea->geometry().isEmpty())
            footer.moveTop(std::min(footer.top(), PageArea->geometry().bottom() + 1 + ScaledExtraSpaceH));
        Owner->DesignerPaintFooter(this, painter, footer);
    }
}

void TProductDesigner::OwnMousePress(QMouseEvent* event)
{
    (void)event;
    setFocus(Qt::MouseFocusReason);
    const bool always = AlwaysSelectPicture;
    // ClearSelection only empties the list; the call after it drops CurrentElement and informs the
    // owner.
    ClearSelection();
    SelectionChanged();
    AlwaysSelectPicture = always;
}

void TProductDesigner::resizeEvent(QResizeEvent* event)
{
    if (PageArea)
        PageArea->UpdateLayout();
    TContainerWinControl::resizeEvent(event);
}

// ---- Picture areas, keys and wheel ----

TDesignerKeys& TProductDesigner::GetKeys()
{
    // Created on the first key or wheel event and then kept, so state held between key events
    // survives.
    if (!Keys)
        Keys = std::make_unique<TDesignerKeys>(*this);
    return *Keys;
}

// The key is accepted whether or not it was used, even after an exception, so it never travels on
// to a parent widget such as the scroll area.
void TProductDesigner::keyPressEvent(QKeyEvent* event)
{
    try {
        GetKeys().KeyDown(event->key(), event->modifiers(), event->isAutoRepeat());
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Designer key: ") + e.what());
    }
    event->accept();
}

void TProductDesigner::keyReleaseEvent(QKeyEvent* event)
{
    try {
        GetKeys().KeyUp(event->key(), event->modifiers(), event->isAutoRepeat());
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Designer key: ") + e.what());
    }
    event->accept();
}

void TProductDesigner::wheelEvent(QWheelEvent* event)
{
    // Some platforms turn a wheel with a modifier into a horizontal one.
    const QPoint delta = event->angleDelta();
    try {
        // If Alt turns a movement of (0, 120) into (120, 0), the handler still receives 120. The
        // vertical part wins when both are present.
        GetKeys().Wheel(delta.y() != 0 ? delta.y() : delta.x(), event->modifiers(), event->position().toPoint());
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Designer wheel: ") + e.what());
    }
    // The wheel is always the designer's.
    event->accept();
}

// ---- TProductDesignerScrollbox ----

TProductDesignerScrollbox::TProductDesignerScrollbox(QWidget* parent) : QScrollArea(parent) {}

void TProductDesignerScrollbox::AutoScrollInView(QWidget* control)
{
    // The designer itself is skipped, as scrolling to it would shift the user's view of the page
    // merely because it got the focus.
    if (!control || dynamic_cast<TProductDesigner*>(control))
        return;
    ensureWidgetVisible(control);
}

bool TProductDesignerScrollbox::focusNextPrevChild(bool next)
{
    // QScrollArea would scroll to the newly focused control, the designer included.
    if (!QWidget::focusNextPrevChild(next))
        return false;
    // The focus has already moved by now, so focusWidget names the new control; AutoScrollInView
    // deals with null.
    AutoScrollInView(focusWidget());
    return true;
}

} // namespace woc
