// The photo book page's part of the editor controller's work (what the controller asks of its
// page): the title, the price, the zoom list, the picture views and folder tree, the picture
// formats, the product's choices, the text dialog of the current element and the auto-save
// question's document.
#include "ui/products/photobook/frame_photobook.h"

#include "app/cart/product_cart_item.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/language_texts.h"
#include "app/core/picture_views.h"
#include "app/core/price_texts.h"
#include "app/core/woc_app.h"
#include "browser/folders/folder_image_view.h"
#include "browser/folders/folder_tree.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/book_size.h"
#include "editor/photobook/editor_action_rules.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/element_operations.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/photobook/zoom_machine.h"
#include "foundation/log/debug_config.h"
#include "imaging/editor/image_edit_dialog_starter.h"
#include "model/elements/area_def.h"
#include "model/elements/photo_def.h"
#include "model/pages/page_def.h"
#include "model/documents/dvd_show_document.h"
#include "model/documents/multi_page_def.h"
#include "ui/products/photobook/pb_auto_save_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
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
        m_editor.SetLastSaveTime(time);
    }

private:
    TPhotoBookBase& m_editor;
};

// The renderer's questions about the show, answered by the controller.
class TEditorShow : public IRendererShowSource {
public:
    explicit TEditorShow(TPhotoBookBase& editor) : m_editor(editor) {}
    bool HasUnsavedChanges() const override { return m_editor.GetModified(); }
    TDVDShowDocument* Show() const override { return dynamic_cast<TDVDShowDocument*>(m_editor.FDocument.get()); }
    void SaveShow() override { m_editor.SavePhotoBook(false, true); }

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

// The price per piece at the quantity; none without a price source or a price.
std::optional<float> QuantityPrice(const TProductItem* product, int quantity)
{
    IPriceSource* source = GetPriceSource();
    if (source == nullptr || product == nullptr)
        return std::nullopt;
    try {
        return source->GetQuantityPrice(product, quantity);
    } catch (...) {
        // The order interface may raise; the first price of the list stands in.
        return std::nullopt;
    }
}

} // namespace

void TFramePhotoBook::InstallEditorHooks()
{
    m_autoSave = std::make_unique<TEditorAutoSave>(*m_editor);
    SetAutoSaveDocument(m_autoSave.get());
    m_editorShow = std::make_unique<TEditorShow>(*m_editor);
    m_editor->SetPage(this);
    // The debug actions show in debug mode only; the page sets them once as it binds.
    TEditorActions& actions = m_editor->Actions();
    TActionStates states = actions.States();
    UpdateDebugActions(IsDebugMode(), states);
    actions.ApplyStates(states);
}

// A rebound photo book may have pages of another size.
void TFramePhotoBook::UpdateZoomList()
{
    m_zoom->UpdateZoomList(true);
}

// Another page (the wizard, the organizing page) had the application's folder tree.
void TFramePhotoBook::AttachPictureTree()
{
    if (TWOCApp* app = m_services.App())
        app->RegisterTreeView(MyPicTreeView, true);
}

void TFramePhotoBook::ApplyImageFormatSet()
{
    const TWOCApp* app = m_services.App();
    if (app == nullptr)
        return;
    const QString formats = QString::fromLatin1(app->GetImageFormatSet());
    MyPicImageView->SetFormatSet(formats);
    PageThumbView->SetFormatSet(formats);
    ProductDesigner->SetAcceptedFileExtensions(formats);
    MyPicImageView->update();
    PageThumbView->viewport()->update();
}

// A designed product's choices follow the page shown (a page may name another variant).
void TFramePhotoBook::RefreshProductControls()
{
    if (!m_editor->IsPhotoBook())
        ShowProductChoices(m_editor->FDocument ? ActiveProductInfo().Product : nullptr);
}

// The picture view and folder tree the editor's picture actions act on.
void TFramePhotoBook::SelectAllPictures()
{
    if (auto* view = dynamic_cast<TImageViewEx*>(m_editor->PictureSource()))
        view->SelectAll();
}

void TFramePhotoBook::RefreshPictures()
{
    if (auto* view = dynamic_cast<TImageViewEx*>(m_editor->PictureSource()))
        view->ReloadFolder(true);
}

void TFramePhotoBook::CurrentPageChanged()
{
    UpdatePageControls();
}

QObject* TFramePhotoBook::PictureBrowser() const
{
    // Photos are dragged from the picture source shown: the folder's pictures or the clipboard's.
    return m_editor != nullptr ? m_editor->PictureSource() : nullptr;
}

void TFramePhotoBook::RefreshFolderTree()
{
    if (MyPicTreeView != nullptr)
        MyPicTreeView->RefreshFolders();
}

