#pragma once
// What the photo book editor's controller asks of the page's template views: the page layouts,
// the cover layouts, the cover colours, the decoration previews and the stock backgrounds the
// user drags onto the pages. The controller reads and filters the lists; the views show them and
// tell which entry the user selected, which the transfer actions and the drags then take.
//
// Contract: the photo book page's template views implement every method (views that leave one
// out do not compile); tests implement it with fakes. The controller holds the views it is given
// (TPhotoBookBase::SetTemplateViews) and does not own them; the page hands in nullptr before they
// go. A controller without views (made by the wizard's book generation) shows nothing and finds
// nothing selected. A view shows its own copies of what it is given: the controller may free its
// lists as soon as a Show... call returns. The methods run on the main thread, from the
// controller's handlers; none of them raises.

#include <QStringList>

#include <memory>
#include <vector>

namespace woc {

class TPageDef;
class TPictureMask;
class TPrintDef;

class IEditorTemplateViews {
public:
    virtual ~IEditorTemplateViews() = default;

    // ---- What the views show ----
    // The layout view: the filtered layouts.
    virtual void ShowLayouts(const std::vector<TPrintDef*>& layouts) = 0;
    // The cover layout and cover colour views: the lists read again (a cover layout as the first
    // print area of its page, a cover colour as its page's background picture); an empty list
    // empties the view.
    virtual void ShowCoverLayouts(const std::vector<std::unique_ptr<TPageDef>>& covers) = 0;
    virtual void ShowCoverColors(const std::vector<std::unique_ptr<TPageDef>>& covers) = 0;
    // The decoration view: one preview page per decoration, scrolled to the top.
    virtual void ShowDecoPreviews(const std::vector<TPageDef*>& pages) = 0;
    // The background view: the pictures' files, in cells of that size (none given: as they are).
    virtual void ShowBackgrounds(const QStringList& files, int cellWidth, int cellHeight) = 0;
    // The first activation: the cover views show the controller's lists in cells of the book's
    // proportions, and the picture views take several pictures at once when `multiSelect`.
    virtual void FillActivatedViews(bool multiSelect) = 0;
    // The layout, cover layout, cover colour and decoration views become empty.
    virtual void ClearViewImages() = 0;

    // ---- What the user selected ----
    // The decoration of the one selected preview, none without exactly one.
    virtual const TPictureMask* SelectedDeco() const = 0;
    // The selected cover colour's index in the list shown, -1 for none.
    virtual int SelectedCoverColor() const = 0;
    // The selected layouts and cover layouts (the shown entries), in view order.
    virtual std::vector<TPrintDef*> SelectedLayouts() const = 0;
    virtual std::vector<TPageDef*> SelectedCoverLayouts() const = 0;
    // The selected backgrounds as file names in view order; a picture that is no file gives an
    // empty name.
    virtual QStringList SelectedBackgroundFiles() const = 0;
    // The entry at `index` becomes the one selected (out of range: none).
    virtual void SelectCoverColor(int index) = 0;
    virtual void SelectLayout(int index) = 0;
    virtual void SelectCoverLayout(int index) = 0;
};

} // namespace woc
