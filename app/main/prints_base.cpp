/*
 * Turns pictures into print items of the cart and keeps rows, quantities and formats in step with
 * them. A picture passes the cart, memory and group limits, then the print item factory makes its
 * item, and a box, when given, gets an element for it. Edits from a row and "Adjust all" meet in
 * ApplyPrintItemUpdate, which checks the quantity, resolves the format and fits the picture again.
 * The cart, the current product group and the factory are shared state, looked up at each call.
 * The module object connects the source views and refits rows whose picture changed.
 */
#include "app/main/prints_base.h"

#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/print_items.h"
#include "app/cart/quantity_limits.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/product_lists.h"
#include "app/core/picture_views.h"
#include "app/core/woc_app.h"
#include "app/main/command_line.h"
#include "app/order/cart_handling.h"
#include "foundation/errors/windows_memory_info.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/file_usage_db.h"
#include "foundation/ui/unicode_combo_box.h"
#include "imaging/files/image_utils.h"
#include "imaging/server/image_server.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/area_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace woc {

namespace {

constexpr char kPopulateFieldsTag[] = "Base_Prints_2_0.PopulateFields";
constexpr char kAddImageTag[] = "Base_Prints_2_0.AddImageAsPrint";
constexpr char kAddImagesTag[] = "Base_Prints_2_0.AddImagesAsPrints";
constexpr int32_t kErrorPopulateFields = 201;
constexpr int32_t kErrorMemoryLow = 213;

// The instances made, the latest last: the latest is the process-wide one.
std::vector<TPrintsBase*>& Instances()
{
    static std::vector<TPrintsBase*> instances;
    return instances;
}

TWOCApp& App()
{
    // Throws instead of returning null, so callers use the reference without a test of their own.
    TWOCApp* app = GetWOCApp();
    if (app == nullptr)
        throw EWOCException::CreateCode(kErrorGeneral, "Base_Prints_2_0", "No application object");
    return *app;
}

void NotifyCartChanged()
{
    TCartHandling(App()).NotifyCartChanged();
}

bool MemoryLow(const char* tag)
{
    return IsMemoryLow(MakeWOCError(kErrorMemoryLow, tag));
}

// The pieces of the current prints group beyond the lab's limit (max_products_count); 0 or
// less while the group keeps to it.
int32_t PiecesOverGroupLimit()
{
    TWOCApp& app = App();
    const TProductItem* group = GetCurrentProduct();
    // Without a current group the lowest int32_t stands for "far below the limit", so neither a
    // raise nor a new print is cut. With a limit of 500, 503 pieces give 3 and 500 give 0.
    return group != nullptr ? app.GroupPieces(group->GetFullId()) - app.GroupPieceLimit() : std::numeric_limits<int32_t>::min();
}

// A new print's default quantity may take the group past the limit: it takes what is left.
void KeepNewPrintWithinGroupLimit(TCartItemData* item)
{
    // The item must already be in the cart, because the subtraction only works when the group's
    // pieces include its quantity. A default of 5 that takes the group 3 over the limit becomes 2;
    // a new print keeps at least 1.
    const int32_t over = PiecesOverGroupLimit();
    if (over > 0)
        item->Quantity = std::max(1, item->Quantity - over);
}

// A quantity raised past the lab's limit of pieces of the group goes back to what the limit
// leaves, never below what the item held (lowering stays possible in a cart over the limit).
void KeepRaiseWithinGroupLimit(TCartItemData* item, int32_t before, bool silent)
{
    if (item->Quantity <= before)
        return;
    // Read after the new quantity is in the item, so the excess already contains the raise.
    const int32_t over = PiecesOverGroupLimit();
    if (over <= 0)
        return;
    if (!silent)
        App().ShowGroupPieceLimit(GetCurrentProduct()->GetFullId());
    // Raised from 4 to 10 with the group 3 over, the item gets 7. With the group 8 over, 2 would
    // be below the old quantity, so it stays at 4.
    item->Quantity = std::max(before, item->Quantity - over);
}

// The limits of the item's own format (the catalogue's maxproducts and mincount, inherited from
// its groups), counted with the item's new quantity; the group when the item has no product.
void CheckItemQuantity(TCartItemData* item, bool silent)
{
    TProductItem* product = item->Product != nullptr ? item->Product : GetCurrentProduct();
    // The check may change the number it is given, so it works on a local copy and the item takes
    // the result afterwards.
    int32_t quantity = item->Quantity;
    CheckOrderQuantity(quantity, product, false, 0, silent, nullptr);
    item->Quantity = quantity;
}

// The picture's size can be read: it is a picture.
bool CanReadImageSize(const QString& fileName)
{
    int width = 0;
    int height = 0;
    int bits = 0;
    try {
        // Just the success matters here; the sizes are dropped. An exception counts as "not a
        // picture", so one unreadable file does not end the adding of the others.
        return GetImageUtils().GetImageFileSize(fileName, width, height, bits);
    } catch (const std::exception&) {
        return false;
    }
}

// Closes the progress, ends both batches and clears the cancel mark however the adding ends.
class TAddingBatch {
public:
    TAddingBatch(TPrintItemFactory& factory, IPrintItemsBox* box) : m_factory(factory), m_box(box)
    {
        // The destructor ends these two in reverse order, the box before the file usage database.
        // The object therefore has to outlive the whole adding loop.
        GetFileUsageDB()->StartMultiUpdate();
        if (m_box != nullptr)
            m_box->BeginElementUpdate();
    }
    ~TAddingBatch()
    {
        m_factory.ClearAddingPrintsCancelled();
        // A short run that showed no progress has none to close.
        if (m_progress)
            PostAppProgress(1, QByteArray(), {}, -1);
        if (m_box != nullptr)
            m_box->EndElementUpdate();
        GetFileUsageDB()->EndMultiUpdate();
    }
    TAddingBatch(const TAddingBatch&) = delete;
    TAddingBatch& operator=(const TAddingBatch&) = delete;

