#include "ui/shell/main_form_host.h"

#include "app/cart/cart.h"
#include "app/cart/photo_book_ref_item.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/photobook_generation.h"
#include "app/catalogue/product_item.h"
#include "app/cart/document_files.h"
#include "app/core/action_table.h"
#include "app/core/app_services.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "app/order/cart_handling.h"
#include "app/order/order_workflow.h"
#include "editor/photobook/base_products.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/wizard/wizard_base.h"
#include "foundation/xml/xml_dom.h"
#include "ui/shell/page_registry.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace woc {

bool TMainFormHost::CheckProductAllowed(const QByteArray& key)
{
    return m_app.CanAddProductNamed(key);
}

bool TMainFormHost::IsProductAllowed(const QByteArray& key)
{
    return m_app.CanAddProductById(key);
}

TShellProductType TMainFormHost::ProductType(const QByteArray& key)
{
    TAppProductInfo product;
    if (m_app.Services == nullptr || !m_app.Services->FindProduct(key, product))
        return ptUnknown;
    return product.EditKind == 1 ? ptPrints : ptProduct;
}

void TMainFormHost::SetCurrentProduct(const QByteArray& key)
{
    // The prints page shows the group the key lies in; an unknown key keeps the one there was.
    TProductItem* product = nullptr;
    if (m_app.Products != nullptr && m_app.Products->FindByFullId(key, product) && product != nullptr)
        woc::SetCurrentProduct(RootOf(product));
}

void TMainFormHost::ClearActiveCartItem()
{
    // A cart item remembered for a product page must not reach the prints page's group.
    if (m_app.Cart)
        m_app.Cart->ClearItemToShow();
}

void TMainFormHost::EditActiveCartItem()
{
    TCartItemData* item = m_app.Cart ? m_app.Cart->GetItemToShow() : nullptr;
    if (item == nullptr)
        return;
    m_app.Cart->ClearItemToShow();
    m_app.EditCartItem(item, false);
}

void TMainFormHost::SelectActiveItemProduct()
{
    const TCartItemData* item = ActiveProductInfo().CartItem;
    if (item != nullptr && item->GetProduct() != nullptr)
        woc::SetCurrentProduct(RootOf(item->GetProduct()));
}

void TMainFormHost::OpenProductPage(int32_t action, const QByteArray& key)
{
    TProductItem* product = nullptr;
    if (m_app.Products == nullptr || !m_app.Products->FindByFullId(key, product) || product == nullptr)
        return;
    if (product->IsPhotoBook()) {
        // A new book of the format, in the photo book page.
        ActiveProductInfo().InitWithNewProduct(product->GetFullId());
        m_app.ExecuteAction(kActEditPhotobook, QString());
        return;
    }
    ProductPanel().EditProduct(action, product);
}

QByteArray TMainFormHost::DocumentProductId(const QString& fileName)
{
    return GetProductID(fileName, TXMLNode()).Infos.ProductId;
}

bool TMainFormHost::CatalogueHolds(const QByteArray& productId)
{
    return m_app.IsKnownProduct(QString::fromUtf8(productId));
}

QString TMainFormHost::EditedDocumentFile()
{
    return CurrentPhotoBookBase() != nullptr ? ActiveProductInfo().GetDocumentFile() : QString();
}

bool TMainFormHost::SaveAndCloseEditedDocument()
{
    TPhotoBookBase* editor = CurrentPhotoBookBase();
    return editor == nullptr || editor->SaveAndClose();
}

void TMainFormHost::ClearSkipMark() {}

void TMainFormHost::OpenPhotobookFile(const QString& fileName, bool)
{
    m_app.OpenPhotobookFile(fileName, false);
}

void TMainFormHost::OpenPhotobookWithDialog(QWidget* owner)
{
    TCartHandling(m_app).OpenPhotobookWithDialog([this, owner](QString& fileName) {
        fileName = ChooseFile(owner, LanguageTextOrKey("Photo album file") + QStringLiteral(" (*.pbf)"));
        return !fileName.isEmpty();
    });
}

void TMainFormHost::OpenCollageFile(const QString& fileName)
{
    // The cart reads the file as a document of its product's class (a collage, a calendar) and
    // hands it to the product editor, reporting an unreadable file or an unknown product itself.
    TCartHandling(m_app).OpenProductFile(fileName);
}

