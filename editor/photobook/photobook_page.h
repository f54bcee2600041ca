#pragma once
// What the photo book editor's controller asks of the page that shows it: the designer's page,
// the picture views and folder tree beside it, the text dialog, the title, price and zoom list,
// the picture formats, the product's choice rows, what the action rules leave to the page, the
// debug rendering's file question, a missing font's replacement and the frames of page editors;
// and the page's controls the controller works with (TPageControls), handed over in one call
// (TPhotoBookBase::AttachPageControls).
//
// Contract: the photo book page implements every method (a page that leaves one out does not
// compile); tests implement it with fakes. The controller holds the page it is given
// (TPhotoBookBase::SetPage) and does not own it; the page hands in nullptr before it goes. A
// controller made without a page (the wizard's book generation) has none and shows nothing.
// The methods run on the main thread, from the controller's handlers; none of them raises but
// CreatePageEditorFrame, for a class it has no frame for.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class QComboBox;
class QObject;
class QStackedWidget;
class QWidget;

namespace woc {

struct TActionUpdateEffects;
class TAreaThumbView;
class TECButton;
class TLabelDef;
class TPageEditor;
class TProductDesigner;

// The page's controls the controller configures, fills and reads. Each may be none (a page
// without it, or no page at all: the controller then leaves that part alone). The page owns
// them; it hands the controller an empty set before they go.
struct TPageControls {
    // The page itself, the scroll box the designer and the page editors' frames fill, the
    // designer and the page strip.
    QWidget* Frame = nullptr;
    QWidget* ScrollBox = nullptr;
    TProductDesigner* ProductDesigner = nullptr;
    TAreaThumbView* PageThumbView = nullptr;
    // The template views: photos, backgrounds, cover colours, layouts, cover layouts, decorations.
    QWidget* MyPicImageView = nullptr;
    QWidget* BKImageView = nullptr;
    QWidget* CoverBkImageView = nullptr;
    QWidget* LayoutImageView = nullptr;
    QWidget* CoverLayoutImageView = nullptr;
    QWidget* DecoImageView = nullptr;
    // The filter buttons of the layout, background and decoration views and their captions.
    TECButton* LayoutFilterDropDownButton = nullptr;
    QWidget* LayoutFilterLabel = nullptr;
    TECButton* BackGndDropDownButton = nullptr;
    QWidget* BackGndFilterLabel = nullptr;
    TECButton* DecoDropDownButton = nullptr;
    QWidget* DecoFilterLabel = nullptr;
    // The background view's cell width (the controller's own default when 0).
    int32_t BackgroundCellWidth = 0;
    // The page strip's space above a thumbnail (the controller's own when 0).
    int32_t ThumbOffsetY = 0;
    // The footers of the product kinds (photo book, DVD show, prints, other designed products),
    // the size combo, the arrangement of a print's collage page and the automatic layout's menu
    // button.
    QWidget* FooterPBPage = nullptr;
    QWidget* FooterDVDPage = nullptr;
    QWidget* FooterPrintsPage = nullptr;
    QWidget* FooterProductsPage = nullptr;
    QWidget* PageCountSelectCB = nullptr;
    QComboBox* PrintOrientationCombo = nullptr;
    QWidget* OstrevoDropDownButton = nullptr;
    // The tool panel: its pages (1 the frame, 2 the photo, 3 the text page), each with its tab.
    QStackedWidget* ObjectPagesPanel = nullptr;
    QWidget* ObjectPage = nullptr;
    QWidget* CuttingPage = nullptr;
    QWidget* TextPage = nullptr;
    TECButton* ObjectTabButton = nullptr;
    TECButton* CuttingTabButton = nullptr;
    TECButton* TextTabButton = nullptr;
};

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
    // A loaded document uses `missingFont`, which is not an allowed, installed font: the
    // customer's replacement for its texts (`elements`), empty when none was chosen.
    virtual QString SubstituteFont(const std::vector<const TLabelDef*>& elements, const QString& missingFont) = 0;
    // The visual frame of a new page editor of that class (the controller places it in the
    // scroll box); none: the editor has no frame.
    virtual QWidget* CreatePageEditorFrame(TPageEditor* editor, const QByteArray& className) = 0;
};

} // namespace woc
