#pragma once
// Copy, cut and paste of one label, one picture frame, one print area or a selection of several
// elements through the clipboard, as one undoable step that snapshots the whole document.
//
// Pasted data may come from any program: a text above 16 MiB, unparsable XML or a selection list
// without both source sizes pastes nothing. A cut removes an element only once its copy is on
// the clipboard. A paste keeps the data it read, so a redo pastes the same elements again
// whatever the clipboard holds by then.
//
// The command works on the clipboard it is handed (the editor's, from its application), which
// must outlive it; none: a copy delivers nothing and a paste finds nothing.

#include "editor/commands/designer_commands.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace woc {

class IClipboard;
class TGraphicDef;
class TSizeDef;
class TXMLDocument;

// The source of a selection list: the print area the elements came from.
struct TSelectionListHeader {
    double ClientHSize = 0;
    double ClientVSize = 0;
    bool DoubleSided = false;
    bool LeftSide = false;
};

// Reads a selection list ("vantilo_copy_paste_list") into new frames and labels owned by
// `owner` (not inserted). False, with no elements, when the text is not XML, has no list, the
// list has no elements, or either source size is missing or not above 0.
bool ReadSelectionList(const QString& xml, TPrintDef* owner, TSelectionListHeader& header,
                       std::vector<std::unique_ptr<TGraphicDef>>& elements);

class TClipboardActionCommand : public TBookChangingCommand {
public:
    enum TAction : uint8_t { caCopy = 0, caCut = 1, caPaste = 2 };
    enum TKind : uint8_t { ckLabel = 0, ckPicture = 1, ckPrintArea = 2, ckSelection = 3 };

    // One label, frame or print area (a paste names the target print area).
    TClipboardActionCommand(TMultiPageDef* document, IClipboard* clipboard, bool contentOnly, uint8_t action,
                            TSizeDef* element, TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);
    // A multiple paste into the print area; the pasted elements are listed in `pastedElements`
    // (not owned; may be none).
    static std::unique_ptr<TClipboardActionCommand>
    CreateForPrintArea(TMultiPageDef* document, IClipboard* clipboard, int maxElements, std::vector<TGraphicDef*>* pastedElements,
                       bool contentOnly, uint8_t action, TPrintDef* printArea, TUndoBuffer* undoBuffer,
                       std::unique_ptr<TEditingContext> undoContext);
    // Copy or cut of a selection list the caller built (the caller removes the elements).
    static std::unique_ptr<TClipboardActionCommand>
    CreateForSelection(TMultiPageDef* document, IClipboard* clipboard, uint8_t action, std::unique_ptr<TXMLDocument> selectionXML,
                       TPrintDef* printArea, TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);
    ~TClipboardActionCommand() override;

    // Same centre and size within 0.01 mm.
    static bool IsDuplicatePosition(const TSizeDef* a, const TSizeDef* b);
    // 0 the page's single area spanning the double page, 1 a left page left of the middle, else 2.
    static int PrintAreaSide(const TPrintDef* area);

    // Whether the last copy or cut reached the clipboard.
    bool Delivered() const { return m_delivered; }

    int32_t PageIndex = -1;
    uint8_t Action = caCopy;
    uint8_t Kind = ckLabel;
    bool ContentOnly = false;
    int32_t ElementIndex = -1;
    int32_t MaxElements = 100;
    int32_t PrintIndex = -1;
    std::unique_ptr<TXMLDocument> SelectionXML;
    std::vector<TGraphicDef*>* PastedElements = nullptr;

protected:
    void DoExecute() override;

private:
    TClipboardActionCommand(TMultiPageDef* document, IClipboard* clipboard, const QString& caption,
                            TUndoBuffer* undoBuffer, std::unique_ptr<TEditingContext> undoContext);
    bool CopySource();
    void CutSource();
    void Paste();
    void PasteSelection(const QString& xml);
    void PasteLabel(const QString& xml);
    void PastePicture(const QString& xml);
    void PastePrintArea(const QString& xml);

    IClipboard* m_clipboard = nullptr;
    bool m_delivered = false;
    // The format and text the first paste read (a redo pastes them again).
    std::optional<std::pair<QString, QString>> m_pasted;
};

} // namespace woc