void TMainFormHost::OpenPhotoProductFile(const QString& fileName)
{
    TCartHandling(m_app).OpenPhotoProductFile(fileName);
}

void TMainFormHost::AddAndEditPhotobookRef(const QString& fileName)
{
    if (!m_app.Cart || !m_app.Products)
        return;
    std::unique_ptr<TCartItemData> item = m_app.Cart->CreatePhotoBookRefItem(fileName, {}, *m_app.Products);
    const int index = m_app.Cart->AddItem(item, true, fileName);
    m_app.EditCartItem(m_app.Cart->GetItem(index), false);
}

bool TMainFormHost::EditCartItemOfFile(const QString& fileName)
{
    if (!m_app.Cart)
        return false;
    TCartItemData* item = m_app.Cart->FindItemByFile(fileName, QString(), false);
    if (item == nullptr)
        return false;
    m_app.EditCartItem(item, false);
    return true;
}

bool TMainFormHost::RunPhotobookWizard(bool implicitMode)
{
    // The wizard works on the photo book editor; without one (the wizard started from a page
    // other than the photo book's) one is made for it and goes again unless a book came of it.
    bool made = false;
    TPhotoBookBase* editor = EnsurePhotoBookBase(&m_app, m_app.MainWindowHandle, &made);
    std::unique_ptr<TPhotoBookBase> own(made ? editor : nullptr);
    QPointer<TPhotoBookBase> alive(editor);
    const bool result = StartWizard(m_app, *editor, editor->PriceModel(), !implicitMode);
    // A book made with a new format lives on in the photo book page's editor; so does an editor a
    // photo book page took on meanwhile (a format chosen shows the page), also when the wizard
    // was cancelled: the page goes on working with it.
    if (result || !alive || editor->Page() != nullptr)
        (void)own.release();
    return result;
}

void TMainFormHost::GenerateBook(const QString& definition)
{
    // The generation works on the photo book editor, made for the main window when none is there.
    (void)EnsurePhotoBookBase(&m_app, m_app.MainWindowHandle, nullptr);
    TPhotobookGeneration(m_app).GenerateBook(definition);
}

void TMainFormHost::PhotobookJump(const QString& target)
{
    if (auto* page = dynamic_cast<IShellPage*>(m_app.CurrentPage))
        page->JumpTo(target);
}

bool TMainFormHost::IsCartEmpty()
{
    return !m_app.Cart || m_app.Cart->IsEmpty();
}

void TMainFormHost::RemoveMarkedCartItems()
{
    if (m_app.Cart)
        m_app.Cart->RemoveMarkedItems();
}

void TMainFormHost::ClearCartRemovalMarks()
{
    if (m_app.Cart)
        m_app.Cart->ClearRemovalMarks();
}

bool TMainFormHost::QuerySaveCart()
{
    return TCartHandling(m_app).QuerySaveCart(false);
}

bool TMainFormHost::QueryCloseCart()
{
    return TCartHandling(m_app).QueryCloseCart();
}

void TMainFormHost::LoadCart(const QString& fileName)
{
    TCartHandling(m_app).LoadCart(fileName);
}

void TMainFormHost::EmptyCart()
{
    TCartHandling(m_app).EmptyCart();
}

QString TMainFormHost::InhouseOutputFolder()
{
    return m_app.OrderWorkflow != nullptr ? m_app.OrderWorkflow->InhouseOutputFolder : QString();
}

void TMainFormHost::WriteOrderToFolder(const QString& folder)
{
    if (m_app.OrderWorkflow != nullptr)
        m_app.OrderWorkflow->WriteOrderToFolder(folder);
}

bool TMainFormHost::NeedsStoreChoice()
{
    return m_app.OrderWorkflow != nullptr && m_app.OrderWorkflow->IsStoreSearchNeeded();
}

void TMainFormHost::TakeOfferedStore()
{
    if (m_app.OrderWorkflow != nullptr)
        m_app.OrderWorkflow->TakeOfferedStore();
}

QString TMainFormHost::ChooseFile(QWidget* owner, const QString& filter)
{
    return QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
}

} // namespace woc
