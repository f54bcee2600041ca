/*
 * Copies, cuts and pastes labels, frames, whole print areas and multiple selections as XML under
 * named clipboard formats. The constructors reduce the chosen element to a kind and list indices,
 * and DoExecute branches on the action, looking the target up again through those indices on each
 * run. Copying writes the element under a root named after its type, and cutting is a copy
 * followed by a removal that depends on the copy's success. Pasting picks one format, keeps its
 * text in m_pasted for later runs and hands it to the paste method for that format. Pasted
 * selections pass through ReadSelectionList, are scaled to the target area and are then placed by
 * TCascade.
 */
#include "editor/commands/clipboard_command.h"

#include "editor/commands/clipboard_port.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/area_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <limits>

namespace woc {

namespace {

constexpr double kStep = 10;      // mm a pasted copy moves off the one it would cover
constexpr double kSameSize = 0.01; // mm
// Place runs at depths 0 to 200 and throws at 201, which bounds the mutual recursion of Place,
// Shift and Wrap when no free position turns up.
constexpr int kMaxCascadeDepth = 200;
// The version pasted XML without its own is read as.
constexpr int64_t kPastedFormatVersion = 11000;
// The formats in the order a paste prefers them.
constexpr const char* kPasteOrder[] = {kClipboardFormatMulti, kClipboardFormatLabel, kClipboardFormatPicture,
                                       kClipboardFormatPrintDef};

// The XML of one element under a new root of the format's name, empty nodes stripped.
QString ElementXML(TSizeDef& element, const QByteArray& rootName)
{
    // The document is local and serves only for serializing: the element writes itself under the
    // root, and the text is taken after the empty nodes are gone.
    TXMLDocument document;
    TXMLNode root = document.AddChild(rootName);
    element.SaveTo(root, TSaveParams{});
    RemoveEmptyXMLNodes(root);
    return QString::fromUtf8(GetNodeXML(root));
}

// The top element of pasted text, none when it is not XML or is named otherwise.
std::unique_ptr<TXMLDocument> ParsePasted(const QString& xml, const QByteArray& rootName, TXMLNode& root)
{
    // Stays null if parsing throws; the failure is logged and reported as a null result, so a
    // caller sees bad XML and a wrong root name in the same way.
    std::unique_ptr<TXMLDocument> document;
    try {
        // The text is already decoded: a declaration naming another encoding must not apply.
        document = TXMLDocument::Parse(xml.toUtf8(), true);
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Pasted data is not XML: ") + e.what());
        return nullptr;
    }
    // With a wrong name, root is already set although the document is destroyed on return. Callers
    // must therefore test the returned pointer before they use root, and hold the document while
    // they read its nodes.
    root = document ? document->DocumentElement() : TXMLNode();
    if (!root || root.NodeName() != rootName)
        return nullptr;
    return document;
}

// A pasted page may come from any program: a photo it names counts only when that file is there
// and reads as an image; else the frame (or background) stays empty.
void KeepReadablePhoto(TPhotoDef* photo)
{
    if (photo == nullptr || photo->File.isEmpty())
        return;
    // canRead is also false for a missing file, so no separate existence test is needed, and it
    // answers without decoding the whole picture.
    QImageReader reader(photo->File);
    if (!reader.canRead())
        photo->ClearPhoto();
}

void KeepReadablePhotos(TPrintDef& print)
{
    KeepReadablePhoto(print.Photo.get());
    for (int i = 0; i < print.PictureDefs.Count(); ++i)
        KeepReadablePhoto(print.PictureDefs.GetItem(i)->Photo.get());
}

// Elements store their centre and full size, so each edge lies half a size away: a centre of 50
// with a width of 40 gives edges at 30 and 70.
double Left(const TSizeDef* e) { return e->HCenter - e->HSize / 2; }
double Right(const TSizeDef* e) { return e->HCenter + e->HSize / 2; }
double Top(const TSizeDef* e) { return e->VCenter - e->VSize / 2; }
double Bottom(const TSizeDef* e) { return e->VCenter + e->VSize / 2; }

// Compares with the area's frames only, also when the element itself is a label; centre and size
// must both match for a position to count as taken.
bool DuplicatesAFrame(const TPrintDef* area, const TSizeDef* element)
{
    for (int i = 0; i < area->PictureDefs.Count(); ++i)
        if (TClipboardActionCommand::IsDuplicatePosition(area->PictureDefs.GetItem(i), element))
            return true;
    return false;
}

// The cascade of a multiple paste: copies that would cover frames already there move on by
// 10 mm steps, wrapping back to the left edge when they leave the area.
class TCascade {
public:
    // Holds a reference to the caller's vector, which must outlive the cascade. After a successful
    // Place its pointers are empty, because ownership has moved to the area.
    TCascade(TPrintDef* area, std::vector<std::unique_ptr<TGraphicDef>>& elements) : m_area(area), m_elements(elements) {}

