/*
 * Answers the wizard's questions about the book from the live editor and carries its choices back.
 * The host holds a document lock on the editor, a user input made by it and, once asked for, a
 * preview book; all three belong to the current format. ApplyFormat therefore gives them up, lets
 * the photo book page open the new book and takes a new lock and input. An editor that is not a
 * TPhotoBookBase can still be locked, change format and build, but the queries about its document
 * answer with their empty values.
 */
#include "editor/wizard/wizard_host.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/photobook_generation.h"
#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/price_texts.h"
#include "app/core/woc_app.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/photobook/pb_definitions.h"
#include "editor/wizard/book_wizard_input.h"
#include "foundation/files/path_macros.h"
#include "editor/wizard/wizard_previews.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/multi_page_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QDir>

#include <algorithm>

namespace woc {

// Finds the sizes of the active product's family by climbing from its first leaf to a node with a
// page range and taking that node's siblings. Without a product or such a node the list is empty.
std::vector<TWizardSizeOption> ActiveBookSizeOptions(const TWOCApp& app)
{
    std::vector<TWizardSizeOption> options;
    const TProductItem* product = ActiveProductInfo().Product;
    if (!product)
        return options;
    // The node whose siblings carry the page ranges of the family.
    const TProductItem* node = product->GetFirstLeafProduct();
    // A minimum of 0 pages means the node carries no range of its own, so the search goes on at
    // its parent.
    while (node && node->GetMinBookPages() == 0)
        node = node->Parent;
    if (!node)
        return options;
    std::vector<const TProductItem*> sizes;
    // A node without a parent has no siblings to list and stands as the single size.
    if (node->Parent && node->Parent->Children)
        for (int i = 0; i < node->Parent->Children->GetCount(); ++i)
            sizes.push_back(node->Parent->Children->GetItem(i));
    else
        sizes.push_back(node);
    for (const TProductItem* size : sizes) {
        TWizardSizeOption option;
        option.MinPageCount = size->GetMinBookPages();
        option.MaxPageCount = size->GetMaxBookPages();
        option.Name = size->DisplayName;
        TPriceListEntries prices;
        try {
            app.GetPriceList(size, prices);
        } catch (const std::exception&) {
            prices.clear(); // no price to show
        }
        // A size without prices of its own takes its parent's. The first entry counts, and -1
        // marks a size with no price, which the display texts treat as none.
        if (prices.empty() && size->Parent)
            app.GetPriceList(size->Parent, prices);
        option.Price = prices.empty() ? -1 : double(prices.front().Price);
        options.push_back(option);
    }
    // In the size list's order: by their lowest page count, equal ones as they came.
    std::stable_sort(options.begin(), options.end(), [](const TWizardSizeOption& a, const TWizardSizeOption& b) {
        return a.MinPageCount < b.MinPageCount;
    });
    return options;
}

TEditorWizardHost::TEditorWizardHost(TWOCApp& app, IPhotoBookEditor& editor) : m_app(app)
{
    // Exactly one of the two pointers is set. Methods that need the document go through m_base and
    // test m_plain first.
    if (auto* base = dynamic_cast<TPhotoBookBase*>(&editor))
        m_base = base;
    else
        m_plain = &editor;
    // The lock comes before anything is read from the book, and the layouts before the input,
    // which is handed a pointer to them.
    Lock();
    ReadFormatLayouts();
    TakeInput();
}

void TEditorWizardHost::TakeInput()
{
    IPhotoBookEditor* editor = Editor();
    m_input = editor ? editor->NewWizardInput() : nullptr;
    // The input refers to this host's list instead of owning one, so it must be gone before the
    // list is refilled or destroyed.
    if (auto* input = dynamic_cast<TWizardBookInput*>(m_input.get()))
        input->FormatLayouts = &m_formatLayouts;
}

void TEditorWizardHost::ReadFormatLayouts()
{
    // Cleared ahead of the checks, so each early return leaves no layouts of an earlier format
    // behind.
    m_formatLayouts.clear();
    const TPhotoBookBase* base = m_plain ? nullptr : m_base.data();
    const TProductItem* product = ActiveProductInfo().Product;
    // An editor bound to a book offers the layouts it read; one made for the wizard alone (started
    // away from the photo book page) has bound nothing yet, so the format's file is read here.
    if (!base || !base->FLayouts.empty() || !product)
        return;
    // The resource folder is inherited: the nearest product up the tree that names one supplies
    // the layouts file.
    const TProductItem* withFolder = product;
    while (withFolder && withFolder->ResourceFolder.isEmpty())
        withFolder = withFolder->Parent;
    if (!withFolder)
        return;
    // A layout suits the format by its keywords: the group's, or the format's own id.
    TLayoutFilter filter;
    filter.ProductId = QString::fromUtf8(product->Id);
    // Keywords are gathered from the product and all its ancestors, so a layout meant for a whole
    // group also suits each format in it.
    for (const TProductItem* item = product; item; item = item->Parent)
        filter.ProductKeywords << item->Keywords;
    filter.ProductKeywords << QLatin1Char('#') + filter.ProductId;
    const QString folder = ExpandPathMacros(withFolder->ResourceFolder);
    m_formatLayouts = LoadProductLayoutsFile(QDir(folder).filePath(QStringLiteral("Layouts.pbl")), "pb_layouts", filter,
                                             m_app.GetBoolSetting("disable_static_layouts", false));
}

TEditorWizardHost::~TEditorWizardHost()
{
    // The previews and the input are freed while the editor is still locked; the lock goes last.
    m_previews.reset();
    m_input.reset();
    Unlock();
}

IPhotoBookEditor* TEditorWizardHost::Editor() const
{
    if (m_plain)
        return m_plain;
    // Falls back to the current photo book editor once the one given at the start is gone. The
    // document queries do not: they use m_base directly.
    return m_base ? m_base.data() : CurrentPhotoBookBase();
}

void TEditorWizardHost::Lock()
{
    // Keeps what the editor answered, so a refused lock is not released later, and a lock already
    // held is not taken twice.
    if (IPhotoBookEditor* editor = Editor(); editor && !m_locked)
        m_locked = editor->BeginDocumentChange();
}

void TEditorWizardHost::Unlock()
{
    if (!m_locked)
        return;
    m_locked = false;
    // A freed editor took its lock with it.
    if (IPhotoBookEditor* editor = Editor())
        editor->EndDocumentChange();
}

bool TEditorWizardHost::CoverHasFramesOrText() const
{
    // Only the first print of page 0 is looked at; a book without pages or prints answers false.
    const TPhotoBookBase* base = m_plain ? nullptr : m_base.data();
    if (!base || !base->FDocument || base->FDocument->Pages.Count() == 0)
        return false;
    const TPageDef* cover = base->FDocument->Pages.GetItem(0);
    if (cover->PrintDefs.Count() == 0)
        return false;
    const TPrintDef* first = cover->PrintDefs.GetItem(0);
    return first->PictureDefs.Count() > 0 || first->LabelDefs.Count() > 0;
}

// Switches the editor to another product. If no editor is left after the page opened, the host
// stays without lock and input, and BuildBook then does nothing.
void TEditorWizardHost::ApplyFormat(const QByteArray& fullId)
{
    IPhotoBookEditor* editor = Editor();
    if (!editor || fullId.isEmpty())
        return;
    // The photo book page opens the new format's book; the lock and the input belong to the old.
    m_input.reset();
    Unlock();
    // The product must be active before the page opens, as the page builds its book from it. The
    // previews are dropped by hand because the editor can stay the same object, which the check in
    // Previews would not notice.
    editor->InitActiveProduct(fullId);
    m_previews.reset();
    m_previewsEditor = nullptr;
    // The page must not start a second wizard for the new book.
    const bool autoStart = editor->AutoWizardSwitch();
    editor->SetAutoWizardSwitch(false);
    m_app.ExecuteAction(kActPhotobookEditorFrame, QString());
    // Picks up the editor the page made when the old one was freed; otherwise the document queries
    // would keep answering empty.
    if (!m_plain && !m_base)
        m_base = CurrentPhotoBookBase();
    // Asked for again, since opening the page may have replaced the editor and left the earlier
    // pointer dangling.
    editor = Editor();
    if (!editor)
        return;
    editor->SetAutoWizardSwitch(autoStart);
    // Same order as in the constructor, now for the new book.
    Lock();
    ReadFormatLayouts();
    TakeInput();
}

void TEditorWizardHost::BuildBook()
{
    if (!m_input)
        return;
    // The build tells of the photo files it could not insert.
    m_input->CreateBook();
}

QString TEditorWizardHost::FormatName() const
{
    const TProductItem* product = ActiveProductInfo().Product;
    return product ? product->DisplayName : QString();
}

} // namespace woc

