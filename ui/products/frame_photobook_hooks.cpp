// The photo book page's part of the editor controller's work: the title, the price, the zoom
// list, the folder tree, the picture formats, the product's choices and the auto-save question's
// document.
#include "ui/products/frame_photobook.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/price_texts.h"
#include "app/core/woc_app.h"
#include "browser/folders/folder_image_view.h"
#include "browser/folders/folder_tree.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/book_size.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/photobook/zoom_machine.h"
#include "model/documents/multi_page_def.h"
#include "ui/products/pb_auto_save_dialog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace woc {

namespace {

// The auto-save question saves the edited document through the controller.
class TEditorAutoSave : public IAutoSaveDocument {
public:
    explicit TEditorAutoSave(TPhotoBookBase& editor) : m_editor(editor) {}
    void SavePhotoBook() override { m_editor.SavePhotoBook(false, true); }
    void SetAutoSaveReferenceTime(const QDateTime& time) override
    {
        m_editor.FLastSaveTime = double(time.toMSecsSinceEpoch());
    }

private:
    TPhotoBookBase& m_editor;
};

// The first price of the product's list; none without a price source or a price.
std::optional<float> FirstListPrice(const TProductItem* product)
{
    IPriceSource* source = GetPriceSource();
    if (source == nullptr || product == nullptr)
        return std::nullopt;
    // The order interface may raise; the price is then unknown.
    const int64_t value = ProductPriceValue([&] {
        const TPriceListEntries list = source->GetPriceList(product);
        if (list.empty())
            throw std::runtime_error("no price");
        return list.front().Price;
    });
    if (value < 0)
        return std::nullopt;
    return float(double(value) / 10000.0);
}

} // namespace

void TFramePhotoBook::InstallEditorHooks()
{
    m_autoSave = std::make_unique<TEditorAutoSave>(*m_editor);
    SetAutoSaveDocument(m_autoSave.get());
    TPhotoBookBase::THooks& hooks = m_editor->Hooks;
    hooks.UpdateProductCaption = [this](TPhotoBookBase&) { UpdateProductCaption(); };
    hooks.RefreshPriceDisplay = [this](TPhotoBookBase&) { UpdatePriceDisplay(); };
    // A rebound photo book may have pages of another size.
    hooks.UpdateZoomList = [this](TPhotoBookBase&) { m_zoom->UpdateZoomList(true); };
    // Another page (the wizard, the organizing page) had the application's folder tree.
    hooks.AttachPictureTree = [this](TPhotoBookBase&) {
        if (TWOCApp* app = GetWOCApp())
            app->RegisterTreeView(MyPicTreeView, false);
    };
    // The accepted picture formats changed with the product data.
    hooks.ApplyImageFormatSet = [this](TPhotoBookBase&) {
        const TWOCApp* app = GetWOCApp();
        if (app == nullptr)
            return;
        const QString formats = QString::fromLatin1(app->GetImageFormatSet());
        MyPicImageView->SetFormatSet(formats);
        PageThumbView->SetFormatSet(formats);
        MyPicImageView->update();
        PageThumbView->viewport()->update();
    };
    // A designed product's choices follow the page shown (a page may name another variant).
    hooks.RefreshProductControls = [this](TPhotoBookBase& editor) {
        if (!editor.IsPhotoBook())
            ShowProductChoices(editor.FDocument ? ActiveProductInfo().Product : nullptr);
    };
}

void TFramePhotoBook::ForgetEditorHooks()
{
    TPhotoBookBase::THooks& hooks = m_editor->Hooks;
    hooks.UpdateProductCaption = nullptr;
    hooks.RefreshPriceDisplay = nullptr;
    hooks.UpdateZoomList = nullptr;
    hooks.AttachPictureTree = nullptr;
    hooks.ApplyImageFormatSet = nullptr;
    hooks.RefreshProductControls = nullptr;
}

void TFramePhotoBook::UpdateProductCaption()
{
    const TActiveProductInfo& active = ActiveProductInfo();
    const TProductItem* product = active.Product;
    if (product == nullptr) {
        ECLabel1->SetWideCaption(active.DocumentFile.isEmpty() ? QString()
                                                               : QFileInfo(active.DocumentFile).completeBaseName());
        return;
    }
    const QString name = m_editor->IsDesignedProduct() ? product->GetTopGroupName() : product->DisplayName;
    if (active.NewDocument || active.DocumentFile.isEmpty() || active.TemporaryDocument) {
        ECLabel1->SetWideCaption(name);
        return;
    }
    const QString head = name + QStringLiteral(" - ");
    const QFontMetrics metrics(ECLabel1->TextFont());
    const QString file = QDir::toNativeSeparators(active.DocumentFile);
    // The product's choice rows sit on the title's line: the file name ends before them.
    int width = ECLabel1->width();
    if (!CustomizerPanel->isHidden())
        width = std::min(width, CustomizerPanel->x() - ECLabel1->x() - 8);
    const int room = std::max(0, width - metrics.horizontalAdvance(head));
    ECLabel1->SetWideCaption(head + metrics.elidedText(file, Qt::ElideRight, room));
}

void TFramePhotoBook::UpdatePriceDisplay()
{
    TProductItem* product = ActiveProductInfo().Product;
    const TMultiPageDef* document = m_editor->FDocument.get();
    std::optional<float> price;
    if (product != nullptr && document != nullptr) {
        // A book is priced by the variant for its page count.
        const TProductItem* priced =
            m_editor->IsPhotoBook() ? FindBookProductForPageCount(*product, document->GetPageCount()) : product;
        price = FirstListPrice(priced);
    }
    const QString text = price ? FormatPrice(true, false, *price) : QString();
    PriceLabel->setVisible(!text.isEmpty());
    PriceLabel->SetWideCaption(text.isEmpty() ? QString() : product->DisplayName + u' ' + text);
}

} // namespace woc