    // Either inserts the whole group or moves it on and tries again one level deeper. Insertion
    // happens only at the last level, so running out of depth throws before the area has received
    // anything.
    void Place(int depth)
    {
        if (depth > kMaxCascadeDepth)
            throw EWOCException::CreateCode(kErrorNone, "Cascade", "Recursecount too high");
        // The group moves only while every member covers a frame. One member at a free position is
        // enough to insert them all where they are, which keeps their arrangement intact.
        const bool allDuplicates = std::all_of(m_elements.begin(), m_elements.end(),
                                               [this](const auto& e) { return DuplicatesAFrame(m_area, e.get()); });
        if (allDuplicates && !m_elements.empty()) {
            Shift(depth);
            return;
        }
        for (auto& element : m_elements) {
            // Ownership leaves the vector before the type is tested. The cast to TLabelDef in the
            // else branch relies on ReadSelectionList creating nothing but frames and labels; a
            // further element type would need its own branch here.
            std::unique_ptr<TGraphicDef> owned = std::move(element);
            if (dynamic_cast<TPictureDef*>(owned.get()))
                m_area->InsertPictureDef(std::unique_ptr<TPictureDef>(static_cast<TPictureDef*>(owned.release())), -1);
            else
                m_area->InsertLabelDef(std::unique_ptr<TLabelDef>(static_cast<TLabelDef*>(owned.release())), -1);
        }
    }

private:
    // Moves every member even after one has crossed the right or bottom edge, since the group must
    // shift as a whole before Wrap or Place looks at it.
    void Shift(int depth)
    {
        bool outside = false;
        for (auto& e : m_elements) {
            e->HCenter += kStep;
            e->VCenter += kStep;
            outside = outside || Right(e.get()) > m_area->HSize || Bottom(e.get()) > m_area->VSize;
        }
        if (outside)
            Wrap(depth);
        else
            Place(depth + 1);
    }

    // Tests the right edge as it would be after a horizontal move of dx: it must stay above 0 and
    // below the area's width. The left edge is not considered.
    bool StaysInside(const TSizeDef* e, double dx) const
    {
        const double right = Right(e) + dx;
        return right > 0 && right < m_area->HSize;
    }

    void Wrap(int depth)
    {
        // Takes back the horizontal part of the step just made, for members whose right edge then
        // lies within the area. The vertical part stays, so the group still differs in height from
        // its last position.
        for (auto& e : m_elements)
            if (StaysInside(e.get(), -kStep))
                e->HCenter -= kStep;
        // Starting from the largest double makes the first member set both minima; together they
        // give the top left corner of the group's bounding box.
        double left = std::numeric_limits<double>::max();
        double top = std::numeric_limits<double>::max();
        for (const auto& e : m_elements) {
            left = std::min(left, Left(e.get()));
            top = std::min(top, Top(e.get()));
        }
        // Brings the group's corner to 10 mm from the left. In a 200 by 200 area, a 50 by 50 frame
        // centred at (170, 100) steps to (180, 110), crosses the right edge and goes back to (170,
        // 110). Its corner is then (145, 85), so dx is -135 and dy is -75, and it lands at (35,
        // 35) with its corner at (10, 10).
        if (left > kStep && top > kStep) {
            const double dx = kStep - left;
            const double dy = kStep + kStep * m_counter - top;
            for (auto& e : m_elements) {
                if (StaysInside(e.get(), dx))
                    e->HCenter += dx;
                e->VCenter += dy;
            }
            // Each return to the left starts 10 mm lower than the one before, with tops at 10, 20,
            // 30, so a later pass does not repeat the same diagonal.
            ++m_counter;
        }
        Place(depth + 1);
    }