    void ShowProgress()
    {
        m_progress = true;
        // The callback captures nothing and looks the application object up when it is called, so
        // a cancel that arrives after the object has gone does nothing.
        PostAppProgress(9, WideToUtf8(QString::fromLatin1(kPrintsAddedText)), [](QObject*) {
            if (TWOCApp* app = GetWOCApp(); app != nullptr && app->ProgressCancelCallback)
                app->ProgressCancelCallback();
        }, 0);
    }
    void Step(float value)
    {
        if (m_progress)
            PostAppProgress(0, QByteArray(), {}, value);
    }

private:
    TPrintItemFactory& m_factory;
    IPrintItemsBox* m_box;
    bool m_progress = false;
};

} // namespace

// ---- Rows ----

void PopulateFields(const TPrintItemControls& row, TPrintCartItemData* item)
{
    try {
        if (item == nullptr)
            return;
        if (row.QuantityField != nullptr)
            row.QuantityField->setText(QString::number(item->Quantity));
        if (row.FormatCombo != nullptr) {
            TProductNameList names;
            TProductItem* group = GetCurrentProduct();
            // Clearing, filling and selecting would otherwise send change signals, as if the user
            // had picked a format.
            row.FormatCombo->blockSignals(true);
            row.FormatCombo->clear();
            if (group != nullptr && group->HasChildList()) {
                group->Children->FillAndIndexOfId(names, QByteArray(), false);
                TUnicodeComboBoxStrings strings(row.FormatCombo);
                for (int i = 0; i < names.Strings.size(); ++i) {
                    const int index = strings.Add(names.Strings[i]);
                    // Each entry carries the address of its product, which PrintItemControlChanged
                    // casts back to a TProductItem. The combo owns nothing: the catalogue's
                    // products must live as long as the entries are used.
                    strings.PutObject(index, reinterpret_cast<intptr_t>(names.Objects[size_t(i)]));
                }
            }
            SelectPrintFormat(App(), item->Product, row.FormatCombo);
            row.FormatCombo->blockSignals(false);
        }
        if (row.FormatLabel != nullptr && item->Product != nullptr)
            row.FormatLabel->setText(item->Product->DisplayName);
    } catch (const std::exception& e) {
        // An exception may have left the block in place; without this the combo would stay silent
        // for the user's later choices.
        if (row.FormatCombo != nullptr)
            row.FormatCombo->blockSignals(false);
        // The failure is recorded as the last error and goes no further, so one bad row does not
        // stop its caller.
        SetLastWOCError(kErrorPopulateFields, kPopulateFieldsTag, QByteArray(e.what()));
    }
}

