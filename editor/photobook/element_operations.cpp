/*
 * Carries out edits on the designer's selection, on picture frames and on print areas, and decides
 * whether a page from the clipboard may be pasted. The editing functions check their target first,
 * then find the document through the page or print area concerned. Those that need several
 * commands open an undo group before running them, so the user undoes them together. The remaining
 * functions are small rules and checks without a target, such as the fit of a pasted page or the
 * next font size, which callers can use on their own.
 */
#include "editor/photobook/element_operations.h"

#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "editor/commands/designer_commands.h"
#include "editor/commands/multi_element_information.h"
#include "editor/commands/text_and_layout_commands.h"
#include "editor/commands/undo_buffer.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/editor_application.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/multi_page_def.h"
#include "imaging/fonts/woc_font.h"
#include "model/elements/area_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <cmath>

namespace woc {

namespace {

// Makes a new context on each call, since every command takes over the one it is given. A target
// without a maker yields null.
std::unique_ptr<TEditingContext> ContextOf(const TOperationTarget& target)
{
    return target.MakeContext ? target.MakeContext() : nullptr;
}

// Clamping leaves floating-point offsets, so a tiny rounding remainder must count as no movement;
// otherwise it would be recorded as an undo step.
bool IsZero(double value)
{
    return std::fabs(value) < 1e-9;
}

} // namespace

// Finds one offset that suits every selected element and then applies it to all, so their
// distances from each other stay the same. With dx = 1 the offset starts at 5 mm; if one element
// has room for only 2, the whole selection moves by 2.
bool MoveSelectedElements(const TOperationTarget& target, int dx, int dy)
{
    TProductDesigner* designer = target.Designer;
    // A current element is required besides the selection, because the print area, page and
    // document of the undo group are taken from it.
    if (designer == nullptr || target.Buffer == nullptr || designer->GetCurrentElement() == nullptr)
        return false;
    const std::vector<TGraphicDef*> elements = designer->GetSelectedDefs();
    TGraphicDef* current = designer->GetCurrentElement()->GetDef();
    if (elements.empty() || current == nullptr)
        return false;
    double ox = kElementMoveStep * dx;
    double oy = kElementMoveStep * dy;
    // The limits are measured from where each element is now: a backup left over from an earlier
    // gesture would measure from where it was then.
    for (TGraphicDef* element : elements)
        element->MakeBackup();
    // ox and oy are shared by the whole loop: each element may shorten them further, and the next
    // one starts from what is left. No element is moved yet.
    for (TGraphicDef* element : elements)
        element->ClampMoveOffset(ox, oy);
    // Done before the early return below, so no backup stays behind when the move comes to
    // nothing.
    for (TGraphicDef* element : elements)
        element->ClearBackup();
    // Must stay ahead of the undo group, which would otherwise record a step for a move of zero.
    if (IsZero(ox) && IsZero(oy))
        return false;
    TPrintDef* print = current->GetPrintDef();
    TPageDef* page = current->GetOwnerPage();
    TMultiPageDef* document = page ? page->GetDocument() : nullptr;
    if (document == nullptr)
        return false;
    // The group stays open until the function returns, so the commands run in the loop below
    // become part of it.
    TUndoGroup group(*target.Buffer,
                     TPageChangingCommand::CreateFor(document, true, QStringLiteral("Move multiple objects"), print, page,
                                                     target.Buffer, ContextOf(target)));
    for (TGraphicDef* element : elements) {
        // Saves the old bounds before the centre changes. The command is created after the change,
        // so saving later would lose the position that undo has to restore.
        element->SaveBounds();
        element->SetVCenter(element->VCenter + oy);
        element->SetHCenter(element->HCenter + ox);
        ExecuteCommand(std::make_unique<TGraphicAreaBoundsChangeCommand>(document, element, true, target.Buffer,
                                                                         ContextOf(target)));
    }
    return true;
}

void TransferDecoToFrames(const TOperationTarget& target, int mode, bool continueAfterDrop,
                          const std::function<bool(TGraphicArea* frame)>& drop)
{
    TProductDesigner* designer = target.Designer;
    if (designer == nullptr || target.Buffer == nullptr)
        return;
    TPageDef* page = designer->GetCurrentPageDef();
    TPrintArea* printArea = designer->GetCurrentPrintArea();
    TPrintDef* print = printArea ? printArea->GetPrintDef() : nullptr;
    TMultiPageDef* document = page ? page->GetDocument() : nullptr;
    if (document == nullptr)
        return;
    // Opened before the mode is examined. An unknown mode then throws with the group open, and
    // leaving the scope closes it.
    TUndoGroup group(*target.Buffer,
                     TPageChangingCommand::CreateFor(document, false,
                                                     QStringLiteral("Assign effect to multiple pictures."), print, page,
                                                     target.Buffer, ContextOf(target)));
    // The frames are collected first and the decoration given out afterwards, so a drop that
    // changes the designer's selection cannot disturb the loop over it.
    std::vector<TGraphicArea*> frames;
    auto addFramesOf = [&frames](TPrintArea* area) {
        if (area == nullptr)
            return;
        for (const auto& frame : area->PictureAreas())
            frames.push_back(frame.get());
    };
    switch (mode) {
    case 1:
        for (IDesignerArea* selected : designer->Selection()) {
            auto* area = dynamic_cast<TGraphicArea*>(selected);
            if (area && area->GetKind() == TMultiElementInformation::kPictureFrame)
                frames.push_back(area);
        }
        // The fallback depends on an empty selection, not on an empty frame list: when only text
        // labels are selected, no frame is taken at all.
        if (designer->Selection().empty())
            if (TGraphicArea* first = designer->GetFirstPictureArea(false))
                frames.push_back(first);
        break;
    case 2:
        addFramesOf(printArea);
        break;
    case 3:
        if (TPageArea* pageArea = designer->GetPageArea())
            for (const auto& area : pageArea->PrintAreas())
                addFramesOf(area.get());
        break;
    default:
        throw EWOCException::CreateCode(1, "PB.TD", "invalid transfermode");
    }
    for (TGraphicArea* frame : frames) {
        // A frame that refuses the decoration does not end the run. With continueAfterDrop false
        // and three frames of which the first refuses and the second accepts, the third is not
        // tried.
        if (drop && drop(frame) && !continueAfterDrop)
            break;
    }
}

// With the sizes 8, 10, 12, a current size of 10 and step 1 give index 2 and so 12. From 12, step
// 1 would give index 3, outside the list, and 12 is returned again. Callers recognise "no change"
// by getting the current size back.
int NextFontSize(const QList<int>* sizes, int current, int step)
{
    if (sizes == nullptr)
        return current;
    const qsizetype at = sizes->indexOf(current);
    if (at < 0 || at + step < 0 || at + step >= sizes->size())
        return current;
    return sizes->at(at + step);
}

// The direction is passed on as the step in each label's own size list, so labels with different
// fonts can change by different amounts. True means the selection was worked through, not that a
// size changed.
bool ChangeSelectedTextSizes(const TOperationTarget& target, int direction,
                             const std::function<const QList<int>*(const QByteArray& fontName)>& sizesOf)
{
    TProductDesigner* designer = target.Designer;
    if (designer == nullptr || target.Buffer == nullptr || designer->Selection().empty()
        || designer->GetCurrentElement() == nullptr)
        return false;
    TGraphicDef* current = designer->GetCurrentElement()->GetDef();
    TPageDef* page = current ? current->GetOwnerPage() : nullptr;
    TMultiPageDef* document = page ? page->GetDocument() : nullptr;
    if (document == nullptr)
        return false;
    TUndoGroup group(*target.Buffer,
                     TPageChangingCommand::CreateFor(
                         document, false,
                         direction < 1 ? QStringLiteral("Reduce font size") : QStringLiteral("Increase font size"),
                         current->GetPrintDef(), page, target.Buffer, ContextOf(target)));
    for (IDesignerArea* selected : designer->Selection()) {
        auto* area = dynamic_cast<TGraphicArea*>(selected);
        auto* label = area ? dynamic_cast<TLabelDef*>(area->GetDef()) : nullptr;
        // Pictures and labels without a font are passed over, so a mixed selection still changes
        // its texts.
        if (label == nullptr || !label->Font)
            continue;
        const int size = label->Font->GetSize();
        const int next = NextFontSize(sizesOf ? sizesOf(label->Font->GetName()) : nullptr, size, direction);
        // A label already at the end of its list, or whose size is not in it, gets no command.
        if (next != size)
            ExecuteCommand(std::make_unique<TFontSizeCommand>(document, label, next, target.Buffer, ContextOf(target)));
    }
    return true;
}

bool ToggleAutoLayout(TPrintDef& print, const TOperationTarget& target, const std::function<void()>& layOut)
{
    const bool on = !print.OstrevoEnabled;
    TMultiPageDef* document = print.GetDocument();
    TPageDef* page = print.GetPageDef();
    // Nothing has been switched at this point, so the old state is returned, which is the opposite
    // of `on`.
    if (document == nullptr || page == nullptr || target.Buffer == nullptr)
        return !on;
    TUndoGroup group(*target.Buffer, std::make_unique<TBookChangingCommand>(document, QStringLiteral("Auto-Layout on/off"),
                                                                            target.Buffer, ContextOf(target)));
    // The switch goes through a command that finds the area by page and area index. It runs before
    // layOut, so the area already counts as automatic when it is arranged.
    ExecuteCommand(std::make_unique<TOstrevoSwitchCommand>(document, page->GetListIndex(), print.GetIndex(), on,
                                                           target.Buffer, ContextOf(target)));
    if (on && layOut) {
        try {
            layOut();
        } catch (const std::exception&) {
            // The library could not arrange the area: it stays switched on as the user asked.
        }
    }
    return on;
}

bool PastedPrintAreaFits(QSizeF current, QSizeF pasted, int currentPageAreaCount)
{
    // Sizes are compared with a tolerance of 0.005, since they are floating-point values that may
    // differ slightly after being written to and read from text.
    auto same = [](double a, double b) { return std::fabs(a - b) < 0.005; };
    if (same(current.width(), pasted.width()) && same(current.height(), pasted.height()))
        return true;
    // Only the same-size case compares heights; from here on the widths decide. A page 200 wide
    // fits one 400 wide. The other way round, 400 onto 200, it fits only if the page has two print
    // areas.
    if (same(current.width(), 2 * pasted.width()))
        return true;
    return same(pasted.width(), 2 * current.width()) && currentPageAreaCount == 2;
}

std::unique_ptr<TPrintDef> ReadPastedPrintArea(const QByteArray& clipboardData)
{
    // The size is tested before decoding, so oversized data costs no conversion or parsing.
    if (clipboardData.size() > kMaxPastedPageBytes || clipboardData.isEmpty())
        return nullptr;
    try {
        // Wide text, ended by its first null character when there is one.
        QStringDecoder decode(QStringDecoder::Utf16LE);
        // The decoder does its work when the result is converted to a QString, so this assignment
        // must come before hasError is asked.
        QString text = decode(clipboardData);
        if (decode.hasError())
            return nullptr;
        // Whatever follows the terminating null is not part of the text and would make the XML
        // parser fail.
        if (const qsizetype end = text.indexOf(QChar(0)); end >= 0)
            text.truncate(end);
        const std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(text.toUtf8(), true);
        const TXMLNode top = document ? document->DocumentElement() : TXMLNode();
        if (top.IsNull())
            return nullptr;
        // A print_def that is itself the top element is accepted as well as one directly below it.
        TXMLNode node = top.NodeName() == "print_def" ? top : top.FindChild("print_def");
        if (node.IsNull())
            return nullptr;
        auto print = std::make_unique<TPrintDef>(nullptr);
        int64_t version = 0;
        print->LoadFrom(node, QString(), version, TFileCheck{});
        return print;
    } catch (const std::exception&) {
        // Any failure while parsing or loading ends as null, which PastedPageFits reports as a
        // page that does not fit.
        return nullptr;
    }
}

bool PastedPageFits(const QByteArray& clipboardData, QSizeF current, int currentPageAreaCount)
{
    // Has to come before the read, which also returns null for empty data; the paste would then be
    // refused instead of allowed.
    if (clipboardData.isEmpty())
        return true;
    const std::unique_ptr<TPrintDef> pasted = ReadPastedPrintArea(clipboardData);
    return pasted && PastedPrintAreaFits(current, QSizeF(pasted->GetHSize(), pasted->GetVSize()), currentPageAreaCount);
}

// With a product that improves by default, the factor 1.0 gives true and 0.75 gives false. Without
// that default every factor gives false.
bool BrightnessLeavesBIOOn(double factor, bool productDefaultBio)
{
    return productDefaultBio && std::fabs(factor - 1) < 1e-9;
}

void SetPrintAreaBrightness(TPrintDef* print, double factor, bool productDefaultBio, const TOperationTarget& target)
{
    if (print == nullptr)
        return;
    // Set before the checks below, so the switch follows the factor even when the area has no
    // photo file or there is no undo buffer. It is written directly, so undoing the brightness
    // does not bring it back.
    print->Photo->SetBackendImageOptimization(BrightnessLeavesBIOOn(factor, productDefaultBio));
    TMultiPageDef* document = print->GetDocument();
    if (document == nullptr || target.Buffer == nullptr || print->Photo->File.isEmpty())
        return;
    ExecuteCommand(std::make_unique<TAdjustBrightnessCommand>(document, print, float(factor), target.Buffer,
                                                              ContextOf(target)));
}

// On a fixed page, a selection of texts only with texts allowed gives false, so the areas are
// removed; with a picture among them it gives true and they are emptied. On a page without fixed
// layout the result is false whatever is selected.
bool AreaHandlingEmpties(bool fixedLayoutPage, bool onlyLabels, bool labelsAllowed)
{
    return fixedLayoutPage && !(onlyLabels && labelsAllowed);
}

bool PictureFileReadyForEditing(TGraphicDef& frame, IEditorApplication* app)
{
    const QString file = frame.Photo->File;
    if (file.isEmpty())
        return false;
    if (QFileInfo::exists(file))
        return true;
    if (app != nullptr)
        app->ShowMessageDialogW(QStringLiteral("The file \"%1\" does not exist!").arg(file), mlLeft, mkWarning,
                                {TAppMsgDlgBtn::bOK}, 0, 0);
    // Happens whether or not a message could be shown, so a missing application does not leave the
    // frame pointing at a file that is gone.
    frame.Photo->ClearPhoto();
    return false;
}

int AskLockRotation(IEditorApplication& app)
{
    // Must equal the value the dialog returns for No, since callers cannot tell a skipped question
    // from one answered No.
    constexpr int kAnswerNo = 7;
    if (app.GetBoolSetting("pb_disable_auto_rotate_pictures_msg", false))
        return kAnswerNo;
    // The user's answer is returned unchanged. The check box text is translated first and then
    // turned into UTF-8 for this call.
    return app.ShowMessageDialog("Do you want the rotation to be locked? <br><br>A locked rotation will not be reset "
                                 "if you add or remove further photos.",
                                 mlHtml, mkConfirmation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0,
                                 WideToUtf8(TranslateText("Do not show this message anymore.")),
                                 "AutoRotatePhotosDialogInEditor");
}

} // namespace woc
