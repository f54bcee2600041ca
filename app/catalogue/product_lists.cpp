/*
 * Serves pages and editors that offer catalogue products for choice or save a designed document.
 * The list functions look nodes up in the application's catalogue and hand out pointers to them
 * without taking ownership, so the catalogue must outlive the lists and choice boxes that hold
 * them. Saving runs in two steps: a proposal of name, filter and extension is worked out from the
 * product without any widget, then turned into a dialog.
 */
#include "app/catalogue/product_lists.h"

#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "foundation/files/save_folder.h"
#include "foundation/ui/unicode_combo_box.h"
#include "foundation/text/utf8_text.h"

#include <QComboBox>
#include <QFileDialog>

namespace woc {

// Appends without clearing, so the caller empties the list first if it wants only these children.
// An unknown id or a node without a child list leaves it unchanged. Strings and Objects grow
// together, since an entry's index links its name to its product.
void FillChildProductList(const TWOCApp& app, const QByteArray& fullId, TProductNameList& list)
{
    TProductItem* node = nullptr;
    if (!app.Products || !app.Products->FindByFullId(fullId, node) || node == nullptr || !node->HasChildList())
        return;
    for (int i = 0; i < node->Children->GetCount(); ++i) {
        TProductItem* child = node->Children->GetItem(i);
        list.Strings.append(WideToUtf8(child->DisplayName));
        list.Objects.push_back(child);
    }
}

void SelectPrintFormat(const TWOCApp& app, const TProductItem* itemProduct, QComboBox* comboBox)
{
    if (comboBox == nullptr)
        return;
    TUnicodeComboBoxStrings items(comboBox);
    int index = -1;
    int fallback = 0;
    const QString stdFormat = app.RegConfig ? Utf8ToWide(app.RegConfig->Value("StdFormat")) : QString();
    const TProductItem* leaf = itemProduct ? itemProduct->GetFirstLeafProduct() : nullptr;
    for (int i = 0; i < items.GetCount(); ++i) {
        // The cast is unchecked: each non-null object in the box must be a TProductItem.
        auto* node = reinterpret_cast<TProductItem*>(items.GetObject(i));
        if (leaf != nullptr && node != nullptr) {
            // ResolveProduct takes a default or first child where the id names none, so it can
            // return a different product; comparing the full ids rejects that.
            const TProductItem* candidate = TProductItem::ResolveProduct(node, leaf->Id);
            if (candidate != nullptr
                && QString::compare(QString::fromUtf8(candidate->GetFullId()), QString::fromUtf8(leaf->GetFullId()),
                                    Qt::CaseInsensitive)
                       == 0) {
                index = i;
                break;
            }
        }
        if (comboBox->itemText(i) == stdFormat)
            fallback = i;
    }
    if (index == -1)
        index = fallback;
    // In an empty box the fallback 0 is not below the count 0, so -1 is set and nothing is
    // selected.
    comboBox->setCurrentIndex(index < comboBox->count() ? index : -1);
}

TDocumentClass GetProductDocumentClass(const TProductItem* product)
{
    if (product == nullptr)
        return TDocumentClass::PhotoBookDef;
    const TDocumentClass documentClass = product->GetDocumentClass();
    return documentClass == TDocumentClass::None ? TDocumentClass::PhotoBookDef : documentClass;
}

TProductSaveProposal ProposeProductSave(const TProductItem* product, const QString& fileName, bool flag1, bool flag2)
{
    TProductSaveProposal proposal;
    proposal.FileName = fileName;
    // A null product counts as a collage here, whereas GetProductDocumentClass answers
    // PhotoBookDef for it.
    const bool photoBook = product != nullptr
                           && DocumentClassInheritsFrom(product->GetDocumentClass(), TDocumentClass::PhotoBookDef);
    const QString allFiles = TranslateText("All files") + QStringLiteral(" (*)");
    if (photoBook) {
        proposal.Filter = TranslateText("Photo album file") + QStringLiteral(" (*.pbf);;") + allFiles;
        proposal.DefaultExtension = QStringLiteral("pbf");
        if (flag1 || flag2)
            proposal.FileName = TranslateText("Photoalbum.pbf");
        return proposal;
    }
    proposal.Filter = TranslateText("Picture collage file") + QStringLiteral(" (*.pcf);;") + allFiles;
    proposal.DefaultExtension = QStringLiteral("pcf");
    if (flag1 || flag2 || fileName.isEmpty()) {
        QString group = product ? product->GetTopGroupName() : QString();
        // Only trailing blanks go, so "Calendars  " gives "Calendars.pcf"; a name of blanks alone
        // ends up empty and takes the translated default.
        while (!group.isEmpty() && group.back().isSpace())
            group.chop(1);
        proposal.FileName = !group.trimmed().isEmpty() ? group + QStringLiteral(".pcf")
                                                       : TranslateText("Photocollage.pcf");
    }
    return proposal;
}

std::unique_ptr<QFileDialog> CreateProductSaveDialog(const TProductItem* product, const QString& fileName,
                                                     bool flag1, bool flag2, QWidget* owner)
{
    const TProductSaveProposal proposal = ProposeProductSave(product, fileName, flag1, flag2);
    auto dialog = std::make_unique<QFileDialog>(owner);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(proposal.Filter.split(QStringLiteral(";;")));
    dialog->setDefaultSuffix(proposal.DefaultExtension);
    dialog->selectFile(SaveDialogStartPath(proposal.FileName));
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    return dialog;
}

} // namespace woc