void PrintItemControlChanged(QWidget* control, TPrintCartItemData* item, const TPrintItemControls& row)
{
    if (control == nullptr)
        return;
    TUpdateCartData update;
    if (TPrintItemFactory* factory = GetPrintItemFactory())
        factory->InitUpdateCartData(update);
    // The control's "Tag" property decides which edit this is. A quantity is written to the item
    // right here, while a format travels in the update record to ApplyPrintItemUpdate.
    const int tag = control->property("Tag").toInt();
    if (tag == kQuantityFieldTag && row.QuantityField != nullptr && item != nullptr) {
        if (row.QuantityField->text().trimmed().isEmpty())
            row.QuantityField->setText(QStringLiteral("1"));
        const int32_t before = item->Quantity;
        // Text that is not a number reads as 0, and the limit checks then treat it like any
        // entered quantity.
        const int32_t entered = row.QuantityField->text().trimmed().toInt();
        item->Quantity = entered;
        CheckItemQuantity(item, false);
        KeepRaiseWithinGroupLimit(item, before, false);
        // The field is rewritten when the limits changed the number: 12 entered and 10 allowed
        // shows 10.
        if (entered != item->Quantity)
            row.QuantityField->setText(QString::number(item->Quantity));
    } else if (tag == kFormatComboTag && row.FormatCombo != nullptr && row.FormatCombo->currentIndex() >= 0) {
        update.Product = reinterpret_cast<TProductItem*>(
            TUnicodeComboBoxStrings(row.FormatCombo).GetObject(row.FormatCombo->currentIndex()));
    }
    // Runs after either edit, since this call also announces the cart change. A null item ends it
    // without a notice.
    ApplyPrintItemUpdate(item, update, true);
}

void ApplyPrintItemUpdate(TCartItemData* item, const TUpdateCartData& update, bool notify)
{
    if (item == nullptr)
        return;
    // Each field of the update has a value that means "leave as it is": a quantity of 0 or less,
    // 255 for SaveInAlbum, null for the product. One record can thus change a single property.
    if (update.Quantity > 0) {
        const int32_t before = item->Quantity;
        item->Quantity = update.Quantity;
        // Silent, unlike the check for a typed quantity: no message is asked for here.
        CheckItemQuantity(item, true);
        KeepRaiseWithinGroupLimit(item, before, true);
    }
    if (update.SaveInAlbum != 255)
        item->SaveInAlbum = update.SaveInAlbum != 0;
    // An item in extended editing mode keeps its product, whatever format the update carries.
    if (!item->ExtendedEditingMode && update.Product != nullptr) {
        TProductItem* product = TProductItem::ResolveProduct(
            update.Product, item->Product != nullptr ? item->Product->Id : QByteArray());
        item->SetProduct(product);
        // The resolved product may still have products below it, so the item moves on to the first
        // leaf.
        if (item->Product != nullptr)
            item->SetProduct(item->Product->GetFirstLeafProduct());
        if (auto* print = dynamic_cast<TPrintCartItemData*>(item)) {
            // The fitting belongs to the format, so it is selected and laid out again after the
            // product is final.
            print->AutoSelectFitting();
            print->ApplyFittingLayout();
        }
    }
    if (notify)
        NotifyCartChanged();
}