    TPrintDef* m_area;
    std::vector<std::unique_ptr<TGraphicDef>>& m_elements;
    int m_counter = 0;
};

// A frame or label reaching beyond the area's right edge came from the other half of a spread.
void PullIntoArea(TSizeDef* element, const TPrintDef* area)
{
    // Moves the element left by one area width: in an area 200 wide, a centre of 250 with a width
    // of 40 reaches 270, so the centre becomes 50. Elements ending exactly at the edge stay.
    if (element->HCenter + element->HSize / 2 > area->HSize)
        element->HCenter -= area->HSize;
}

} // namespace

// Resets both outputs first, then returns true only if at least one frame or label was read. The
// new elements get `owner` as their owner but are not inserted; the caller scales and places them.
bool ReadSelectionList(const QString& xml, TPrintDef* owner, TSelectionListHeader& header,
                       std::vector<std::unique_ptr<TGraphicDef>>& elements)
{
    elements.clear();
    header = {};
    TXMLNode list;
    const std::unique_ptr<TXMLDocument> document = ParsePasted(xml, "vantilo_copy_paste_list", list);
    if (!document || !list.HasChildNodes())
        return false;
    // A missing size reads as 0 and is refused below. The negated comparison there catches NaN as
    // well, since NaN is not greater than anything, and isfinite catches infinity.
    header.ClientHSize = GetAttrFloatDef(list, "client_h_size", 0);
    header.ClientVSize = GetAttrFloatDef(list, "client_v_size", 0);
    try {
        header.DoubleSided = GetAttrBoolDef(list, "double_sided", false);
        header.LeftSide = GetAttrBoolDef(list, "left_side", false);
    } catch (const std::exception&) {
        // unused further: an unreadable flag is as good as false
    }
    // Positions are scaled by these sizes: without both there is no sound place for anything.
    if (!(header.ClientHSize > 0) || !(header.ClientVSize > 0) || !std::isfinite(header.ClientHSize) ||
        !std::isfinite(header.ClientVSize)) {
        LogMessage("A pasted selection without its source size was refused.");
        return false;
    }
    for (TXMLNode child = list.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        std::unique_ptr<TGraphicDef> element;
        if (child.NodeName() == "picture_def")
            element = std::make_unique<TPictureDef>(owner);
        else if (child.NodeName() == "label_def")
            element = std::make_unique<TLabelDef>(owner);
        else
            continue;
        // Set afresh for every child, so each element starts loading from the same assumed
        // version.
        int64_t version = kPastedFormatVersion;
        element->LoadFrom(child, QString(), version, TFileCheck{});
        elements.push_back(std::move(element));
    }
    return !elements.empty();
}

// ---- TClipboardActionCommand ----

TClipboardActionCommand::TClipboardActionCommand(TMultiPageDef* document, IClipboard* clipboard, const QString& caption,
                                                 TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext)
    : TBookChangingCommand(document, caption, undoBuffer, std::move(undoContext)), m_clipboard(clipboard)
{
}

// Passes an empty caption on, because DoExecute sets one for each action. An area is its own
// target, while for a label or frame the target is its owner. Anything that is neither area nor
// label, a null element included, is taken as a picture.
TClipboardActionCommand::TClipboardActionCommand(TMultiPageDef* document, IClipboard* clipboard, bool contentOnly,
                                                 uint8_t action, TSizeDef* element, TUndoBuffer* undoBuffer,
                                                 std::unique_ptr<TEditingContext> undoContext)
    : TClipboardActionCommand(document, clipboard, QString(), undoBuffer, std::move(undoContext))
{
    Action = action;
    ContentOnly = contentOnly;
    TPrintDef* print = nullptr;
    if (auto* area = dynamic_cast<TPrintDef*>(element)) {
        Kind = ckPrintArea;
        print = area;
    } else {
        Kind = dynamic_cast<TLabelDef*>(element) ? ckLabel : ckPicture;
        print = element ? dynamic_cast<TPrintDef*>(element->Owner) : nullptr;
    }
    const auto* listed = dynamic_cast<const TAreaDef*>(element);
    // A null element gives a null cast result and so index -1.
    ElementIndex = listed ? listed->GetListIndex() : -1;
    if (print) {
        PrintIndex = print->GetListIndex();
        if (const TPageDef* page = print->GetPageDef())
            PageIndex = page->GetListIndex();
    }
}

// The caller's vector is written during the first paste, not here, so it must still exist when the
// command runs.
std::unique_ptr<TClipboardActionCommand>
TClipboardActionCommand::CreateForPrintArea(TMultiPageDef* document, IClipboard* clipboard, int maxElements,
                                            std::vector<TGraphicDef*>* pastedElements, bool contentOnly,
                                            uint8_t action, TPrintDef* printArea, TUndoBuffer* undoBuffer,
                                            std::unique_ptr<TEditingContext> undoContext)
{
    auto command = std::make_unique<TClipboardActionCommand>(document, clipboard, contentOnly, action, printArea, undoBuffer,
                                                             std::move(undoContext));
    command->MaxElements = maxElements;
    command->PastedElements = pastedElements;
    return command;
}

std::unique_ptr<TClipboardActionCommand>
TClipboardActionCommand::CreateForSelection(TMultiPageDef* document, IClipboard* clipboard, uint8_t action,
                                            std::unique_ptr<TXMLDocument> selectionXML, TPrintDef* printArea,
                                            TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext)
{
    auto command = std::make_unique<TClipboardActionCommand>(document, clipboard, false, action, printArea, undoBuffer,
                                                             std::move(undoContext));
    // Replaces the kind the constructor derived from the area; the page and print indices it
    // stored still name the area that holds the selection. The command owns the XML, so running it
    // again can copy the same selection.
    command->Kind = ckSelection;
    command->SelectionXML = std::move(selectionXML);
    return command;
}

TClipboardActionCommand::~TClipboardActionCommand() = default;

bool TClipboardActionCommand::IsDuplicatePosition(const TSizeDef* a, const TSizeDef* b)
{
    return std::abs(a->HCenter - b->HCenter) < kSameSize && std::abs(a->VCenter - b->VCenter) < kSameSize &&
           std::abs(a->HSize - b->HSize) < kSameSize && std::abs(a->VSize - b->VSize) < kSameSize;
}

// Gives 0 for a double page that is the page's only area, 1 for the left side and 2 otherwise,
// also without a page. On a left page 400 wide, an area centred at 100 gives 1 and one centred at
// 300 gives 2.
int TClipboardActionCommand::PrintAreaSide(const TPrintDef* area)
{
    const TPageDef* page = area->GetPageDef();
    if (page && page->PrintDefs.Count() == 1 && area->IsDoublePage())
        return 0;
    if (area->IsLeftPage() && page && area->HCenter < page->HSize / 2)
        return 1;
    return 2;
}

// The base class's part comes before any change made here. Exceptions from a paste pass through to
// the caller, whereas CutSource catches and logs its own.
void TClipboardActionCommand::DoExecute()
{
    TBookChangingCommand::DoExecute();
    switch (Action) {
    case caCopy:
        Caption = QStringLiteral("Copy element");
        CopySource();
        break;
    case caCut:
        Caption = QStringLiteral("Cut out element.");
        CutSource();
        break;
    case caPaste:
        Caption = QStringLiteral("Paste element");
        Paste();
        break;
    default:
        break;
    }
}

// The delivered flag is cleared first, so every early return leaves it false. CutSource relies on
// the result to decide whether it may remove anything.
bool TClipboardActionCommand::CopySource()
{
    m_delivered = false;
    TClipboardContent content;
    switch (Kind) {
    case ckLabel: {
        TLabelDef* label = PrintAt(PageIndex, PrintIndex)->LabelDefs.GetItem(ElementIndex);
        if (!label)
            return false;
        QString text = label->Text ? label->Text->GetWideText() : QString();
        // The list ends every line with a break; the text pasted elsewhere should not.
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);
        // A label goes out twice, as plain text for other programs and as XML that a paste here
        // can turn back into a label.
        content.Text = text;
        content.Formats.emplace_back(kClipboardFormatLabel, ClipboardXMLBytes(ElementXML(*label, "label_def")));
        break;
    }
    case ckPicture: {
        TPictureDef* frame = PrintAt(PageIndex, PrintIndex)->PictureDefs.GetItem(ElementIndex);
        if (!frame)
            return false;
        content.Formats.emplace_back(kClipboardFormatPicture, ClipboardXMLBytes(ElementXML(*frame, "picture_def")));
        break;
    }
    case ckPrintArea:
        content.Formats.emplace_back(kClipboardFormatPrintDef,
                                     ClipboardXMLBytes(ElementXML(*PrintAt(PageIndex, PrintIndex), "print_def")));
        break;
    case ckSelection:
        if (!SelectionXML || !SelectionXML->DocumentElement())
            return false;
        content.Formats.emplace_back(kClipboardFormatMulti,
                                     ClipboardXMLBytes(QString::fromUtf8(GetNodeXML(SelectionXML->DocumentElement()))));
        break;
    default:
        return false;
    }
    // Having no clipboard counts as a failed delivery, just like a refused Put.
    m_delivered = m_clipboard != nullptr && m_clipboard->Put(content);
    if (!m_delivered)
        LogMessage("The clipboard did not take the copied element.");
    return m_delivered;
}

