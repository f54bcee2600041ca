/*
 * Turns editing actions on the photobook page into commands that are handed to ExecuteCommand
 * together with the target's undo buffer and a context. Actions on a single picture take the
 * designer's current element through CurrentFrame, while several actions on the selection go
 * through OnSelection, which opens one undo group around their commands. An action returns false
 * when what it needs is not there, and true once its commands have been issued, so true says
 * nothing about their effect. TPopupPoints works apart from this: it records where a popup menu
 * was opened, so that a handler can later get back the area and point from its sender.
 */
#include "editor/photobook/picture_actions.h"

#include "editor/commands/designer_commands.h"
#include "editor/commands/multi_element_information.h"
#include "editor/commands/photobook_commands.h"
#include "editor/commands/text_and_layout_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/rotation_codes.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/editor_menus.h"
#include "model/documents/multi_page_def.h"
#include "foundation/text/utf8_string_list.h"
#include "imaging/fonts/woc_font.h"
#include "model/elements/label_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>

namespace woc {

namespace {

// Each call makes a new context, because the caller gives ownership of it to one command. A target
// without a factory gives null.
std::unique_ptr<TEditingContext> ContextOf(const TOperationTarget& target)
{
    return target.MakeContext ? target.MakeContext() : nullptr;
}

// A null at any step, be it element, page or document, comes out as null, so callers need a single
// check.
TMultiPageDef* DocumentOf(const TGraphicDef* element)
{
    const TPageDef* page = element ? element->GetOwnerPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

// E when it is an element of the given kind (any kind for -1) of a document, with a buffer to
// record into.
TGraphicDef* CurrentElement(const TOperationTarget& target, int kind)
{
    // Checking both here lets callers use target.Designer and target.Buffer without a further test
    // once they hold a non-null element.
    if (target.Designer == nullptr || target.Buffer == nullptr)
        return nullptr;
    const TGraphicArea* area = target.Designer->GetCurrentElement();
    if (area == nullptr || area->GetDef() == nullptr || (kind >= 0 && area->GetKind() != kind))
        return nullptr;
    return DocumentOf(area->GetDef()) ? area->GetDef() : nullptr;
}

TGraphicDef* CurrentFrame(const TOperationTarget& target)
{
    return CurrentElement(target, TMultiElementInformation::kPictureFrame);
}

// The element areas of S, of one kind or all (-1).
std::vector<const TGraphicArea*> SelectedElements(const TOperationTarget& target, int kind)
{
    // The buffer is not looked at, so a result here does not mean that a command can be recorded.
    // Areas keep the order of the designer's selection.
    std::vector<const TGraphicArea*> areas;
    if (target.Designer == nullptr)
        return areas;
    for (IDesignerArea* selected : target.Designer->Selection()) {
        if (selected == nullptr || !selected->IsGraphicArea())
            continue;
        // The static_cast makes no check at run time; it relies on the IsGraphicArea test above.
        const auto* area = static_cast<const TGraphicArea*>(selected);
        if (area->GetDef() != nullptr && (kind < 0 || area->GetKind() == kind))
            areas.push_back(area);
    }
    return areas;
}

// One page step around commands on the areas of S, grouped on E's print area.
template <typename Run>
bool OnSelection(const TOperationTarget& target, int kind, const QString& caption, Run run)
{
    // The current element is required although the commands work on the selection: it supplies the
    // document, print area and page for the group. A selection without a current element therefore
    // does nothing.
    TGraphicDef* current = CurrentElement(target, -1);
    const std::vector<const TGraphicArea*> areas = SelectedElements(target, kind);
    if (current == nullptr || areas.empty())
        return false;
    TMultiPageDef* document = DocumentOf(current);
    // The group has to be a named local so that it lives until run has returned; a temporary would
    // be destroyed before the first command is executed.
    TUndoGroup group(*target.Buffer,
                     TPageChangingCommand::CreateFor(document, false, caption, current->GetPrintDef(),
                                                     current->GetOwnerPage(), target.Buffer, ContextOf(target)));
    run(document, areas);
    return true;
}

} // namespace

// dx and dy count steps, not distances: -2 and 0 move the picture by -2 * kPictureMoveStep and 0.
bool MovePictureInFrame(const TOperationTarget& target, int dx, int dy)
{
    TGraphicDef* frame = CurrentFrame(target);
    if (frame == nullptr)
        return false;
    ExecuteCommand(std::make_unique<TPictureMoveCommand>(DocumentOf(frame), frame,
                                                         target.Designer->PictureArea_PosAlign, kPictureMoveStep * dx,
                                                         kPictureMoveStep * dy, target.Buffer, ContextOf(target)));
    return true;
}

bool ZoomPictureInFrame(const TOperationTarget& target, bool out)
{
    TGraphicDef* frame = CurrentFrame(target);
    if (frame == nullptr)
        return false;
    // The backup is made only for zooming out, and before the command runs, so that it is taken
    // from the frame as it was before this zoom.
    if (out)
        frame->MakeBackup();
    ExecuteCommand(std::make_unique<TPictureZoomCommand>(
        DocumentOf(frame), frame, kPictureZoomFactor, target.Designer->PictureArea_PosAlign,
        out ? TPictureZoomCommand::zdOut : TPictureZoomCommand::zdIn, target.Buffer, ContextOf(target)));
    return true;
}

// The frame comes from the caller rather than from the designer, so the document and buffer checks
// that CurrentElement does elsewhere are made here. A null frame ends in a null document and
// returns false.
bool RotatePicture(const TOperationTarget& target, TPictureDef* frame, int direction)
{
    TMultiPageDef* document = DocumentOf(frame);
    if (document == nullptr || target.Buffer == nullptr)
        return false;
    ExecuteCommand(std::make_unique<TRotateImageCommand>(document, frame, RotationCodeForDirection(direction), target.Buffer,
                                                         ContextOf(target)));
    return true;
}

// Acts on the current frame alone, even when several frames are selected.
bool SetPictureShape(const TOperationTarget& target, uint8_t shape)
{
    TGraphicDef* frame = CurrentFrame(target);
    if (frame == nullptr)
        return false;
    ExecuteCommand(
        std::make_unique<TSetShapeCommand>(DocumentOf(frame), frame, shape, target.Buffer, ContextOf(target)));
    return true;
}

bool SetPictureBIO(const TOperationTarget& target, bool on)
{
    TGraphicDef* frame = CurrentFrame(target);
    if (frame == nullptr)
        return false;
    ExecuteCommand(std::make_unique<TSetBIOCommand>(DocumentOf(frame), frame, on, target.Buffer, ContextOf(target)));
    return true;
}

bool FitPictureToPhoto(const TOperationTarget& target)
{
    TGraphicDef* frame = CurrentFrame(target);
    if (frame == nullptr)
        return false;
    ExecuteCommand(
        std::make_unique<TPictureFitToPhotoCommand>(DocumentOf(frame), frame, target.Buffer, ContextOf(target)));
    return true;
}

bool EmptySelectedAreas(const TOperationTarget& target)
{
    // Issues one command per area, labels included, all inside the group that OnSelection holds
    // open. The lambda may capture by reference because it runs before OnSelection returns.
    return OnSelection(target, -1, QString(), [&](TMultiPageDef* document, const auto& areas) {
        for (const TGraphicArea* area : areas)
            ExecuteCommand(std::make_unique<TGraphicEmptyCommand>(document, area->GetDef(), target.Buffer,
                                                                  ContextOf(target)));
    });
}

bool ResetSelectedPictures(const TOperationTarget& target)
{
    // The kind filters the selection only; the current element may be of another kind, such as a
    // label. With no picture frame selected the result is false.
    return OnSelection(target, TMultiElementInformation::kPictureFrame, QString(),
                       [&](TMultiPageDef* document, const auto& areas) {
                           for (const TGraphicArea* area : areas)
                               ExecuteCommand(std::make_unique<TPictureResetCommand>(
                                   document, TMultiElementInformation(area->GetDef()), target.Buffer,
                                   ContextOf(target)));
                       });
}

bool RemoveSelectedElements(const TOperationTarget& target)
{
    return OnSelection(target, -1, QStringLiteral("Delete image area"),
                       [&](TMultiPageDef* document, const auto& areas) {
                           // All elements are gathered into one list for a single command. This
                           // happens before the selection is cleared, and the areas are not
                           // touched afterwards.
                           TMultiElementInformationList elements;
                           for (const TGraphicArea* area : areas)
                               elements.Add(std::make_unique<TMultiElementInformation>(area->GetDef()));
                           // The designer lets go of the areas before their definitions go.
                           target.Designer->ClearSelection();
                           ExecuteCommand(std::make_unique<TGraphicRemoveCommand>(document, elements, target.Buffer,
                                                                                 ContextOf(target)));
                       });
}

bool HandleSelectedAreas(const TOperationTarget& target, bool labelsAllowed)
{
    if (target.Designer == nullptr)
        return false;
    const std::vector<const TGraphicArea*> all = SelectedElements(target, -1);
    // all_of is true for an empty range, hence the separate test for empty. Two labels give true,
    // a label and a picture give false, and no selection gives false.
    const bool onlyLabels = !all.empty() && std::all_of(all.begin(), all.end(), [](const TGraphicArea* area) {
        return area->GetKind() == TMultiElementInformation::kTextLabel;
    });
    const TPageDef* page = target.Designer->GetCurrentPageDef();
    // Without a current page the layout counts as not fixed.
    const bool fixed = page != nullptr && (page->HasFixedLayoutMode() || page->FixedLayout);
    // Both branches check the buffer, the current element and the selection again, so an empty
    // selection returns false whichever is chosen.
    return AreaHandlingEmpties(fixed, onlyLabels, labelsAllowed) ? EmptySelectedAreas(target)
                                                                 : RemoveSelectedElements(target);
}

// Needs a current print area but no current element, so a text field can be added where nothing is
// selected.
bool InsertTextField(const TOperationTarget& target, uint32_t colour)
{
    if (target.Designer == nullptr || target.Buffer == nullptr)
        return false;
    TPrintArea* area = target.Designer->GetCurrentPrintArea();
    TPrintDef* print = area ? area->GetPrintDef() : nullptr;
    // A non-null document implies that print and area are non-null too, which is why the one check
    // below is enough.
    TMultiPageDef* document = print ? print->GetDocument() : nullptr;
    if (document == nullptr)
        return false;
    ExecuteCommand(std::make_unique<TTextInsertCommand>(document, print, colour, true, true, 0, 0, area->height(),
                                                        area->width(), target.Buffer, ContextOf(target)));
    return true;
}

bool ChangePictureLevel(const TOperationTarget& target, uint8_t mode)
{
    TGraphicDef* current = CurrentElement(target, -1);
    if (current == nullptr)
        return false;
    // Only selected frames on the same print area as the current element take part. The current
    // element itself may be of any kind.
    std::vector<TMultiElementInformation> frames;
    for (const TGraphicArea* area : SelectedElements(target, TMultiElementInformation::kPictureFrame))
        if (area->GetDef()->GetPrintDef() == current->GetPrintDef())
            frames.emplace_back(area->GetDef());
    if (frames.empty())
        return false;
    // Sorting by element index makes the result independent of the order of selection: frames
    // picked as 5, 2, 3 reach the command as 2, 3, 5.
    std::stable_sort(frames.begin(), frames.end(),
                     [](const auto& a, const auto& b) { return a.ElementIndex < b.ElementIndex; });
    ExecuteCommand(std::make_unique<TPictureLevelCommand>(DocumentOf(current), mode, frames, target.Buffer,
                                                          ContextOf(target)));
    return true;
}

bool SetLabelFont(const TOperationTarget& target, const TWOCFont& font, uint8_t alignment)
{
    // dynamic_cast passes null through, so one test covers both a missing current label and a
    // definition of another class.
    auto* label = dynamic_cast<TLabelDef*>(CurrentElement(target, TMultiElementInformation::kTextLabel));
    if (label == nullptr)
        return false;
    // The command takes text, alignment and font together, so the label's present text is passed
    // along to go with the new font. A label without a text object gives an empty array.
    const QByteArray text = label->Text ? label->Text->GetUtf8Text() : QByteArray();
    ExecuteCommand(std::make_unique<TSetTextInfoCommand>(DocumentOf(label), label, text, alignment, font,
                                                         target.Buffer, ContextOf(target)));
    return true;
}

// ---- Popup points ----

void TPopupPoints::Remember(QMenu* menu, QWidget* area, QPoint point)
{
    if (menu == nullptr)
        return;
    // Entries of menus that are gone go: a later menu may be made at the same address.
    for (auto it = m_points.begin(); it != m_points.end();)
        it = it->second.Menu.isNull() ? m_points.erase(it) : std::next(it);
    // Opening the same menu again overwrites its entry, so only the latest area and point are
    // kept.
    m_points[menu] = {menu, area, point};
}

// area and point are written only on success. Entries whose menu or area no longer exists are
// passed over here, not erased; Remember clears out those whose menu is gone.
bool TPopupPoints::Lookup(QObject* sender, QWidget*& area, QPoint& point) const
{
    const QMenu* menu = GetPopupMenu(sender);
    const auto it = menu ? m_points.find(menu) : m_points.end();
    if (it == m_points.end() || it->second.Menu.isNull() || it->second.Area.isNull())
        return false;
    area = it->second.Area;
    point = it->second.Point;
    return true;
}

// Gives null when the remembered area is not a print area or has no print definition. The point is
// optional and is first read into a local, so the caller's value stays unchanged on failure.
TPrintArea* TPopupPoints::PrintArea(QObject* sender, QPoint* point) const
{
    QWidget* widget = nullptr;
    QPoint at;
    if (!Lookup(sender, widget, at))
        return nullptr;
    auto* print = dynamic_cast<TPrintArea*>(widget);
    if (print == nullptr || print->GetPrintDef() == nullptr)
        return nullptr;
    if (point)
        *point = at;
    return print;
}

} // namespace woc