void UpdatePrintCartItems(const TUpdateCartData& update)
{
    TWOCApp& app = App();
    const TProductItem* group = GetCurrentProduct();
    if (!app.Cart || group == nullptr)
        return;
    const QByteArray groupId = group->Id;
    // The prints are collected before anything changes, because the share of each depends on how
    // many there are.
    std::vector<TCartItemData*> prints;
    for (TCartItemData* item : app.Cart->Items()) {
        if (item->Product == nullptr || item->Product->EditKind != ekPrints)
            continue;
        // Prints of other groups keep their quantity; the group ids are compared without regard to
        // case.
        if (item->OrderSequenceKey.compare(groupId, Qt::CaseInsensitive) != 0)
            continue;
        prints.push_back(item);
    }
    TUpdateCartData limited = update;
    if (update.Quantity > 0 && !prints.empty()) {
        // "Adjust all" gives every print the same quantity: as many as the lab's limit of pieces
        // of the group leaves for each, the customer told once.
        int64_t held = 0;
        for (const TCartItemData* item : prints)
            held += item->Quantity;
        // The room is the limit less the group's pieces outside these prints, whose own pieces are
        // about to be replaced. With a limit of 500 and 120 pieces, 100 of them in the prints, it
        // is 500 - 20 = 480.
        const int64_t room = int64_t(app.GroupPieceLimit()) - (int64_t(app.GroupPieces(group->GetFullId())) - held);
        if (int64_t(update.Quantity) * int64_t(prints.size()) > room) {
            app.ShowGroupPieceLimit(group->GetFullId());
            // With room for 480 and 50 prints, a quantity of 10 would need 500, so each gets 480 /
            // 50 = 9, rounded down. Each print keeps at least 1, even when the room is smaller
            // than the number of prints. The 64-bit sums keep large quantities from overflowing.
            limited.Quantity = int32_t(std::max<int64_t>(1, room / int64_t(prints.size())));
        }
    }
    // Works on the limited copy, with no notice per item.
    for (TCartItemData* item : prints)
        ApplyPrintItemUpdate(item, limited, false);
}

// ---- Limits ----

bool CanAddMorePictures()
{
    TWOCApp& app = App();
    // Counts cart items, not pieces: a print ordered 20 times is one. A cart that has reached the
    // limit refuses, and each refused call shows the message, so callers should ask only when they
    // have a picture to add.
    const int count = app.Cart ? app.Cart->Count() : 0;
    if (count < app.GetIntSetting(kCartItemLimitSetting, kDefaultCartItemLimit))
        return true;
    app.ShowTitledMessageDialog("Information", kCartFullText, mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 270, 390);
    return false;
}

int32_t CheckPrintLimit(int32_t quantity)
{
    TProductItem* product = GetCurrentProduct();
    // No current group (nothing chose one since the start): there is no maximum to reach, and
    // 0 would read as "the maximum is reached".
    if (product == nullptr)
        return quantity == 0 ? 1 : quantity;
    // The adding functions pass 0 to ask whether another print may be added, and stop when 0 comes
    // back.
    CheckOrderQuantity(quantity, product, true, 0, false, nullptr);
    if (quantity == 0)
        return 0;
    // The lab takes so many pieces of a group: adding stops there, as entering a new product does.
    if (!GroupTakesMorePieces()) {
        App().ShowGroupPieceLimit(product->GetFullId());
        return 0;
    }
    return quantity;
}

bool GroupTakesMorePieces()
{
    // Strictly below 0, since a group exactly at its limit has no room left. With a limit of 100,
    // 99 pieces give -1 and pass, 100 give 0 and do not. No current group passes too.
    return PiecesOverGroupLimit() < 0;
}

// ---- Adding ----

