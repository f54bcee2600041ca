#pragma once
// The prints data module: photos become print items of the current product (the prints group
// being ordered), one row each in the prints page's box; rows are filled from their items and
// write changes back; prints are refitted when their picture changed; the page's left side
// switches between the folder views and the imported (clipboard) pictures.
//
// The item operations are free functions that take their controls as arguments, so the cart,
// the organizer and the picture editing dialog use them without the page. TPrintsBase keeps the
// prints page's controls for the view operations; one instance is the process-wide one (the
// latest made, the one made before it again when it goes), and it opens saved print products
// for the cart (IPrintsDocumentEditor).
//
// Prints are made by the process-wide print item factory (SetPrintItemFactory, print_items.h),
// which the start-up installs; without one nothing is added. Main thread.

#include "app/cart/product_file_modules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace woc {

class IImageViewEx;
class IPrintItemsBox;
class TCartItemData;
class TMultiPageDef;
class TPictureDef;
class TPrintCartItemData;
class TProductItem;
struct TPrintFormatRatioInfo;
struct TUpdateCartData;

// The cart may hold this many items (setting "WindowsUserHandle_Limit_For_OrderScrollBox_Item_Count").
inline constexpr char kCartItemLimitSetting[] = "WindowsUserHandle_Limit_For_OrderScrollBox_Item_Count";
constexpr int32_t kDefaultCartItemLimit = 5000;
inline constexpr char kCartFullText[] =
    "You cannot add any more pictures to the shopping cart. System resources are exhausted. ";
inline constexpr char kPrintsAddedText[] = "The image files have been added to the shopping cart.";
// More files than this show the progress display while they are added.
constexpr int kPrintsProgressThreshold = 5;

// The controls of one print row. Tags: the quantity field 1, the format combo 2.
struct TPrintItemControls {
    QLineEdit* QuantityField = nullptr;
    QComboBox* FormatCombo = nullptr; // each entry's data: the catalogue node (TProductItem*)
    QLabel* FormatLabel = nullptr;
};
constexpr int kQuantityFieldTag = 1;
constexpr int kFormatComboTag = 2;

// ---- Rows ----
// Fills the row from the item. A failure is recorded as error 201 and goes no further.
void PopulateFields(const TPrintItemControls& row, TPrintCartItemData* item);
// A change in the row's control (by its tag) applied to its item with notification.
void PrintItemControlChanged(QWidget* control, TPrintCartItemData* item, const TPrintItemControls& row);
// The update applied to one item; nothing without an item.
void ApplyPrintItemUpdate(TCartItemData* item, const TUpdateCartData& update, bool notify);
// The update applied to every print of the current prints group, in cart order, silently.
void UpdatePrintCartItems(const TUpdateCartData& update);

// ---- Limits ----
// The cart holds fewer items than the limit; otherwise the customer is told and the answer is false.
bool CanAddMorePictures();
// The quantity after the current product's order limits counting one piece more (with
// messages); 0 for 0 exactly when the product's maximum, or the lab's limit of pieces of the
// group (max_products_count), is reached.
int32_t CheckPrintLimit(int32_t quantity);
// The current prints group holds fewer pieces than the lab's limit: one more may be ordered.
bool GroupTakesMorePieces();

// ---- Adding ----
// One more print of the picture; with a source item it shares the source's working copy and its
// row goes right after the source's row (at the top without one). False when nothing was added.
bool AddImageAsPrint(const QString& fileName, IPrintItemsBox* box, const QByteArray& suffix,
                     TPrintCartItemData* sourceItem);
// One print per readable picture, in list order, rows appended. The list is rewritten: each
// entry becomes its working copy's name, unreadable pictures leave it. Stops at the cart's
// limit, the product's maximum, low memory and the customer's cancel; what was added stays.
void AddImagesAsPrints(QStringList& files, IPrintItemsBox* box);
// The view's pictures (all, or the selected ones), in grid order.
void AddViewImagesAsPrints(IImageViewEx* view, bool all, IPrintItemsBox* box);

// ---- Ratio and documents ----
// 0 without frame or sizes, or when the photo is 2:3; 1 for another shape that fits the frame;
// 2 when the frame's and the photo's side ratios differ by more than 0.03.
int ComparePictureRatio(const TPictureDef* frame);
// A new print item of the product in the cart holding the document, opened in the editor.
void EditPrintProductDocument(TProductItem* product, const QString& fileName, std::unique_ptr<TMultiPageDef> document);

// The source pages of the prints page's left side.
class IPrintsSourcePages {
public:
    virtual ~IPrintsSourcePages() = default;
    // Shows the folder page (thumbnail view) or the import page (imported pictures), with the
    // zoom slider working on its view.
    virtual void ShowSourcePage(bool importPage) = 0;
};

// The folder tree of the prints page.
class IPrintsFolderTree {
public:
    virtual ~IPrintsFolderTree() = default;
    virtual QWidget* TreeWidget() = 0;
    // The view that shows the selected folder's pictures.
    virtual void SetImageView(IImageViewEx* view) = 0;
};

class TPrintsBase : public QObject, public IPrintsDocumentEditor {
    Q_OBJECT
public:
    // Becomes the process-wide instance and opens saved print products.
    explicit TPrintsBase(QObject* owner = nullptr);
    ~TPrintsBase() override;

    void SetScrollBox(IPrintItemsBox* box) { ScrollBox = box; }
    // The rotation bar in the placeholder above the thumbnail view.
    void AttachRotationBar();
    // Zoom slider, folder tree, source button and source page bound for the page's show.
    void SetUpViews();
    // The folder page when the tree's root is the desktop or the home folder, the import page
    // when the root was changed elsewhere; then OnUpdateButtons.
    void ShowSourcePage();
    void RefitAllPrints();
    // The rows showing the picture file; nothing when no such file exists.
    void RefreshPrintsOfImage(const QString& fileName);
    void RefitPrintItem(TPrintCartItemData& item, const TPrintFormatRatioInfo& evaluation);

    void EditPrintProductDocument(TProductItem* product, const QString& fileName,
                                  std::unique_ptr<TMultiPageDef> document) override;

    // ---- The page's controls (not owned) ----
    std::function<void()> OnUpdateButtons;
    IImageViewEx* ThumbView = nullptr;
    QAbstractButton* GroupingButton = nullptr;
    IPrintsFolderTree* TreeView = nullptr;
    QToolButton* FolderButton = nullptr;
    IPrintsSourcePages* SelectionContent = nullptr;
    QWidget* ZoomSlider = nullptr;
    IImageViewEx* ImportView = nullptr;
    QWidget* AddDirButton = nullptr;
    IPrintItemsBox* ScrollBox = nullptr;
    QWidget* InfoBarPlaceholder = nullptr;

private:
    void Refit(bool onlyFile, const QString& fileName);

    TPrintsBase* m_previous = nullptr;
};

// The process-wide module; nullptr while there is none.
TPrintsBase* GetPrintsBase();

} // namespace woc