void TClipboardActionCommand::CutSource()
{
    try {
        // An element whose copy did not reach the clipboard stays: a cut must not lose it.
        if (!CopySource())
            return;
        // A selection has no single source element, so print stays null and the switch leaves it
        // to the default case. For the other kinds CopySource has just read from the same indices.
        TPrintDef* print = Kind == ckSelection ? nullptr : PrintAt(PageIndex, PrintIndex);
        switch (Kind) {
        case ckLabel:
            if (ContentOnly) {
                TLabelDef* label = print->LabelDefs.GetItem(ElementIndex);
                label->Text->Clear();
                label->Relayout();
            } else {
                print->DeleteLabelDef(ElementIndex);
            }
            break;
        case ckPicture:
            if (ContentOnly)
                print->PictureDefs.GetItem(ElementIndex)->ClearPhoto();
            else
                print->DeletePictureDef(ElementIndex);
            break;
        case ckPrintArea:
            Document->ReflowPrintDefs(PrintAreaSide(print), PageIndex);
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Cutting failed: ") + e.what());
    }
}

void TClipboardActionCommand::Paste()
{
    // The clipboard is read only until something has been taken from it. Later runs reuse the
    // stored text, so a redo pastes the same content even if the clipboard has changed since.
    if (!m_pasted) {
        if (m_clipboard == nullptr)
            return;
        const IClipboard& clipboard = *m_clipboard;
        for (const char* format : kPasteOrder) {
            if (!clipboard.HasFormat(QLatin1String(format)))
                continue;
            // Only the first format present is tried: text over the size limit ends the paste and
            // does not fall back to a less preferred format.
            const std::optional<QString> text = ClipboardXMLText(clipboard.Data(QLatin1String(format)));
            if (!text) {
                LogMessage("Pasted data above the size limit was not read.");
                return;
            }
            m_pasted.emplace(QLatin1String(format), *text);
            break;
        }
        if (!m_pasted)
            return;
    }
    const QString& format = m_pasted->first;
    const QString& xml = m_pasted->second;
    if (format == QLatin1String(kClipboardFormatMulti)) {
        try {
            PasteSelection(xml);
        } catch (const EWOCException& e) {
            // Adds this step's tag to errors from a selection, such as too many elements or an
            // exhausted cascade; the other formats let theirs through unchanged.
            throw EWOCException::CreateFromException(e, "CBACC");
        }
    } else if (format == QLatin1String(kClipboardFormatLabel)) {
        PasteLabel(xml);
    } else if (format == QLatin1String(kClipboardFormatPicture)) {
        PastePicture(xml);
    } else {
        PastePrintArea(xml);
    }
}

void TClipboardActionCommand::PasteSelection(const QString& xml)
{
    TPrintDef* print = PrintAt(PageIndex, PrintIndex);
    // A redo lists nothing for the caller: its list belongs to the first paste.
    std::vector<TGraphicDef*>* listed = GetIsRedo() ? nullptr : PastedElements;
    // Cleared before anything can fail and filled only after placement, so a refused or failed
    // paste leaves the caller an empty list.
    if (listed)
        listed->clear();
    TSelectionListHeader header;
    std::vector<std::unique_ptr<TGraphicDef>> elements;
    if (!ReadSelectionList(xml, print, header, elements))
        return;
    // Counts what the area already holds too: 60 frames, 30 labels and 15 pasted elements make
    // 105. Reaching the maximum exactly is allowed, and the check comes before any insertion, so a
    // refusal leaves the area's contents alone.
    const int64_t total = int64_t(print->PictureDefs.Count()) + print->LabelDefs.Count() + int64_t(elements.size());
    if (total > MaxElements)
        throw EWOCException::CreateCode(kErrorNone, "Multipaste",
                                        QByteArray::number(qlonglong(total)) + " elements of at most " +
                                            QByteArray::number(MaxElements));
    for (auto& e : elements) {
        // Centres keep their relative place while sizes stay as they were: a centre of 50 in a
        // source 200 wide becomes 75 in an area 300 wide.
        e->HCenter = e->HCenter / header.ClientHSize * print->HSize;
        e->VCenter = e->VCenter / header.ClientVSize * print->VSize;
    }
    // The plain pointers must be collected before Place, which moves the elements out of the
    // vector and leaves only nulls behind.
    std::vector<TGraphicDef*> raw;
    for (const auto& e : elements)
        raw.push_back(e.get());
    TCascade(print, elements).Place(0);
    if (listed)
        *listed = raw;
}

void TClipboardActionCommand::PasteLabel(const QString& xml)
{
    TPrintDef* print = PrintAt(PageIndex, PrintIndex);
    TXMLNode root;
    const std::unique_ptr<TXMLDocument> document = ParsePasted(xml, "label_def", root);
    if (document && print->IsCollagePage()) {
        auto label = std::make_unique<TLabelDef>(print);
        int64_t version = kPastedFormatVersion;
        label->LoadFrom(root, QString(), version, TFileCheck{});
        // Comes before the insertion so that the label enters the area at its final position.
        PullIntoArea(label.get(), print);
        print->InsertLabelDef(std::move(label), -1);
    }
    print->SetOstrevoEnabled(false);
}

void TClipboardActionCommand::PastePicture(const QString& xml)
{
    TPrintDef* print = PrintAt(PageIndex, PrintIndex);
    if (!print->IsCollagePage())
        return;
    TXMLNode root;
    const std::unique_ptr<TXMLDocument> document = ParsePasted(xml, "picture_def", root);
    if (!document)
        return;
    auto frame = std::make_unique<TPictureDef>(print);
    int64_t version = kPastedFormatVersion;
    frame->LoadFrom(root, QString(), version, TFileCheck{});
    // Must precede the search for a free position, since pulling the frame over afterwards could
    // put it back on top of another one.
    PullIntoArea(frame.get(), print);
    // Each step leaves the frames it passed behind; the area holds finitely many, so this ends.
    while (DuplicatesAFrame(print, frame.get())) {
        // With equal frames centred at (50, 50) and (60, 60), a copy of the first ends at (70,
        // 70). Unlike TCascade, this does not turn back at the area's edge.
        frame->HCenter += kStep;
        frame->VCenter += kStep;
    }
    print->InsertPictureDef(std::move(frame), -1);
}

void TClipboardActionCommand::PastePrintArea(const QString& xml)
{
    TPageDef* page = PageAt(PageIndex);
    TPrintDef* target = PrintAt(PageIndex, PrintIndex);
    TXMLNode root;
    const std::unique_ptr<TXMLDocument> document = ParsePasted(xml, "print_def", root);
    if (!document)
        return;
    auto pasted = std::make_unique<TPrintDef>(page);
    int64_t version = kPastedFormatVersion;
    pasted->LoadFrom(root, QString(), version, TFileCheck{});
    // Runs before the insertion, so the document never receives an area naming a picture that
    // cannot be read.
    KeepReadablePhotos(*pasted);
    // The pasted area stays owned here and is destroyed on return, so the callee must not keep
    // this pointer. The side comes from the area that was the target when the command was made.
    Document->InsertPrintDefAt(PrintAreaSide(target), PageIndex, pasted.get());
}

} // namespace woc