bool AddImageAsPrint(const QString& fileName, IPrintItemsBox* box, const QByteArray& suffix,
                     TPrintCartItemData* sourceItem)
{
    TPrintItemFactory* factory = GetPrintItemFactory();
    if (factory == nullptr || !CanAddMorePictures() || MemoryLow(kAddImageTag) || CheckPrintLimit(0) == 0)
        return false;
    TWOCApp& app = App();
    auto item = std::make_unique<TPrintCartItemData>();
    // A further print of the same picture shares the source's file counter, whether or not its
    // attributes are copied too.
    if (sourceItem != nullptr)
        item->SetFileCounter(sourceItem->GetFileCounter());
    const bool copyAttributes = app.GetBoolSetting("print_cart_copy_attributes", false);
    // The factory call empties the unique_ptr when the item is taken, so this plain pointer is
    // what reaches the item afterwards.
    TPrintCartItemData* raw = item.get();
    factory->CreatePrintItem(item, fileName, suffix, true, false, copyAttributes ? sourceItem : nullptr, false);
    // An item the cart did not take stays with us and goes.
    if (item)
        return false;
    KeepNewPrintWithinGroupLimit(raw);
    if (box != nullptr) {
        // The new print goes right behind its source, so a source at 4 puts it at 5; without a
        // source it goes to the top.
        const int index = sourceItem != nullptr ? box->IndexOfItemData(sourceItem) + 1 : 0;
        box->InsertElement(raw, index);
    }
    return true;
}

void AddImagesAsPrints(QStringList& files, IPrintItemsBox* box)
{
    TPrintItemFactory* factory = GetPrintItemFactory();
    if (factory == nullptr)
        return;
    // The caller's list is changed on the way: an entry becomes the name of its working copy, and
    // files that are not pictures are removed.
    TWOCApp& app = App();
    TAddingBatch batch(*factory, box);
    // A cancel mark left from before would end the loop at once.
    factory->ClearAddingPrintsCancelled();
    app.ProgressCancelCallback = [factory] { factory->CancelAddingPrints(); };
    if (files.size() > kPrintsProgressThreshold)
        batch.ShowProgress();
    int i = 0;
    // The order of the tests matters, because CanAddMorePictures shows a message. A finished or
    // cancelled run stops before it, so a last picture that just fills the cart brings no "cart
    // full" text.
    while (i < files.size() && !factory->IsAddingPrintsCancelled() && CanAddMorePictures()) {
        // The share of the list reached so far: the third of 12 files gives 0.25. Removed entries
        // shorten the list, so the steps are not even.
        batch.Step(float(i + 1) / float(files.size()));
        if (CheckPrintLimit(0) == 0)
            break;
        auto item = std::make_unique<TPrintCartItemData>();
        TFileWrapperCounter* copy = nullptr;
        try {
            copy = TFileWrapperCounter::Create(files[i]);
            // This function's own reference, held until the item has taken the counter. Each way
            // out of the iteration has to release it.
            copy->AddRef();
            files[i] = copy->GetFileName();
        } catch (const std::exception&) {
            if (copy != nullptr)
                copy->Release();
            copy = nullptr; // the entry stays; the item has no working copy
        }
        if (!CanReadImageSize(files[i])) {
            // The next file moves into this place, so the index stays as it is; advancing it would
            // skip that file.
            files.removeAt(i);
            if (copy != nullptr)
                copy->Release();
            continue;
        }
        item->SetFileCounter(copy);
        if (copy != nullptr)
            copy->Release(); // the item holds it now
        TPrintCartItemData* raw = item.get();
        factory->CreatePrintItem(item, files[i], QByteArray(), true, false, nullptr, false);
        // An empty pointer means the item was taken. A refused one is freed at the end of this
        // pass, and the loop goes on with the next file.
        if (!item)
            KeepNewPrintWithinGroupLimit(raw);
        if (!item && box != nullptr)
            box->AddElement(raw);
        ++i;
        // Tested after the picture is added, so low memory ends the run but keeps what was made.
        if (MemoryLow(kAddImagesTag))
            break;
    }
}

void AddViewImagesAsPrints(IImageViewEx* view, bool all, IPrintItemsBox* box)
{
    if (view == nullptr)
        return;
    // AddImagesAsPrints edits this local list; the view's own selection is not written back.
    QStringList files = view->GetFileNames(all);
    AddImagesAsPrints(files, box);
}

// ---- Ratio and documents ----

