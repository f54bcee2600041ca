#pragma once
// What the photo book editor's controller asks of the page that shows it: the designer's page,
// the picture views and folder tree beside it, the text dialog, the title, price and zoom list,
// the picture formats, the product's choice rows, what the action rules leave to the page and
// the debug rendering's file question.
//
// Contract: the photo book page implements every method (a page that leaves one out does not
// compile); tests implement it with fakes. The controller holds the page it is given
// (TPhotoBookBase::SetPage) and does not own it; the page hands in nullptr before it goes. A
// controller made without a page (the wizard's book generation) has none and shows nothing.
// The methods run on the main thread, from the controller's handlers; none of them raises.

#include <QString>

class QObject;

namespace woc {

struct TActionUpdateEffects;

class IPhotoBookPage {
public:
    virtual ~IPhotoBookPage() = default;

    // The designer (or the page's page editor) shows the document's page.
    virtual void ShowEditorPage(int pageIndex) = 0;
    // The current page changed (told once the designer is attached): the page's steps follow.
    virtual void CurrentPageChanged() = 0;
    // The picture source selects all its pictures; it reads its folder again; the folder tree
    // reads its folders again.
    virtual void SelectAllPictures() = 0;
    virtual void RefreshPictures() = 0;
    virtual void RefreshFolderTree() = 0;
    // The picture view the picture source shows (photos are dragged from it onto the pages); it
    // is told to deselect its pictures after a drop when the lab asks for that. None while the
    // page has none.
    virtual QObject* PictureBrowser() const = 0;
    // The text dialog for the designer's current element.
    virtual void EditCurrentElement() = 0;
    // The title (product and file) and the price of the bound product.
    virtual void UpdateProductCaption() = 0;
    virtual void UpdatePriceDisplay() = 0;
    // The zoom list follows the bound product (a rebound book may have pages of another size).
    virtual void UpdateZoomList() = 0;
    // Another page had the application's folder tree: the page's tree takes it back.
    virtual void AttachPictureTree() = 0;
    // The accepted picture formats changed with the product data.
    virtual void ApplyImageFormatSet() = 0;
    // A designed product's choice rows follow the page shown.
    virtual void RefreshProductControls() = 0;
    // The rules' effects on the page's own controls (the size combo, the tool tabs, the picture
    // source's captions).
    virtual void ApplyActionEffects(const TActionUpdateEffects& effects) = 0;
    // The save dialog of the debug rendering: the chosen JPEG file, empty when cancelled.
    virtual QString AskRenderFileName() = 0;
};

} // namespace woc