void TFramePhotoBook::EditCurrentElement()
{
    IEditorDesigner* designer = m_editor->DesignerLink();
    TGraphicDef* element = designer ? designer->CurrentElementDef() : nullptr;
    if (element == nullptr)
        return;
    if (auto* frame = dynamic_cast<TPictureDef*>(element)) {
        EditPhoto(frame);
        return;
    }
    EditText(element, false);
}

void TFramePhotoBook::EditPhoto(TPictureDef* frame)
{
    if (frame == nullptr || frame->Photo == nullptr || frame->Photo->File.isEmpty())
        return;
    // A photo whose file is gone is told and taken out of its frame.
    if (!PictureFileReadyForEditing(*frame, m_editor->Application())) {
        if (ProductDesigner != nullptr)
            if (IDesignerArea* area = ProductDesigner->FindArea(frame))
                if (TPrintArea* print = area->GetOwnerPrintArea())
                    print->update();
        return;
    }
    TImageEditDialogStarter starter;
    starter.DialogClass = FindEditDialogClass("TEditPictureDialog_3");
    starter.PhotoDef = frame->Photo.get();
    // A page of fixed layout keeps its frames: the picture is cut to no side ratio of its own.
    const TPageDef* page = frame->GetOwnerPage();
    if (page == nullptr || page->FixedLayoutMode != 0) {
        starter.SetCropRatio(0);
        starter.SetSecondCropRatio(0);
    } else {
        starter.SetCropRatio(1.5);
        starter.SetSecondCropRatio(4.0 / 3.0);
        starter.FreeRatioMin = 1.0;
        starter.FreeRatioMax = 100.0;
    }
    starter.FitModeAfterResize = paDefault;
    // The page takes no input while the dialog edits its photo, also when the dialog fails.
    setEnabled(false);
    const bool saved = RunEditDialog(starter);
    setEnabled(true);
    if (saved && ProductDesigner != nullptr)
        if (IDesignerArea* area = ProductDesigner->FindArea(frame))
            if (TPrintArea* print = area->GetOwnerPrintArea())
                print->update();
}

void TFramePhotoBook::ApplyActionEffects(const TActionUpdateEffects& effects)
{
    TPhotoBookBase& editor = *m_editor;
    // The add action names what the picture source holds; its enabled state stays the rules'.
    if (effects.RunSelectionCaptions) {
        if (const TWOCApp* app = m_services.App())
            if (QAction* add = editor.Actions().Action(TEditorAction::ActionAddPictures))
                add->setText(app->TranslateSourceCaption("Add photos"));
        // How many photos it takes: the selected ones, else all the view shows.
        if (const auto* source = dynamic_cast<const IImageViewEx*>(editor.PictureSource()))
            SelectionCountLabel->SetWideCaption(SelectionCountCaption(source->GetSelectedCount(), source->GetImageCount()));
    }
    // The book outgrew its size: the next size is chosen and priced.
    if (effects.SelectSizeIndex >= 0)
        if (auto* sizes = qobject_cast<QComboBox*>(editor.PageControls().PageCountSelectCB);
            sizes != nullptr && effects.SelectSizeIndex < sizes->count()) {
            sizes->setCurrentIndex(effects.SelectSizeIndex);
            UpdatePriceDisplay();
        }
    if (effects.RunToolTabUpdate)
        editor.UpdateToolPanels();
}

QString TFramePhotoBook::AskRenderFileName()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("JPEG Files (*.jpg)"), TranslateText("All files") + QStringLiteral(" (*.*)")});
    dialog.selectNameFilter(QStringLiteral("JPEG Files (*.jpg)"));
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    // Qt asks before an existing file is overwritten unless told not to.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void TFramePhotoBook::ForgetEditorHooks()
{
    if (m_editor->Page() == this)
        m_editor->SetPage(nullptr);
}

void TFramePhotoBook::UpdateProductCaption()
{
    // The title's room depends on what it names: a book saved under a file name for the first
    // time needs room for the name's start beside the price, or the price gives way.
    PlaceTitlePrice(m_titlePrice);
}

void TFramePhotoBook::ShowProductCaption()
{
    const TActiveProductInfo& active = ActiveProductInfo();
    if (active.Product == nullptr) {
        ECLabel1->SetWideCaption(active.DocumentFile.isEmpty() ? QString()
                                                               : QFileInfo(active.DocumentFile).completeBaseName());
        return;
    }
    const auto [name, file] = TitleParts();
    if (file.isEmpty()) {
        ECLabel1->SetWideCaption(name);
        return;
    }
    const QString head = name + QStringLiteral(" - ");
    const QFontMetrics metrics(ECLabel1->TextFont());
    // A long name keeps its beginning and its end.
    const int room = std::max(0, ECLabel1->width() - metrics.horizontalAdvance(head));
    ECLabel1->SetWideCaption(head + metrics.elidedText(file, Qt::ElideMiddle, room));
}