int ComparePictureRatio(const TPictureDef* frame)
{
    // Sizes that are missing or not positive count as 0, the same answer as a good match, and also
    // keep the divisions below from dividing by zero.
    if (frame == nullptr || !(frame->VSize > 0))
        return 0;
    const TPhotoDef* photo = frame->Photo.get();
    if (photo == nullptr || !(photo->VSize > 0))
        return 0;
    float r1 = float(frame->HSize) / float(frame->VSize);
    float r2 = float(photo->HSize) / float(photo->VSize);
    // Both ratios are brought to 1 or less, so orientation does not count: a 10 x 15 frame and a
    // 15 x 10 photo both give 0.667.
    if (r1 > 1)
        r1 = 1 / r1;
    if (r2 > 1)
        r2 = 1 / r2;
    // A 3:4 photo (0.75) in a 10 x 15 frame (0.667) differs by 0.083 and gives 2. Within 0.03 the
    // class of the pixel size decides between 0 and 1.
    if (std::fabs(r1 - r2) > 0.03f)
        return 2;
    return GetAspectFormatClass(float(photo->PixelWidth), float(photo->PixelHeight)) == 1 ? 0 : 1;
}

void EditPrintProductDocument(TProductItem* product, const QString& fileName, std::unique_ptr<TMultiPageDef> document)
{
    TWOCApp& app = App();
    if (!app.Cart || product == nullptr)
        return;
    std::unique_ptr<TCartItemData> owned = std::make_unique<TPrintCartItemData>();
    TCartItemData* item = owned.get();
    // The cart empties the pointer when it takes the item; the plain pointer above stays usable
    // because the cart then owns it. On refusal the item and the document are both freed on
    // return.
    app.Cart->AddItem(owned, true);
    if (owned)
        return; // the cart refused it
    const TProductItem* root = RootOf(product);
    item->OrderSequenceKey = root != nullptr ? root->GetFullId() : QByteArray();
    item->SetProduct(product);
    item->Document = std::move(document);
    item->DocumentFileName = fileName;
    item->OriginalFileName = fileName;
    // Keeps a later format change in ApplyPrintItemUpdate from replacing the document's product.
    item->ExtendedEditingMode = true;
    // Comes last, so the editor opens an item that already has its product, document and file
    // names.
    app.EditCartItem(item, false);
}

// ---- The module ----

TPrintsBase::TPrintsBase(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("PrintsBase"));
    Instances().push_back(this);
    // The newest instance takes over as the editor of print documents.
    SetPrintsDocumentEditor(this);
}

TPrintsBase::~TPrintsBase()
{
    auto& instances = Instances();
    // Removal goes by address, so instances may end in any order. Of two, ending the newer makes
    // the older the editor again; ending the older leaves the newer in place.
    instances.erase(std::remove(instances.begin(), instances.end(), this), instances.end());
    SetPrintsDocumentEditor(instances.empty() ? nullptr : instances.back());
}

TPrintsBase* GetPrintsBase()
{
    return Instances().empty() ? nullptr : Instances().back();
}

void TPrintsBase::EditPrintProductDocument(TProductItem* product, const QString& fileName,
                                           std::unique_ptr<TMultiPageDef> document)
{
    // The qualifier is needed: without it the method would call itself without end.
    woc::EditPrintProductDocument(product, fileName, std::move(document));
}

void TPrintsBase::AttachRotationBar()
{
    if (InfoBarPlaceholder != nullptr && ThumbView != nullptr)
        App().AddRotationBar(InfoBarPlaceholder, ThumbView);
}

void TPrintsBase::SetUpViews()
{
    TWOCApp& app = App();
    // The controls are set from outside and may be missing, so each is tested before its use.
    if (ZoomSlider != nullptr)
        app.ApplyZoomSliderVisibility(*ZoomSlider);
    if (TreeView != nullptr) {
        TreeView->SetImageView(ThumbView);
        app.RegisterTreeView(TreeView->TreeWidget(), true);
    }
    if (FolderButton != nullptr)
        app.BuildSourceMenu(FolderButton);
    ShowSourcePage();
    if (IsImageClipboardAvailable(app)) {
        if (auto* imports = dynamic_cast<IExternalPictureView*>(ImportView))
            ShowExternalPictures(*imports);
    } else if (FolderButton != nullptr && FolderButton->menu() != nullptr) {
        // The entry is found by its place, the third, so this depends on the order in which
        // BuildSourceMenu adds the sources.
        const QList<QAction*> actions = FolderButton->menu()->actions();
        if (actions.size() >= 3)
            actions[2]->setVisible(false);
    }
}