namespace woc {

int TEditorWizardHost::BuiltPageCount() const
{
    // Reads the document as it is now, so the number follows the build without being stored here.
    const TPhotoBookBase* base = m_plain ? nullptr : m_base.data();
    const TPhotoBookDef* document = base ? base->GetPhotoBookDef() : nullptr;
    return document != nullptr ? document->GetPageCount() : 0;
}

TFillCountBook TEditorWizardHost::FillCountBook() const
{
    TFillCountBook book;
    book.Options = ActiveBookSizeOptions(m_app);
    const TPhotoBookBase* base = m_plain ? nullptr : m_base.data();
    const TPhotoBookDef* document = base ? base->GetPhotoBookDef() : nullptr;
    // Without a document the sizes are still filled in, and the photos are taken to start on page
    // 1 with one page an area.
    if (!document)
        return book;
    book.FixedPages = document->GetFixedPageCount();
    // The photos start where the build starts filling them.
    const int first = FirstFilledPage(*document);
    book.FirstPageIndex = first;
    // The print counts are copied into the function below, so it stays usable after the document
    // changes or goes away; it then describes the book as it was here.
    std::vector<int> printsPerPage;
    for (int p = first; p < document->Pages.Count(); ++p)
        printsPerPage.push_back(document->Pages.GetItem(p)->PrintDefs.Count());
    const bool single = document->SinglePrintDef;
    book.ShownPages = [printsPerPage, first, single](int areas) {
        // The pages the first `areas` print areas lie on; areas beyond the book count one a page.
        std::vector<int> counts;
        // With pages of 1, 2 and 2 prints, 4 areas take 1, 2 and the last one, giving the counts
        // 1, 2, 2. For 7 areas the book's 5 run out and two more pages of 2 are added. A page
        // without prints still uses up one area, so the remainder shrinks at each step.
        int left = areas;
        for (int prints : printsPerPage) {
            if (left <= 0)
                break;
            counts.push_back(prints);
            left -= std::max(1, prints);
        }
        for (; left > 0; --left)
            counts.push_back(2);
        return ShownPageCount(areas, first, single, counts);
    };
    return book;
}

int TEditorWizardHost::SpecificLayoutFrames() const
{
    const auto* input = dynamic_cast<const TWizardBookInput*>(m_input.get());
    return input ? input->SpecificLayoutFrames() : 0;
}

std::vector<TWizardLayout> TEditorWizardHost::SpecificLayouts() const
{
    std::vector<TWizardLayout> layouts;
    TPhotoBookBase* base = m_plain ? nullptr : m_base.data();
    if (!base)
        return layouts;
    // The editor's own layouts win; the list read from the format's file serves when the editor
    // has none. The entries point into the chosen list and do not own the areas.
    for (const auto& layout : base->FLayouts.empty() ? m_formatLayouts : base->FLayouts) {
        if (!layout)
            continue;
        TWizardLayout entry;
        entry.Number = layout->LayoutId;
        // The frame count is what the fill count later uses as photos per page.
        entry.Frames = layout->PictureDefs.Count();
        entry.ExcludedFromWizard = layout->ExcludeFromWizard;
        entry.Area = layout.get();
        layouts.push_back(entry);
    }
    return layouts;
}

bool TEditorWizardHost::PicturesPerPage(int size, int& minimum, int& maximum) const
{
    const TPhotoBookBase* base = m_plain ? nullptr : m_base.data();
    const TPhotoBookDef* book = base ? base->GetPhotoBookDef() : nullptr;
    // On false the two results are not to be used.
    if (!book)
        return false;
    try {
        book->EstimatePicturesPerPage(size, minimum, maximum);
        return true;
    } catch (const std::exception&) {
        return false; // a book without pages tells nothing
    }
}

int TEditorWizardHost::DefaultPhotoSize() const
{
    TPhotoBookBase* base = m_plain ? nullptr : m_base.data();
    TPhotoBookDef* book = base ? base->GetPhotoBookDef() : nullptr;
    if (!book)
        return -1;
    // Both a missing book and one that cannot propose a size end as -1, so the caller has one case
    // to handle.
    try {
        return book->GetDefaultDensityChoice();
    } catch (const std::exception&) {
        return -1; // no layout library: no proposal
    }
}

std::vector<int> TEditorWizardHost::PhotoSizeOptions(int& defaultIndex) const
{
    defaultIndex = -1;
    TPhotoBookBase* base = m_plain ? nullptr : m_base.data();
    TPhotoBookDef* book = base ? base->GetPhotoBookDef() : nullptr;
    if (!book)
        return {};
    try {
        const std::unique_ptr<QStringList> choices = book->GetPageCountChoicesWithDefault(defaultIndex);
        // Each entry of the book's list stands for one photo size.
        std::vector<int> sizes(size_t(choices->size()), -1);
        for (int size = 0; size <= 3; ++size)
            if (const int at = book->IndexOfPageCountChoice(size, *choices); at >= 0)
                sizes[size_t(at)] = size;
        // An entry that matches no size would leave a choice without meaning, so the whole list is
        // given up and the proposed position with it.
        if (std::find(sizes.begin(), sizes.end(), -1) != sizes.end()) {
            defaultIndex = -1;
            return {};
        }
        // A position past the end counts as no proposal, so a caller can index the list with any
        // value from 0 up.
        if (defaultIndex >= int(sizes.size()))
            defaultIndex = -1;
        return sizes;
    } catch (const std::exception&) {
        defaultIndex = -1;
        return {}; // no layout library: no choice the book can tell
    }
}

TComputeFillCountThread::TPass TEditorWizardHost::MakeFillCountPass(const TTrialOptions& options)
{
    const TPhotoBookBase* base = m_plain ? nullptr : m_base.data();
    // A plain editor has no book to copy, so the empty pass tells the wizard there is no trial.
    if (!base)
        return {};
    return MakeTrialPass(*base, options);
}

} // namespace woc