void TFramePhotoBook::UpdatePriceDisplay()
{
    TProductItem* product = ActiveProductInfo().Product;
    const TMultiPageDef* document = m_editor->FDocument.get();
    std::optional<float> price;
    // A designed product edited with its quantity is priced for that many, at the price per
    // piece for that quantity.
    const int quantity = PanelEditsActiveItem() ? std::max(1, ActiveProductInfo().CartItem->Quantity) : 1;
    if (product != nullptr && document != nullptr) {
        // A book is priced by the variant for its page count.
        const TProductItem* priced =
            m_editor->IsPhotoBook() ? FindBookProductForPageCount(*product, document->GetPageCount()) : product;
        price = quantity > 1 ? QuantityPrice(priced, quantity) : std::nullopt;
        if (!price)
            price = FirstListPrice(priced);
    }
    QString text = price ? FormatPrice(true, false, *price * float(quantity)) : QString();
    if (!text.isEmpty() && quantity > 1)
        text = QString::number(quantity) + QStringLiteral(" x ") + FormatPrice(false, false, *price) + QStringLiteral(" = ") + text;
    PriceLabel->setVisible(!text.isEmpty());
    if (text.isEmpty()) {
        PriceLabel->SetWideCaption(QString());
        PlaceTitlePrice(QString());
    } else {
        // A designed product's variant is named by each choice below its group ("40 x 60 cm,
        // Matt paper"): its own name alone would name the paper and not the size that was priced.
        QStringList names;
        if (m_editor->IsDesignedProduct()) {
            for (const TProductItem* node = product; node != nullptr && !node->IsTopGroup(); node = node->Parent)
                names.prepend(node->DisplayName);
        }
        if (names.isEmpty())
            names << product->DisplayName;
        // A book is priced by its pages: the price names them (the size box beside the page
        // steps names only the range its size allows).
        if (m_editor->IsPhotoBook())
            names << LanguageTextOrKey("%1 pages").arg(document->GetPageCount());
        PriceLabel->SetWideCaption(names.join(QStringLiteral(", ")) + u' ' + text);
        // As high as its lines: a quantity's price takes one more.
        const QRect lines = QFontMetrics(PriceLabel->TextFont())
                                .boundingRect(QRect(0, 0, PriceLabel->width(), 1000), Qt::TextWordWrap,
                                              PriceLabel->WideCaption());
        PriceLabel->resize(PriceLabel->width(), std::max(36, lines.height() + 4));
        PlaceTitlePrice(PriceLabel->WideCaption());
    }
    LayoutToolColumn();
}

void TFramePhotoBook::PlaceTitlePrice(const QString& text)
{
    // The title line names the book whole; the price takes only the room the whole title leaves at
    // the line's end (the tool column's price shows it anyway). A price that shortened the
    // title would leave the customer a heading that no longer says which book is open.
    m_titlePrice = text;
    const int right = ECLabel1->x() + ECLabel1->width() + (PriceLabel2->isHidden() ? 0 : PriceLabel2->width() + kTitlePriceGap);
    const int width = text.isEmpty() ? 0 : QFontMetrics(PriceLabel2->TextFont()).horizontalAdvance(text) + 4;
    const int room = right - ECLabel1->x() - width - kTitlePriceGap;
    const auto [name, file] = TitleParts();
    const QString title = file.isEmpty() ? name : name + QStringLiteral(" - ") + file;
    const bool shown = width > 0 && room >= QFontMetrics(ECLabel1->TextFont()).horizontalAdvance(title);
    PriceLabel2->SetWideCaption(shown ? text : QString());
    PriceLabel2->setVisible(shown);
    PriceLabel2->setGeometry(right - (shown ? width : 0), PriceLabel2->y(), shown ? width : 0, PriceLabel2->height());
    ECLabel1->resize(shown ? room : right - ECLabel1->x(), ECLabel1->height());
    ShowProductCaption();
}

std::pair<QString, QString> TFramePhotoBook::TitleParts() const
{
    const TActiveProductInfo& active = ActiveProductInfo();
    const TProductItem* product = active.Product;
    if (product == nullptr)
        return {};
    const QString name = m_editor->IsDesignedProduct() ? product->GetTopGroupName() : product->DisplayName;
    if (active.NewDocument || active.DocumentFile.isEmpty() || active.TemporaryDocument)
        return {name, QString()};
    // The file's name alone: its folder may be a temporary one and tells the customer nothing.
    return {name, QFileInfo(active.DocumentFile).fileName()};
}

} // namespace woc