void TPrintsBase::ShowSourcePage()
{
    TWOCApp& app = App();
    if (FolderButton != nullptr)
        app.UpdateSourceButton(FolderButton);
    ITreeViewServer* server = app.GetTreeViewServer();
    // The desktop or home folder as root shows the folder page with the thumbnail view; a root
    // changed elsewhere shows the import page. In other cases, or without a server, the page and
    // active view stay, but the buttons are still updated.
    if (server != nullptr && (server->IsRootDesktop() || server->IsRootHomeFolder())) {
        if (SelectionContent != nullptr)
            SelectionContent->ShowSourcePage(false);
        if (AddDirButton != nullptr)
            AddDirButton->setVisible(true);
        app.SetActiveImageView(ThumbView);
    } else if (server != nullptr && server->IsRootChangedElsewhere()) {
        if (SelectionContent != nullptr)
            SelectionContent->ShowSourcePage(true);
        if (AddDirButton != nullptr)
            AddDirButton->setVisible(false);
        app.SetActiveImageView(ImportView);
    }
    if (OnUpdateButtons)
        OnUpdateButtons();
}

void TPrintsBase::RefitPrintItem(TPrintCartItemData& item, const TPrintFormatRatioInfo& evaluation)
{
    const QString file = item.GetPictureFileName();
    // The cached image goes first, so that later requests do not get the picture as it was before
    // the change.
    if (TImageServer* server = GetImageServer(); server != nullptr && !file.isEmpty())
        server->RemoveCachedImage(file);
    // The format is chosen before the fitting, which depends on it. When no change is allowed, the
    // fitting is renewed within the present format.
    if (evaluation.ChangeAllowed) {
        if (TPrintItemFactory* factory = GetPrintItemFactory())
            factory->ChooseBestPrintFormat(item, file);
    }
    item.AutoSelectFitting();
    item.ApplyFittingLayout();
}

void TPrintsBase::Refit(bool onlyFile, const QString& fileName)
{
    if (ScrollBox == nullptr)
        return;
    TPrintItemFactory* factory = GetPrintItemFactory();
    for (int i = 0; i < ScrollBox->ElementCount(); ++i) {
        auto* item = dynamic_cast<TPrintCartItemData*>(ScrollBox->ElementItem(i));
        QObject* row = ScrollBox->ElementRealControl(i);
        // Elements that are not prints, or have no row control, are passed over.
        if (item == nullptr || row == nullptr)
            continue;
        if (onlyFile && item->GetPictureFileName().compare(fileName, Qt::CaseInsensitive) != 0)
            continue;
        TPrintFormatRatioInfo evaluation;
        // The ratio is judged before the photo is refitted; RefitPrintItem then uses that result
        // to decide on a new format.
        if (factory != nullptr)
            factory->CheckPrintFormatRatio(*item, evaluation);
        if (TPictureDef* frame = item->GetFirstPictureDef(); frame != nullptr && frame->Photo)
            frame->Photo->RefitPhoto();
        RefitPrintItem(*item, evaluation);
        // The row is told last, once the item has its final format and layout to show.
        PostWOCMessage(row, kPrintRowRefreshMessage, 0, -1);
    }
}

void TPrintsBase::RefreshPrintsOfImage(const QString& fileName)
{
    // A path that is missing or a folder leaves the rows as they are.
    if (!QFileInfo(fileName).isFile())
        return;
    Refit(true, fileName);
}

void TPrintsBase::RefitAllPrints()
{
    // The empty name is not compared, because the first argument switches the file test off.
    Refit(false, QString());
}

} // namespace woc
