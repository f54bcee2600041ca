#pragma once
// What the photo book editor asks of the designer and of the page strip while it changes a
// document, as two small links, and the answers about the edited product that need no editor.
//
// The controller works through the links only, so it runs with neither control (the application
// object and the main window make it without any) and tests can watch what it asks. The
// adapters over the real controls come with the controls' set-up.

#include "app/cart/photo_book_ref_item.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace woc {

class TAreaThumbView;
class TEditingContext;
class TGraphicDef;
class TPageDef;
class TProductDesigner;

// The designer as the document-change bracket and the editing contexts see it.
class IEditorDesigner {
public:
    virtual ~IEditorDesigner() = default;
    // The index within its page of the current print area, -1 without one or while it is being
    // destroyed.
    virtual int CurrentPrintAreaIndex() const = 0;
    // The definition of the current element when it is a picture or text area, else none.
    virtual TGraphicDef* CurrentElementDef() const = 0;
    // Whether the current element is a picture area.
    virtual bool CurrentElementIsPicture() const = 0;
    // Shows no page.
    virtual void DetachPage() = 0;
    // Makes the print area current (anything outside 0..1 means 0; nothing with fewer areas).
    virtual void SelectPrintArea(int index) = 0;
    // Keeps the selection an undo or redo step hands back (a designer editing context)...
    virtual void RememberSelection(TEditingContext* context) = 0;
    // ...and selects it again once the page shows anew.
    virtual void RestoreSelection() = 0;
};

// The page thumbnails as the bracket sees them.
class IEditorPageThumbs {
public:
    virtual ~IEditorPageThumbs() = default;
    virtual int Count() const = 0;
    virtual void Rebuild(bool clear) = 0;
    // Renders every item again.
    virtual void RefreshAll() = 0;
    // Selects the item; selecting a page shows it in the designer.
    virtual void Select(int index) = 0;
    // Drops the "current" mark of the item.
    virtual void ClearStateImage(int index) = 0;
};

std::unique_ptr<IEditorDesigner> MakeEditorDesigner(TProductDesigner* designer);
std::unique_ptr<IEditorPageThumbs> MakeEditorPageThumbs(TAreaThumbView* view);

// The number under which the photos of the page at `pageIndex` count as used: the cover 0, the
// inner pages even numbers, plus 1 for a right-page entry (bit 1 of `usageFlags`).
int32_t PageUsageNumber(int pageIndex, uint32_t usageFlags);

// The active product item's help id, -1 without an active product item.
int32_t GetActiveProductHelpId();

// The text of the notice after a book's page count had to change on loading.
QString OldPageCountNoticeText(int oldPageCount);

} // namespace woc