namespace woc {

// Makes the preview book at the first request and reuses it for later pictures. It is made anew
// when the editor is another one, and dropped when there is none.
TWizardPreviewBook* TEditorWizardHost::Previews()
{
    TPhotoBookBase* base = m_plain ? nullptr : m_base.data();
    if (!base) {
        m_previews.reset();
        m_previewsEditor = nullptr;
        return nullptr;
    }
    if (!m_previews || m_previewsEditor != base) {
        m_previews = std::make_unique<TWizardPreviewBook>(*base, &m_app);
        m_previewsEditor = base;
    }
    return m_previews.get();
}

QImage TEditorWizardHost::CoverPreview(const QSize& size, const QString& photo, const QString& title,
                                       const QColor& background)
{
    TWizardPreviewBook* previews = Previews();
    if (!previews)
        return {};
    // The cover background the build will give it: the one stored when the photos page was left.
    const auto* input = dynamic_cast<const TWizardBookInput*>(m_input.get());
    QImage picture = previews->Cover(size, photo, title, background, input ? input->CoverBackground : QString());
    // Said once per title, not again for every photo the customer tries with it.
    if (!previews->TitleTooLong()) {
        m_tooLongTitle.reset();
    } else if (m_tooLongTitle != title) {
        m_tooLongTitle = title;
        m_app.ShowMessageDialog("The chosen title is too long. Please review and edit the title in Editor.", mlLeft,
                                mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
    }
    return picture;
}

QImage TEditorWizardHost::InnerPagesPreview(const QSize& size, const QStringList& photos, bool specificLayout,
                                            const QColor& background)
{
    TWizardPreviewBook* previews = Previews();
    if (!previews)
        return {};
    TInnerPreviewInput input;
    input.Photos = photos;
    const auto* chosen = dynamic_cast<const TWizardBookInput*>(m_input.get());
    // The layout is set for specific layout alone; an automatic page goes by the photo size and
    // the picture data stored in the input.
    if (specificLayout && chosen)
        input.Layout = chosen->ChosenLayout();
    input.Automatic = !specificLayout;
    // Without a wizard input the preview still draws, with the default photo size and no picture
    // data.
    if (chosen) {
        input.PhotoSize = chosen->Input.PhotoSize;
        input.MetaData = chosen->MetaData;
    }
    return previews->InnerPage(size, input, background);
}

} // namespace woc
