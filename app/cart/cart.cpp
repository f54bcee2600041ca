/*
 * Keeps the cart's list of items and moves it to and from an XML cart file with its picture
 * folder. An entry points to its item and also owns it, unless it is a fixed managed item. Save
 * wraps WriteFile and undoes its traces after a failure. Load hands each item node to the reader
 * for its kind; the readers note problems in one shared tally, and the print, product and book
 * readers add through AddItem. FinishLoad then turns the tally into messages and checks the photo
 * books. PictureFolderName must be set before picture paths are resolved.
 */
#include "app/cart/cart.h"

#include "app/cart/cart_item_data.h"
#include "app/cart/document_files.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/cart/print_cart_item.h"
#include "app/cart/product_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_settings.h"
#include "app/core/current_settings.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/log/program_folders.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/ui/file_usage_db.h"
#include "foundation/xml/app_info.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_transfer.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <utility>
#include <vector>

namespace woc {

namespace {

constexpr char kSaveTag[] = "Base_Cart.TCart.Save";

int ShowDialog(const QString& text, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons, uint8_t layout = mlLeft)
{
    // Without an application object no dialog appears and the answer is 0, so callers must cope
    // with a result that is none of their buttons.
    TWOCApp* app = GetWOCApp();
    return app ? app->ShowMessageDialogW(text, layout, kind, std::move(buttons), 0, 0) : 0;
}

// The part of the id before its first ".".
QByteArray GroupPart(const QByteArray& id)
{
    // "A.B.C" gives "A"; an id without a dot is its own group.
    const int dot = id.indexOf('.');
    return dot < 0 ? id : id.left(dot);
}

// The full id of the product or of its ancestor at level 1.
QByteArray LevelOneId(const TProductItem* product)
{
    const TProductItem* node = product;
    // Climbs until level 1 or a node without parent. A product at level 3 gives the id of its
    // grandparent, one at level 1 or above gives its own, and a null product gives an empty id.
    while (node && node->Level > 1 && node->Parent)
        node = node->Parent;
    return node ? node->GetFullId() : QByteArray();
}

QString LevelOneDisplayName(const TProductItem* product)
{
    // The same climb as in LevelOneId, for the name shown to the customer instead of the id.
    const TProductItem* node = product;
    while (node && node->Level > 1 && node->Parent)
        node = node->Parent;
    return node ? node->DisplayName : QString();
}

// The product id and quantity of a node: on the first `line` of a `lines` child (the older
// form) when the node's second child is `lines`, else on the node.
TXMLNode ValuesNode(const TXMLNode& node)
{
    const TXMLNode lines = node.FindChild("lines");
    // A `lines` child that holds no `line` counts as absent, and the values are then read from the
    // node itself.
    if (!lines.IsNull()) {
        const TXMLNode line = lines.FindChild("line");
        if (!line.IsNull())
            return line;
    }
    return node;
}

// The name under which a dropped item node is listed: its stored display name, the older
// `display_name`, or else its product id.
QString NodeDisplayName(const TXMLNode& node)
{
    // The order matters: the first attribute with text wins, and one that holds only spaces is
    // passed over like a missing one.
    for (const char* name : {"display_name_after_product_deletion", "display_name", "productid", "id"}) {
        const QString text = node.GetAttribute(name).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

int32_t ReadQuantity(const TXMLNode& node)
{
    // A missing or unreadable quantity counts as 0.
    int32_t value = 0;
    return TryStrToInt32(node.GetAttribute("quantity"), value) ? value : 0;
}

// Every file below the folder, for the cleanup of a failed save.
QSet<QString> FilesBelow(const QString& folder)
{
    QSet<QString> files;
    QDir dir(folder);
    if (!dir.exists())
        return files;
    // Hidden and system files are included, symbolic links are not. The entries are absolute
    // paths, so a list taken before a save can be compared directly with one taken after it.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries)
        files.insert(entry.absoluteFilePath());
    return files;
}

// Every photo of the items' documents with the file it shows now.
std::vector<std::pair<TPhotoDef*, QString>> DocumentPhotos(const std::vector<TCartItemData*>& items)
{
    std::vector<std::pair<TPhotoDef*, QString>> photos;
    // The path is copied next to the pointer, because the writers change File on the photo itself.
    // The pointers are bare: the list is usable only while the documents keep the same photo
    // objects.
    const auto add = [&photos](TAreaDef* area) {
        if (area && area->Photo)
            photos.emplace_back(area->Photo.get(), area->Photo->File);
    };
    for (TCartItemData* item : items) {
        if (!item->Document)
            continue;
        // Goes through the page, its print areas, and the picture frames and labels of each area,
        // since each of these can carry a photo of its own.
        for (int p = 0; p < item->Document->Pages.Count(); ++p) {
            TPageDef* page = item->Document->Pages.GetItem(p);
            add(page);
            for (int a = 0; a < page->PrintDefs.Count(); ++a) {
                TPrintDef* area = page->PrintDefs.GetItem(a);
                add(area);
                for (int f = 0; f < area->PictureDefs.Count(); ++f)
                    add(area->PictureDefs.GetItem(f));
                for (int l = 0; l < area->LabelDefs.Count(); ++l)
                    add(area->LabelDefs.GetItem(l));
            }
        }
    }
    return photos;
}

// The picture of a print item's first picture frame is gone.
bool PictureMissing(TPrintCartItemData& item)
{
    const QString file = item.GetPictureFileName();
    // An item that names no file at all counts as missing too.
    return file.isEmpty() || !QFileInfo::exists(file);
}

bool DocumentNamesMissingFile(TMultiPageDef& document)
{
    // A null photo or an empty file name is no loss; only a name whose file does not exist is.
    const auto missing = [](const TPhotoDef* photo) {
        return photo && !photo->File.isEmpty() && !QFileInfo::exists(photo->File);
    };
    // Only the photos of pages and print areas are looked at. A lost picture in a frame does not
    // count here, because the rebuild that follows a true result would bring nothing back for it.
    for (int i = 0; i < document.Pages.Count(); ++i) {
        TPageDef* page = document.Pages.GetItem(i);
        if (missing(page->Photo.get()))
            return true;
        for (int j = 0; j < page->PrintDefs.Count(); ++j) {
            if (missing(page->PrintDefs.GetItem(j)->Photo.get()))
                return true;
        }
    }
    return false;
}

// The document takes the product's page template again; frames get back the photos they held.
void RebuildFromTemplate(TCartItemData& item, const TProductItem& product)
{
    if (!product.Pages || !item.Document)
        return;
    // The old state has to be copied first, because the Assign from the template overwrites the
    // very document the photos are read from.
    auto copy = std::make_unique<TMultiPageDef>();
    copy->Assign(item.Document.get(), 0);
    item.Document->Assign(product.Pages.get(), 0);
    // Old and new frames are paired by page, area and frame index, up to the smaller count at each
    // level. If an old area had three filled frames and the template's has two, the first two
    // photos return and the third is dropped.
    for (int p = 0; p < item.Document->Pages.Count() && p < copy->Pages.Count(); ++p) {
        TPageDef* page = item.Document->Pages.GetItem(p);
        const TPageDef* old = copy->Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count() && a < old->PrintDefs.Count(); ++a) {
            TPrintDef* area = page->PrintDefs.GetItem(a);
            const TPrintDef* oldArea = old->PrintDefs.GetItem(a);
            for (int f = 0; f < area->PictureDefs.Count() && f < oldArea->PictureDefs.Count(); ++f) {
                const TPhotoDef* photo = oldArea->PictureDefs.GetItem(f)->Photo.get();
                // A frame that was empty before keeps what the template gives it.
                if (photo && !photo->File.isEmpty())
                    area->PictureDefs.GetItem(f)->Photo->SetPhotoFile(photo->File, photo->OriginalFileName, false,
                                                                      QString(), paOutsideDefault, false);
            }
        }
    }
}

// The cart's side of the file-usage registry: the registry asks with its update message.
class TCartUsageOwner : public QObject {
public:
    // Holds only a reference to the cart, so it must not outlive it; the cart's destructor
    // releases this object first.
    explicit TCartUsageOwner(const TCart& cart) : m_cart(cart) {}

protected:
    bool event(QEvent* e) override
    {
        // The registry's update message is answered while it is being handled and reported as
        // consumed. Other events go on to QObject.
        if (AsWOCMessage(e, kFileUsageUpdateMessage)) {
            m_cart.ReportFileUsage();
            return true;
        }
        return QObject::event(e);
    }

private:
    const TCart& m_cart;
};

} // namespace

QString FormatRemovedItemsList(const QStringList& names)
{
    // The names are escaped because the text is HTML: a product name with an ampersand or an angle
    // bracket would otherwise be read as markup.
    QString text = LanguageTextOrKey("Some items had to be removed: ") + QStringLiteral("<ul>");
    for (const QString& name : names)
        text += QStringLiteral("<li>") + name.toHtmlEscaped() + QStringLiteral("</li>");
    return text + QStringLiteral("</ul>");
}

// ---- Construction and list ----

TCart::TCart(QObject* owner, uint8_t handlingMode, uint8_t compoundOrders, bool partialDelivery)
    : Owner(owner), HandlingMode(handlingMode), PartialDelivery(partialDelivery), CompoundOrders(compoundOrders),
      m_usageOwner(std::make_unique<TCartUsageOwner>(*this))
{
    // From here on the registry can ask this cart for its files. It gets the small helper object
    // and not the cart itself.
    GetFileUsageDB()->SetCart(m_usageOwner.get());
}

TCart::~TCart()
{
    // This comes before the items are freed, so that a usage request cannot walk a list that is
    // being taken apart.
    m_usageOwner.reset(); // the registry's guarded pointer forgets it
    m_items.clear();
}

void TCart::ReportFileUsage() const
{
    TFileUsageDB* registry = GetFileUsageDB();
    for (int i = 0; i < Count(); ++i) {
        const TCartItemData* item = m_items[size_t(i)].Item;
        TFileUsageEntry entry;
        entry.Group = item->OrderSequenceKey;
        // The id is the item's position in the cart at the time of the report, so it loses its
        // meaning when an item before it is removed.
        entry.Id = i;
        // Named as the customer chose it: the level-1 product, not a paper or other variant below.
        entry.Product = item->Product ? LevelOneDisplayName(item->Product) : item->DisplayName;
        entry.Count = item->Quantity;
        // An item without document has no photos to report, and its prepared entry is simply not
        // used.
        if (!item->Document)
            continue;
        // One photo file used in several frames is reported once for each use, with the same
        // entry.
        const auto report = [&](const TPhotoDef* photo) {
            if (photo && !photo->File.isEmpty())
                registry->AddUsage(photo->File, entry);
        };
        for (int p = 0; p < item->Document->Pages.Count(); ++p) {
            const TPageDef* page = item->Document->Pages.GetItem(p);
            report(page->Photo.get());
            for (int a = 0; a < page->PrintDefs.Count(); ++a) {
                const TPrintDef* area = page->PrintDefs.GetItem(a);
                report(area->Photo.get());
                for (int f = 0; f < area->PictureDefs.Count(); ++f)
                    report(area->PictureDefs.GetItem(f)->Photo.get());
            }
        }
    }
}

void TCart::Clear()
{
    // RemoveItem finds the pointer it is given here, so the list shrinks by one in each round and
    // the loop ends. Going from the back avoids moving the remaining entries. An already empty
    // cart does not get Changed set by this.
    while (!m_items.empty())
        RemoveItem(m_items.back().Item);
    ProtocolCount = 0;
    SaveInAlbum = false;
}

TCartItemData* TCart::GetItem(int index) const
{
    // An index outside the list gives null instead of an error, so a caller can pass on the -1 of
    // a failed search.
    return index >= 0 && index < Count() ? m_items[size_t(index)].Item : nullptr;
}

std::vector<TCartItemData*> TCart::Items() const
{
    // The list is a snapshot of bare pointers. Ownership stays with the cart, and a pointer is
    // stale once its item has been removed or replaced.
    std::vector<TCartItemData*> items;
    items.reserve(m_items.size());
    for (const TEntry& entry : m_items)
        items.push_back(entry.Item);
    return items;
}

int TCart::IndexOfEqualItem(const TCartItemData* item) const
{
    // Only product documents and photo book references can be equal by file name. Other kinds,
    // such as prints, match by identity alone, so the same picture may be in the cart more than
    // once.
    const auto documentKind = [](const TCartItemData* i) {
        return dynamic_cast<const TProductCartItemData*>(i) || dynamic_cast<const TPhotoBookRefCartItemData*>(i);
    };
    for (int i = 0; i < Count(); ++i) {
        const TCartItemData* entry = m_items[size_t(i)].Item;
        if (entry == item)
            return i;
        // Case is ignored: "Holiday.x" and "holiday.x" are the same document. An empty name equals
        // nothing, otherwise two documents not yet saved would be taken for one.
        if (!item->DocumentFileName.isEmpty() && documentKind(item) && documentKind(entry)
            && entry->DocumentFileName.compare(item->DocumentFileName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QByteArray TCart::GroupVariant(const QByteArray& groupId) const
{
    // The first pair for the group decides; an empty result means that no variant was chosen for
    // it.
    for (const auto& [group, variant] : GroupVariants) {
        if (group == groupId)
            return variant;
    }
    return {};
}

// Takes the item over only when it is really added. The caller's pointer is then null and the new
// index is returned. If an equal item is already in the cart, its index is returned and the caller
// still owns the item it passed. A null item gives -1.
int TCart::AddItem(std::unique_ptr<TCartItemData>& item, bool changed, const QString& documentFileName)
{
    if (!item)
        return -1;
    // The name is set before the search for an equal item, which compares by it.
    if (!documentFileName.isEmpty() && documentFileName != item->DocumentFileName)
        item->DocumentFileName = documentFileName;
    const int equal = IndexOfEqualItem(item.get());
    if (equal >= 0) {
        item->Validate();
        return equal;
    }
    // The caller's value replaces the mark, so false also clears an earlier one. A load passes
    // false here, and FinishLoad sets the mark at its end.
    Changed = changed;
    LastGroupId = item->OrderSequenceKey;
    const QByteArray variant = GroupVariant(item->OrderSequenceKey);
    // A variant chosen for the order group applies to newcomers too: the product is looked up
    // again from its top group with that variant. If nothing is found, the item keeps its own
    // product.
    if (!variant.isEmpty() && item->Product) {
        if (TProductItem* resolved = TProductItem::ResolveProduct(item->Product->GetTopGroup(), variant))
            item->Product = resolved;
    }
    // Runs after the product may have been exchanged, so that the item is validated with its final
    // product.
    item->Validate();
    TEntry entry;
    // The bare pointer has to be taken first, because the move on the next line empties the
    // caller's pointer.
    entry.Item = item.get();
    entry.Owned = std::move(item);
    m_items.push_back(std::move(entry));
    return Count() - 1;
}

// Lists a fixed managed item without owning it: Owned stays empty, and the item must live at least
// as long as its entry. Adding it again returns the existing index, and Changed is left alone.
int TCart::AddFixedItem(TFixedManagedCartItemData* item)
{
    for (int i = 0; i < Count(); ++i) {
        if (m_items[size_t(i)].Item == item)
            return i;
    }
    TEntry entry;
    entry.Item = item;
    m_items.push_back(std::move(entry));
    return Count() - 1;
}

void TCart::RemoveItem(TCartItemData* item)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        // The comparison is by address, never by content. The loop has to stop after the erase,
        // since that makes the iterator invalid.
        if (it->Item == item) {
            m_items.erase(it); // frees an owned item; fixed managed items stay with FixedItems
            break;
        }
    }
    // Set even if the item was not in the list.
    Changed = true;
}

void TCart::ReplaceItem(int index, std::unique_ptr<TCartItemData> item)
{
    if (index < 0 || index >= Count() || !item)
        return;
    TEntry& entry = m_items[size_t(index)];
    // The entry points to the new item before the assignment to Owned frees the old one, so it
    // does not refer to a freed object in between. Pointers to the old item held elsewhere are
    // invalid afterwards.
    entry.Item = item.get();
    entry.Owned = std::move(item);
}

TCartItemData* TCart::FindItemByFile(const QString& fileName, const QString& secondName, bool matchBoth) const
{
    for (const TEntry& entry : m_items) {
        const TCartItemData* item = entry.Item;
        if (item->DocumentFileName.compare(fileName, Qt::CaseInsensitive) != 0)
            continue;
        const bool secondEqual = item->OriginalFileName.compare(secondName, Qt::CaseInsensitive) == 0;
        // With matchBoth the original name must be equal as well; without it the original name
        // must differ, not merely be ignored. For a cart item with file A and original B, a search
        // for A and B succeeds only with matchBoth, a search for A and C only without it.
        if (matchBoth ? secondEqual : !secondEqual)
            return entry.Item;
    }
    return nullptr;
}

// Works like FindItemByFile with the same meaning of matchBoth, but passes over items that are not
// photo book references.
TPhotoBookRefCartItemData* TCart::FindPhotoBookRefByFile(const QString& fileName, const QString& secondName,
                                                         bool matchBoth) const
{
    for (const TEntry& entry : m_items) {
        auto* item = dynamic_cast<TPhotoBookRefCartItemData*>(entry.Item);
        if (!item || item->DocumentFileName.compare(fileName, Qt::CaseInsensitive) != 0)
            continue;
        const bool secondEqual = item->OriginalFileName.compare(secondName, Qt::CaseInsensitive) == 0;
        if (matchBoth ? secondEqual : !secondEqual)
            return item;
    }
    return nullptr;
}

TCartItemData* TCart::FindItemByDocument(const QString& fileName) const
{
    for (const TEntry& entry : m_items) {
        // This comparison respects case, unlike the searches by file above.
        if (entry.Item->DocumentFileName == fileName)
            return entry.Item;
    }
    return nullptr;
}

void TCart::MarkAllForRemoval()
{
    for (const TEntry& entry : m_items)
        entry.Item->MarkForRemoval();
}

void TCart::ClearRemovalMarks()
{
    for (const TEntry& entry : m_items)
        entry.Item->ClearRemovalMark();
}

void TCart::RemoveMarkedItems()
{
    // Goes backwards because a removal shifts the later entries down. If index 1 of 3 is removed,
    // the former index 2 becomes 1 and has already been looked at; going forwards, it would be
    // skipped.
    for (int i = Count() - 1; i >= 0; --i) {
        if (m_items[size_t(i)].Item->IsMarkedForRemoval())
            RemoveItem(m_items[size_t(i)].Item);
    }
}

// Gives null when the cart is empty or when each item carries the mark.
TCartItemData* TCart::GetFirstUnmarkedItem() const
{
    for (const TEntry& entry : m_items) {
        if (!entry.Item->IsMarkedForRemoval())
            return entry.Item;
    }
    return nullptr;
}

void TCart::RemoveGroupItems(const QByteArray& groupId)
{
    for (int i = Count() - 1; i >= 0; --i) {
        // The key has to match exactly. The loop runs backwards for the same reason as in
        // RemoveMarkedItems.
        if (m_items[size_t(i)].Item->OrderSequenceKey == groupId)
            RemoveItem(m_items[size_t(i)].Item);
    }
}

bool TCart::AllItemsOfOneProduct() const
{
    // Each item is compared with the first by full product id. A cart with no item or one item
    // counts as true, and items without product are equal to each other through their empty ids.
    for (int i = 1; i < Count(); ++i) {
        const TProductItem* a = m_items[0].Item->Product;
        const TProductItem* b = m_items[size_t(i)].Item->Product;
        if ((a ? a->GetFullId() : QByteArray()) != (b ? b->GetFullId() : QByteArray()))
            return false;
    }
    return true;
}

// ---- Files ----

QString TCart::GetDefaultCartFolder()
{
    // Nothing is put between the personal folder and the program's name, so the folder path is
    // expected to end with a separator.
    return GetSpecialFolderPath(kCSIDL_PERSONAL) + ExtractFileBaseName(GetExeFileName()) + QLatin1Char('/');
}

QString TCart::GetDefaultCartFileName()
{
    // The caption is translated text, so it goes through CleanFileName before it becomes part of a
    // path.
    return GetDefaultCartFolder() + CleanFileName(LanguageTextOrKey("Shopping cart")) + QStringLiteral(".psc");
}

// The file a load reads: the given one, unless a cart of the single fixed file has no file yet.
void TCart::ResolveFileName(const QString& given)
{
    // An empty given name leaves the current FileName in place, which makes a load without a name
    // read the same file again.
    if (HandlingMode == 0 && FileName.isEmpty())
        FileName = GetDefaultCartFileName();
    else if (!given.isEmpty())
        FileName = given;
}

QString TCart::GetPictureFolder(bool fixedForm) const
{
    return GetDocumentFilesFolder(FileName, fixedForm, PictureFolderName);
}

// Returns the size total that WriteFile adds up, or -1 after a failure. The state of the folder,
// the photos and the folder name is recorded first, because WriteFile changes these three as it
// goes and a failure can come at any step.
int64_t TCart::Save(bool silent, uint8_t flags, int32_t lowestSequence)
{
    // A cancel of an earlier load or save must not end this one.
    Aborted = false;
    if (HandlingMode == 0 && FileName.isEmpty()) {
        FileName = GetDefaultCartFileName();
        // mkdir makes a single level, so the parent folder has to exist already.
        if (!QFileInfo(GetDefaultCartFolder()).isDir())
            QDir().mkdir(GetDefaultCartFolder());
    }
    // Worked out with the same arguments as in WriteFile, so that the cleanup looks at the folder
    // the writers used.
    const QString folder = GetDocumentFilesFolder(FileName, flags & csfFixedFolder);
    const bool folderExisted = QFileInfo(folder).isDir();
    const QSet<QString> filesBefore = FilesBelow(folder);
    const QString previousFolderName = PictureFolderName;
    // The writers point the photos at the copies they make in the picture folder.
    const std::vector<std::pair<TPhotoDef*, QString>> photos =
        (flags & csfWrite) ? DocumentPhotos(Items()) : std::vector<std::pair<TPhotoDef*, QString>>();
    try {
        return WriteFile(silent, flags, lowestSequence);
    } catch (const std::exception& e) {
        LogMessage(QByteArray("cart save failed: ") + e.what());
        // Only what this save made goes: the previous cart file and its pictures stay as they were.
        if (flags & csfWrite) {
            // A folder that this save created goes as a whole. In one that was there before, only
            // new files go: with a and b listed before and a, b and c now, just c is removed.
            if (!folderExisted) {
                DeleteFolderTree(folder, true, true);
            } else {
                for (const QString& file : FilesBelow(folder)) {
                    if (!filesBefore.contains(file))
                        QFile::remove(file);
                }
            }
            // A photo whose new copy went with the cleanup shows its own file again.
            for (const auto& [photo, file] : photos) {
                // Both conditions are needed: a photo whose path did not change needs nothing, and
                // one whose new file still exists can go on showing it.
                if (photo->File != file && !QFileInfo::exists(photo->File))
                    photo->File = file;
            }
        }
        // WriteFile may have set the new name before it failed, and later picture paths are built
        // from it.
        PictureFolderName = previousFolderName;
        if (!silent) {
            if (TWOCApp* app = GetWOCApp())
                app->ShowMessageDialog(LanguageTextOrKey("Failure saving the file %s.").replace(QLatin1String("%s"), FileName)
                                           .toUtf8(),
                                       mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
        }
        return -1;
    }
}

int64_t TCart::WriteFile(bool silent, uint8_t flags, int32_t lowestSequence)
{
    // Small carts of up to five items are saved without a progress display.
    const bool progress = !silent && Count() > 5;
    if (progress)
        PostAppProgress(9, LanguageTextOrKey("The photo files have been saved to the shopping cart. ").toUtf8(), {}, 0);
    // The destructor closes the progress display on each way out, be it the normal end, the early
    // return after an abort or an exception.
    struct TProgressCloser {
        bool Active;
        ~TProgressCloser()
        {
            if (Active)
                PostAppProgress(1, {}, {}, -1);
        }
    } closer{progress};

    // The items' picture copies are synced together, before the cart file that names them.
    TPictureTransferScope transfer;
    TXMLDocument document;
    TXMLNode root = document.AddChild("cart");
    WriteAppInfoNode(root, false);

    const QString folder = GetDocumentFilesFolder(FileName, flags & csfFixedFolder);
    // Only a writing run needs the folder. A run that just counts creates nothing on the disk.
    if ((flags & csfWrite) && !QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        throw EWOCException::CreateCode(kErrorGeneral, kSaveTag, {}, folder);
    // Only the last part of the path is stored, so the cart file holds no absolute path to its
    // pictures.
    PictureFolderName = QFileInfo(folder).fileName();
    if (!PictureFolderName.isEmpty())
        root.SetAttribute("picture_foldername", PictureFolderName);

    int64_t total = 0;
    for (int i = 0; i < Count(); ++i) {
        // Leaves before the cart file is written, so an abort does not replace the previous cart
        // file. The total covers the items handled so far.
        if (Aborted)
            return total;
        TCartItemData* item = GetItem(i);
        // A negative lowest sequence filters nothing.
        if ((flags & csfSequence) && lowestSequence >= 0 && item->OrderSequence < lowestSequence)
            continue;
        if (progress)
            PostAppProgress(0, {}, {}, float(i) / float(Count()));
        TXMLNode node = root.AddChild("item");
        node.SetAttribute("saveinalbum", item->SaveInAlbum ? QStringLiteral("-1") : QStringLiteral("0"));
        if (auto* print = dynamic_cast<TPrintCartItemData*>(item))
            node.SetAttribute("cartdispname", QString::fromUtf8(print->CartDisplayName));
        // A load uses `id` to find the item's group and `productid`, written further down, to find
        // the exact product.
        node.SetAttribute("id", QString::fromUtf8(LevelOneId(item->Product)));
        // The item's kind decides its writer. A photo book reference writes only its node, without
        // folder or flags, and adds nothing to the total.
        if (auto* print = dynamic_cast<TPrintCartItemData*>(item))
            print->SaveTo(node, folder, flags, 0, total);
        else if (auto* product = dynamic_cast<TProductCartItemData*>(item))
            product->SaveTo(node, folder, flags, 0, total);
        else if (auto* book = dynamic_cast<TPhotoBookRefCartItemData*>(item))
            book->SaveTo(node);
        else if (auto* managed = dynamic_cast<TManagedCartItemData*>(item))
            managed->SaveTo(node, folder, flags, 0, total);
        node.SetAttribute("productid", QString::fromUtf8(item->Product ? item->Product->GetFullId() : QByteArray()));
        node.SetAttribute("quantity", QString::number(item->Quantity));
    }
    TXMLNode misc = root.AddChild("misc");
    // The presence of the node is what switches the index print on when loading, so it is written
    // even when its text is empty.
    if (IndexPrint)
        misc.AddChild("indexprint").SetText(QString::fromUtf8(IndexPrintText));

    if (flags & csfWrite) {
        // The pictures have to be on the disk before a cart file names them. A failed flush throws
        // here, which leaves the previous cart file untouched.
        if (!transfer.Flush())
            throw EWOCException::CreateCode(kErrorGeneral, kSaveTag, "pictures not on the disk", folder);
        try {
            SaveXMLDocument(document, FileName, !IsEncryptingDisabled(), true, false);
        } catch (const std::exception& e) {
            // The exception is wrapped with this save's tag and goes on to Save, which does the
            // cleanup.
            throw EWOCException::CreateFromException(e, kSaveTag);
        }
    }
    // The cart file itself counts too. Its size is taken from the XML text in memory, so it is
    // known without writing.
    if (flags & csfCount)
        total += RoundUpTo512KB(FormatXMLUtf8(document.Save(false)).size());
    return total;
}

// Empties the cart and forgets its file. With keepFiles the files stay on the disk and only the
// link to them is dropped.
void TCart::DeleteCartFiles(bool keepFiles)
{
    Clear();
    if (!keepFiles && !FileName.isEmpty()) {
        const QString folder = GetDocumentFilesFolder(FileName, false, PictureFolderName);
        // Only a folder beside the cart file, never the cart file's own folder or one above.
        const QString parent = QFileInfo(FileName).absolutePath();
        // For a cart file in /data, a folder /data/pics passes the test, while /data itself fails
        // because its parent is another folder.
        if (QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() == parent
            && QFileInfo(folder).absoluteFilePath() != parent) {
            DeleteFolderTree(folder, true, false);
            // rmdir removes only an empty folder, so one in which something was left stays.
            QDir().rmdir(folder);
        }
        QFile::remove(FileName);
    }
    // Clear does not mark a cart that was already empty, so the mark is set here in each case.
    Changed = true;
    FileName.clear();
}

// ---- Loading ----

struct TCart::TLoadTally {
    // Print items left out because their picture file is gone. They are counted for one common
    // message and not listed by name.
    int MissingReprints = 0;
    // Product items that were loaded but still have an incomplete picture.
    int Incomplete = 0;
    // Set by Cancel in the locked picture dialog; the load then stops before the next node.
    bool Cancelled = false;
    // True once the progress display is open, so that FinishLoad knows it has to close it.
    bool Progress = false;
    // Names of the items for the list that FinishLoad shows.
    QStringList Removed;
};

// Adds the file's items to those already in the cart; nothing here clears it first. False comes
// with a text in message for the customer. Removed items are shown in a dialog of their own and do
// not make the result false.
bool TCart::Load(const QString& fileName, const TProductItemList& catalogue, bool silent, QString& message)
{
    ResolveFileName(fileName);
    message.clear();
    Aborted = false;
    TLoadTally tally;

    std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(FileName);
    const TXMLNode cart = document ? document->DocumentNode().FindChild("cart") : TXMLNode();
    try {
        if (!cart.IsNull()) {
            // Has to be read before GetPictureFolder is called, which builds the path from it.
            PictureFolderName = cart.GetAttribute("picture_foldername");
            const QString pictureFolder = GetPictureFolder(false);
            const int children = cart.ChildCount();
            if (!silent && children > 5) {
                tally.Progress = true;
                PostAppProgress(9, LanguageTextOrKey("Loading the shopping cart...").toUtf8(),
                                [this](QObject*) { RequestAbort(); }, 0);
            }
            for (int index = 0; index < children && !Aborted && !tally.Cancelled; ++index) {
                const TXMLNode node = cart.Child(index);
                if (node.NodeName() == "misc") {
                    LoadMisc(node);
                    continue;
                }
                // Text nodes and elements without `id` are no items and are passed over.
                if (!node.IsElement() || !node.HasAttribute("id"))
                    continue;
                if (tally.Progress && children > 6)
                    PostAppProgress(0, {}, {}, float(index + 1) / float(children));
                const QByteArray id = node.GetAttribute("id").toUtf8();
                TProductItem* group = nullptr;
                // Only the group is looked up here. Whether the exact product still exists is
                // decided by the reader for the item's kind.
                if (!catalogue.FindByFullId(GroupPart(id), group) || !group) {
                    // A group the catalogue no longer has: the item is listed, the rest still loads.
                    tally.Removed << NodeDisplayName(node);
                    continue;
                }
                // Tested before the group's kind, because a managed item is recognised by its
                // class name and not by its group's EditKind.
                if (!node.GetAttribute("cart_item_class").isEmpty()) {
                    LoadManagedItem(node, group, catalogue, pictureFolder, tally);
                    continue;
                }
                switch (group->EditKind) {
                case ekPrints:
                    LoadPrintItem(node, catalogue, pictureFolder, tally);
                    break;
                case ekProducts:
                    LoadProductItem(node, catalogue, tally);
                    break;
                case ekBooks:
                    LoadPhotoBookRef(node, id, catalogue, tally);
                    break;
                default:
                    break;
                }
            }
        }
    } catch (...) {
        // The progress display is closed and the tally is reported even when a reader throws; the
        // caller still gets the exception.
        FinishLoad(tally, message);
        throw;
    }
    return FinishLoad(tally, message);
}

bool TCart::FinishLoad(TLoadTally& tally, QString& message)
{
    bool result = true;
    // Overrides the false that the readers passed to AddItem.
    Changed = true;
    // The customer's hint about incomplete items can be switched off by the setting. The missing
    // reprints below are reported regardless of it.
    if (AppIntSetting("notify_incomplete_item_load", 1) == 1 && tally.Incomplete > 0) {
        result = false;
        message = LanguageTextOrKey("There is an incomplete order found in your shopping cart. Please review the products "
                                    "you have chosen.");
    }
    if (tally.MissingReprints > 0) {
        result = false;
        // Both problems can occur in one load; the second text is then set off from the first by
        // line breaks.
        if (!message.isEmpty())
            message += QStringLiteral("<br/><br/>");
        message += LanguageTextOrKey("While loading the shopping cart, the pictures for reprint were not found. The "
                                     "associated entries were deleted.");
    }
    if (!tally.Removed.isEmpty())
        ShowDialog(FormatRemovedItemsList(tally.Removed), mkInformation, {TAppMsgDlgBtn::bOK});
    if (tally.Progress)
        PostAppProgress(1, {}, {}, -1);
    // Both checks go over the whole cart, so books that were there before the load are checked
    // again as well.
    CheckPhotoBookRefs();
    CheckPhotoBookRefPageCounts();
    return result;
}

void TCart::LoadMisc(const TXMLNode& node)
{
    const TXMLNode indexPrint = node.FindChild("indexprint");
    // Without the node the index print is switched off and its text emptied, so no value from an
    // earlier cart remains.
    IndexPrint = !indexPrint.IsNull();
    IndexPrintText = IndexPrint ? indexPrint.Text().toUtf8() : QByteArray();
}

// Looks at the last error after an item was read. True means that the caller should read the item
// again; drop set to true means that it should leave the item out. Without an image error both are
// false and the item is kept. The caller has to clear the last error before reading, or an older
// one would be taken for this item's.
bool TCart::AskLockedPictureRetry(bool& drop, TLoadTally& tally)
{
    drop = false;
    const TWOCError last = GetLastWOCError();
    if (last.Code != kErrorLoadImage)
        return false;
    ClearLastWOCError();
    const int answer = ShowDialog(LanguageTextOrKey("A picture in the cart is locked. Please remove the lock and "
                                                    "try again."),
                                  mkError, {TAppMsgDlgBtn::bRetry, TAppMsgDlgBtn::bIgnore, TAppMsgDlgBtn::bCancel});
    if (answer == kMrRetry)
        return true;
    // Each answer other than Retry drops the item, and so does the 0 that comes when no dialog
    // could be shown. Cancel ends the rest of the load in addition.
    drop = true;
    if (answer == kMrCancel)
        tally.Cancelled = true;
    return false;
}

void TCart::LoadManagedItem(const TXMLNode& node, TProductItem* group, const TProductItemList& catalogue,
                            const QString& pictureFolder, TLoadTally& tally)
{
    const QByteArray className = node.GetAttribute("cart_item_class").toUtf8();
    const TManagedCartItemFactory factory = FindManagedCartItemClass(className);
    // The probe only serves to learn the kind and class name. The stored data goes into the cart's
    // own item from FixedItems, and the probe is discarded.
    std::unique_ptr<TManagedCartItemData> probe = factory ? factory() : nullptr;
    // An unknown class gives a null probe, for which the cast is null too. Both cases throw in
    // debug mode and are skipped otherwise.
    if (!dynamic_cast<TFixedManagedCartItemData*>(probe.get())) {
        if (IsDebugMode())
            throw EWOCException::CreateCode(kErrorGeneral, probe ? "AIWC1" : "AIWC2", className);
        return;
    }
    TFixedManagedCartItemData* fixed = FindFixedItemForGroup(FixedItems, probe->GetClassName(), group);
    if (fixed)
        fixed->LoadFrom(node, pictureFolder, 0, 10000);
    // Stays null when the id is not found, which is what the steps below test.
    TProductItem* product = nullptr;
    const QByteArray productId = node.GetAttribute("productid").toUtf8();
    catalogue.FindByFullId(productId, product);
    // The best name available: the catalogue's, else the fixed item's own, else the bare product
    // id.
    const QString name = product                                  ? product->DisplayName
                         : fixed && !fixed->DisplayName.isEmpty() ? fixed->DisplayName
                                                                  : QString::fromUtf8(productId);
    // Without a fixed item for the group the customer is told at once. With one whose product is
    // gone, the name goes into the common list.
    if (!fixed)
        ShowDialog(LanguageTextOrKey("The product %s that is contained in the saved cart is currently not "
                                     "supported by the service and was deleted.")
                       .replace(QLatin1String("%s"), name.toHtmlEscaped()),
                   mkError, {TAppMsgDlgBtn::bOK});
    else if (!product)
        tally.Removed << fixed->DisplayName;
}

// Reads one print item and adds it only after each check has passed: node readable, picture
// present, product in the catalogue. Each return before that frees the item.
void TCart::LoadPrintItem(const TXMLNode& node, const TProductItemList& catalogue, const QString& pictureFolder,
                          TLoadTally& tally)
{
    auto item = std::make_unique<TPrintCartItemData>();
    // Asked at the time of use, since a read that got far enough may have given the item a better
    // name than the node has.
    const auto listedName = [&item, &node] {
        return item->DisplayName.trimmed().isEmpty() ? NodeDisplayName(node) : item->DisplayName;
    };
    bool drop = false;
    bool read = false;
    try {
        bool again;
        do {
            ClearLastWOCError();
            read = item->LoadFrom(node, pictureFolder, 10000, 0);
            // Only a successful read is checked for a locked picture. A failed one ends the loop
            // and is listed below.
            again = read && AskLockedPictureRetry(drop, tally);
        } while (again);
    } catch (const std::exception& e) {
        LogMessage(QByteArray("cart item not read: ") + e.what());
        read = false;
    }
    if (!read) {
        tally.Removed << listedName();
        return;
    }
    // The customer has just decided this in the dialog, so the item is not listed again as
    // removed.
    if (drop)
        return;
    item->CartDisplayName = node.GetAttribute("cartdispname").toUtf8();
    if (PictureMissing(*item)) {
        ++tally.MissingReprints;
        return;
    }
    const TXMLNode values = ValuesNode(node);
    TProductItem* product = nullptr;
    // A top group is not something that can be ordered, so an id that names only the group counts
    // as not found.
    if (!catalogue.FindByFullId(values.GetAttribute("productid").toUtf8(), product) || !product
        || product->IsTopGroup()) {
        // A format the catalogue no longer has: listed, never kept without product.
        tally.Removed << (item->DisplayName.trimmed().isEmpty() ? NodeDisplayName(values) : listedName());
        return;
    }
    item->Quantity = ReadQuantity(values);
    item->SetProduct(product);
    if (node.HasAttribute("printfitting")) {
        // A stored fitting takes precedence over the application's setting. A text other than the
        // three named ones gives pfoBackend.
        const QString fitting = node.GetAttribute("printfitting");
        item->FittingMode = fitting == QLatin1String("pfoCut")          ? pfoCut
                            : fitting == QLatin1String("pfoAddBorders") ? pfoAddBorders
                            : fitting == QLatin1String("pfoCutPaper")   ? pfoCutPaper
                                                                        : pfoBackend;
    } else {
        // The application's print fitting default.
        const TWOCApp* app = GetWOCApp();
        const TPrintFitting fitting = app ? ReadPrintOrderSettings(app->Settings).printsformatadjusting
                                          : TPrintFitting::DefaultCut;
        // Without an application object the default is to cut, and so is the result for each
        // setting other than off and add borders.
        item->FittingMode = fitting == TPrintFitting::Off                 ? pfoBackend
                            : fitting == TPrintFitting::DefaultAddBorders ? pfoAddBorders
                                                                          : pfoCut;
    }
    // AddItem takes a reference to a pointer of the base type, so the item has to be moved into
    // such a variable first.
    std::unique_ptr<TCartItemData> owned = std::move(item);
    AddItem(owned, false);
}

void TCart::LoadProductItem(const TXMLNode& node, const TProductItemList& catalogue, TLoadTally& tally)
{
    const TXMLNode values = ValuesNode(node);
    const QByteArray productId = values.GetAttribute("productid").toUtf8();
    TProductItem* product = nullptr;
    bool substitute = false;
    // The exact id is tried first. The substitute mark is set only when the fallback search
    // supplied the product, and it leads to the layout step at the end.
    if (!catalogue.FindByFullId(productId, product) || !product)
        substitute = catalogue.FindByFullIdWithFallback(productId, product) && product;
    if (!product || product->IsTopGroup()) {
        tally.Removed << NodeDisplayName(node);
        return;
    }
    std::unique_ptr<TProductCartItemData> item = CreateProductCartItem(product);
    bool drop = false;
    try {
        // An item that names its own document file has its pictures looked up from that file;
        // otherwise they belong to the cart file.
        const QString base = node.HasAttribute("filename") ? node.GetAttribute("filename") : FileName;
        const QString folderForItem = GetDocumentFilesFolder(base, false, PictureFolderName);
        bool read = false;
        bool again;
        do {
            ClearLastWOCError();
            read = item->LoadFrom(node, folderForItem, 10000, 0);
            again = read && AskLockedPictureRetry(drop, tally);
        } while (again);
        if (!read || drop)
            return;
        // For a calendar product that is no calendar document, areas and frames are fixed in place
        // after loading, whatever the node said.
        if (product->IsCalendar() && !product->IsCalendarDocument() && item->Document) {
            for (int p = 0; p < item->Document->Pages.Count(); ++p) {
                TPageDef* page = item->Document->Pages.GetItem(p);
                for (int a = 0; a < page->PrintDefs.Count(); ++a) {
                    TPrintDef* area = page->PrintDefs.GetItem(a);
                    area->Fixed = true;
                    for (int f = 0; f < area->PictureDefs.Count(); ++f)
                        area->PictureDefs.GetItem(f)->FixedPos = true;
                }
            }
        }
        // The rebuild comes before the product's page settings, because it replaces the document's
        // pages and would overwrite settings made earlier.
        if (item->Document && DocumentNamesMissingFile(*item->Document))
            RebuildFromTemplate(*item, *product);
        ApplyProductPageSettings(*item, *product);
        item->Quantity = ReadQuantity(values);
        if (item->HasIncompletePicture())
            ++tally.Incomplete;
        // Taken before the move, for the layout step. It stays valid either way: the item is now
        // in the cart or, if an equal one was there, still held by owned until the end of this
        // block.
        TProductCartItemData* raw = item.get();
        std::unique_ptr<TCartItemData> owned = std::move(item);
        AddItem(owned, false);
        // If the old layout cannot be carried over to the substitute product, the item is taken
        // out again and listed.
        if (substitute && !ApplySubstituteProductLayout(*raw, *product)) {
            tally.Removed << raw->DisplayName;
            RemoveItem(raw);
        }
    } catch (const std::exception& e) {
        // One unreadable item does not end the load; the next node follows.
        LogMessage(QByteArray("cart item not read: ") + e.what());
    }
}

void TCart::LoadPhotoBookRef(const TXMLNode& node, const QByteArray& id, const TProductItemList& catalogue,
                             TLoadTally& tally)
{
    std::unique_ptr<TPhotoBookRefCartItemData> item;
    try {
        item = CreatePhotoBookRefItemFromNode(node, id, catalogue);
    } catch (const EWOCException& e) {
        // Other errors are passed on and end the load through the catch in Load.
        if (e.Error().Code != kErrorProductNotInCatalogue)
            throw;
        // A book whose product is gone: listed, the rest still loads.
        tally.Removed << NodeDisplayName(node);
        return;
    }
    std::unique_ptr<TCartItemData> owned = std::move(item);
    AddItem(owned, false);
}

// ---- Photo book references ----

std::unique_ptr<TPhotoBookRefCartItemData> TCart::CreatePhotoBookRefItem(const QString& fileName,
                                                                         const QByteArray& defaultProductId,
                                                                         const TProductItemList& catalogue)
{
    QByteArray productId;
    int32_t pages = 0;
    // Product id and page count come from the book file. The default id steps in only when the
    // file gives none.
    GetPhotobookProductID(fileName, productId, pages);
    if (productId.isEmpty())
        productId = defaultProductId;
    TProductItem* product = nullptr;
    if (!catalogue.FindByFullId(productId, product) || !product)
        throw EWOCException::CreateCode(kErrorProductNotInCatalogue, "CreatePhotoBookRefItem", productId);
    auto item = std::make_unique<TPhotoBookRefCartItemData>();
    item->SetProduct(product);
    item->DocumentFileName = fileName;
    item->OriginalFileName = fileName;
    item->Quantity = 1;
    item->BookPageCount = pages;
    // Replaces the product set above with the one FindBookProductForPageCount picks for the book's
    // page count.
    item->SetProduct(FindBookProductForPageCount(*product, pages));
    return item;
}

// Builds the reference from a cart node instead of a bare file name. It throws when the product is
// not in the catalogue, so the result is not null.
std::unique_ptr<TPhotoBookRefCartItemData> TCart::CreatePhotoBookRefItemFromNode(const TXMLNode& node,
                                                                                 const QByteArray& defaultProductId,
                                                                                 const TProductItemList& catalogue)
{
    QByteArray productId;
    int32_t pages = 0;
    GetPhotobookProductID(node.GetAttribute("filename"), productId, pages);
    if (productId.trimmed().isEmpty())
        productId = defaultProductId;
    TProductItem* product = nullptr;
    if (!catalogue.FindByFullId(productId, product) || !product)
        throw EWOCException::CreateCode(kErrorProductNotInCatalogue, "CreatePhotoBookRefItem", productId);
    auto item = std::make_unique<TPhotoBookRefCartItemData>();
    item->SetProduct(product);
    item->LoadFrom(node);
    const TXMLNode first = node.FirstChild();
    // In the form with a nested line the quantity is on the first child's own first child. If it
    // is absent or unreadable, the item keeps the quantity it had after LoadFrom.
    if (!first.IsNull() && first.HasChildNodes()) {
        int32_t quantity = 0;
        if (TryStrToInt32(first.FirstChild().GetAttribute("quantity"), quantity))
            item->Quantity = quantity;
    }
    return item;
}

void TCart::CheckPhotoBookRefs()
{
    QStringList names;
    for (const TEntry& entry : m_items) {
        auto* book = dynamic_cast<TPhotoBookRefCartItemData*>(entry.Item);
        if (!book)
            continue;
        // Each book is checked on its own: an exception is logged and the next book still gets its
        // turn. The failed one is not named in the message.
        try {
            if (!book->CheckDefinition())
                names << (book->Product ? LevelOneDisplayName(book->Product) : book->DisplayName);
        } catch (const std::exception& e) {
            LogMessage(QByteArray("photo book check: ") + e.what());
        }
    }
    // One dialog covers all books found, and none appears when there is nothing to tell.
    if (names.isEmpty())
        return;
    QString text = QStringLiteral("<html><body>")
                   + LanguageTextOrKey("The software has detected some possible problems with one or more of your photobooks. "
                          "Please review the following photobooks in the product editor by pressing the edit button "
                          "in the basket: <br>");
    for (const QString& name : names)
        text += name.toHtmlEscaped() + QStringLiteral("<br>");
    text += QStringLiteral("</body></html>");
    ShowDialog(text, mkWarning, {TAppMsgDlgBtn::bOK}, mlHtml);
}

void TCart::CheckPhotoBookRefPageCounts()
{
    QStringList names;
    for (const TEntry& entry : m_items) {
        auto* book = dynamic_cast<TPhotoBookRefCartItemData*>(entry.Item);
        if (!book)
            continue;
        try {
            // The single problem texts are collected only because the call needs a list; the
            // message names just the books.
            QStringList problems;
            if (!book->ListDefinitionProblems(false, problems))
                names << (book->Product ? LevelOneDisplayName(book->Product) : book->DisplayName);
        } catch (const std::exception& e) {
            LogMessage(QByteArray("photo book page count check: ") + e.what());
        }
    }
    if (names.isEmpty())
        return;
    QString text = QStringLiteral("<html><body>") + LanguageTextOrKey("The software has detected an invalid page count.")
                   + QStringLiteral("<ul>");
    for (const QString& name : names)
        text += QStringLiteral("<li>") + name.toHtmlEscaped();
    text += QStringLiteral("</ul>") + LanguageTextOrKey("Please review your book(s) before ordering.")
            + QStringLiteral("</body></html>");
    ShowDialog(text, mkWarning, {TAppMsgDlgBtn::bOK}, mlHtml);
}

} // namespace woc
