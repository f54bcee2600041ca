// What the editor reads from the bound product's data folder: layouts, cover colours and cover
// layouts, the page-count limits of the book, binding and overlay pictures, fonts, and the check
// of a loaded book against the product's template.
#include "editor/photobook/photobook_editor.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/price_texts.h"
#include "app/core/woc_app.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/book_size.h"
#include "editor/photobook/layout_cache.h"
#include "editor/photobook/layout_transfer.h"
#include "editor/photobook/page_area_decorator.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/fonts/woc_font.h"
#include "model/calendar/calendar_document.h"
#include "model/calendar/calendar_grid.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/vector_graphic.h"
#include "model/elements/vector_panel_def.h"
#include "model/layout/quillmar.h"
#include "model/pages/cut_rect.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <utility>

namespace woc {

namespace {

constexpr char kValidationFixedText[] =
    "The software has detected some possible problems with your photobook and has tried to fix them automatically. "
    "Please review your photobook content and save the photobook again.";
constexpr char kInvalidPageCountText[] = "The software has detected an invalid page count.";
constexpr char kReviewBooksText[] = "Please review your book(s) before ordering.";
constexpr char kUnsupportedFontsText[] =
    "The photo album file contains one or more unsupported fonts. Some texts will not be displayed correctly.";

// A folder in the form the file names are joined to: forward slashes, a trailing one.
QString FolderPath(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    QString path = QDir::fromNativeSeparators(folder);
    path.replace(u'\\', u'/');
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

bool AppSwitch(const IEditorApplication* app, const QByteArray& key)
{
    return app != nullptr && app->GetBoolSetting(key, false);
}

// Which layouts are mirrored: a reduced book in a right-to-left application mirrors its
// layouts and its pages, any other book read right to left its layouts.
struct TMirroring {
    bool Layouts = false;
    bool Pages = false;
};

TMirroring BookMirroring(const TMultiPageDef& document)
{
    const auto* book = dynamic_cast<const TPhotoBookDef*>(&document);
    if (book == nullptr)
        return {};
    if (book->ReducedDef && GetApplicationBiDiMode() != 0)
        return {true, true};
    return {document.ReadDirection == 1, false};
}

// What decides which layouts of the product's files suit it: the keywords of the product and
// its groups, and its own id.
TLayoutFilter ProductLayoutFilter(const TProductItem* product, bool coverRule)
{
    TLayoutFilter filter;
    filter.CoverRule = coverRule;
    if (product == nullptr)
        return filter;
    filter.ProductId = QString::fromUtf8(product->Id);
    for (const TProductItem* item = product; item != nullptr; item = item->Parent)
        for (const QString& keyword : item->Keywords)
            if (!filter.ProductKeywords.contains(keyword, Qt::CaseInsensitive))
                filter.ProductKeywords << keyword;
    const QString own = QStringLiteral("#") + filter.ProductId;
    if (!filter.ProductKeywords.contains(own, Qt::CaseInsensitive))
        filter.ProductKeywords << own;
    return filter;
}

// A calendar's layout shows today's month: its automatic texts, and a new grid in its panel
// with the document's calendar settings (the panel keeps its font).
void PrepareCalendarLayout(TCalendarDocument& calendar, TPrintDef& layout)
{
    const QDate today = QDate::currentDate();
    layout.UpdateAutoTexts(today);
    TVectorPanelDef* panel = layout.VectorPanel.get();
    if (panel == nullptr)
        return;
    QString weekFormat;
    calendar.GetParamDefault(QStringLiteral("GlobalCalendarWeekFormatString"), weekFormat);
    const int32_t fontSize = panel->FontSize;
    const QByteArray fontName = panel->FontName;
    const QByteArray kind = panel->GridType.isEmpty() ? calendar.GlobalGridStyle : panel->GridType;
    panel->SetVectorGraphic(CreateCalendarGrid(today.month(), today.year(), kind, calendar.TextBoxPaddingBottom,
                                               calendar.TextBoxPaddingRight, calendar.TextBoxPaddingTop,
                                               calendar.TextBoxPaddingLeft, calendar.Margin,
                                               calendar.ReadDirection == 1, calendar.GetUseShortDayNames(),
                                               calendar.GetStartDayOfWeek(), weekFormat.toUtf8()));
    panel->SetFontSize(fontSize, true);
    panel->SetFontName(fontName, true);
}

// Fits a layout read from a file to the page it will be offered for: a netto layout through
// the book's transfer test, any other through the document's recalculation. A page that holds
// no print area or more than two gives nothing to fit against.
void FitLayoutToPage(TMultiPageDef& document, TPrintDef*& layout, TPageDef& page, bool isLeft)
{
    const int areas = page.PrintDefs.Count();
    if (areas < 1 || areas > 2)
        return;
    if (layout->IsNettoLayout) {
        if (auto* book = dynamic_cast<TPhotoBookDef*>(&document))
            book->AdaptLayoutToPage(layout, &page, isLeft);
    } else {
        document.RecalcLayoutIfNeeded(layout, &page, isLeft);
    }
}

std::array<TCutRect*, kCutTypeCount> DocumentCutRects(const TMultiPageDef& document)
{
    std::array<TCutRect*, kCutTypeCount> rects{};
    for (size_t i = 0; i < rects.size(); ++i)
        rects[i] = document.CutRects[i].get();
    return rects;
}

// The product whose variants are the sizes of the book, and those variants.
std::vector<const TProductItem*> SizeVariants(const TProductItem* product)
{
    std::vector<const TProductItem*> variants;
    if (product == nullptr)
        return variants;
    const TProductItem* node = product->GetFirstLeafProduct();
    while (node != nullptr && node->GetMinBookPages() == 0)
        node = node->Parent;
    if (node == nullptr)
        return variants;
    if (node->Parent != nullptr && node->Parent->Children) {
        for (int i = 0; i < node->Parent->Children->GetCount(); ++i)
            variants.push_back(node->Parent->Children->GetItem(i));
    } else {
        variants.push_back(node);
    }
    return variants;
}

std::unique_ptr<TPhotoBookDef> LoadDefaultBook(const QString& folder)
{
    if (folder.isEmpty())
        return nullptr;
    const QString file = folder + QStringLiteral("Default.pbd");
    if (!QFileInfo(file).isFile())
        return nullptr;
    auto book = std::make_unique<TPhotoBookDef>();
    int64_t version = 10000;
    if (!book->LoadFromFile(file, file, version, -1, -1, {}))
        return nullptr;
    return book;
}

QImage PictureOf(const QString& file)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return {};
    return QImage(file);
}

} // namespace

QStringList& ReportedBookProblems()
{
    static QStringList problems;
    return problems;
}

QString TPhotoBookBase::ProductDataFolder() const
{
    const TProductItem* product = ActiveProductInfo().Product;
    while (product != nullptr && product->ResourceFolder.isEmpty())
        product = product->Parent;
    return product != nullptr ? FolderPath(ExpandPathMacros(product->ResourceFolder)) : QString();
}

QString TPhotoBookBase::GetQuillmarLayoutDatabase() const
{
    return ActiveProductInfo().Product != nullptr ? ProductDataFolder() : QString();
}

const TPhotobookSizeList* TPhotoBookBase::GetSizeList()
{
    if (m_sizeList && !FSizeListStale)
        return m_sizeList.get();
    FSizeListStale = false;
    m_sizeList = std::make_unique<TPhotobookSizeList>();
    if (!IsPhotoBook())
        return m_sizeList.get();
    const IEditorApplication* app = Application();
    for (const TProductItem* variant : SizeVariants(ActiveProductInfo().Product)) {
        const int64_t price = ProductPriceValue([app, variant]() -> float {
            if (app == nullptr)
                return -1;
            TPriceListEntries prices;
            app->GetPriceList(variant, prices);
            if (prices.empty() && variant->Parent != nullptr)
                app->GetPriceList(variant->Parent, prices);
            return prices.empty() ? -1.0f : prices.front().Price;
        });
        m_sizeList->Add(std::make_unique<TPhotobookSize>(variant->GetMinBookPages(), variant->GetMaxSpineFontHeight(),
                                                         variant->GetSpineWidth(), variant->DisplayName, price,
                                                         variant->GetMaxBookPages()));
    }
    return m_sizeList.get();
}

// ---- The lists ----

void TPhotoBookBase::LoadLayouts()
{
    // The filtered list points into the old layouts: it goes first, and a layout view that is
    // set up shows the new ones through its filter again.
    m_filteredLayouts.clear();
    m_ownedFilteredLayouts.clear();
    ReadLayouts();
    if (FLayoutFilterMenu) {
        BuildLayoutFilterMenu();
        LayoutFilterMenuItemClick(-1);
    }
}

void TPhotoBookBase::ReadLayouts()
{
    FLayouts.clear();
    if (!FDocument || AppSwitch(Application(), "disable_static_layouts"))
        return;
    TPhotoBookDef* book = GetPhotoBookDef();
    if (book == nullptr && FDocument->Pages.Count() > 0 && FDocument->Pages.GetItem(0)->PrintDefs.Count() > 1)
        return;
    if (FLayoutsFile.isEmpty() || !QFileInfo(FLayoutsFile).isFile())
        return;
    const TProductItem* product = ActiveProductInfo().Product;
    std::vector<std::unique_ptr<TPrintDef>> layouts =
        LoadProductLayoutsFile(FLayoutsFile, "pb_layouts", ProductLayoutFilter(product, false), false);
    if (layouts.empty())
        return;

    // Two scratch pages the layouts are fitted to: single pages and double pages.
    const int innerIndex = book != nullptr ? std::min(1, FDocument->Pages.Count() - 1) : 0;
    const TPageDef* inner = FDocument->IsValidPageIndex(innerIndex) ? FDocument->Pages.GetItem(innerIndex) : nullptr;
    std::unique_ptr<TPageDef> single = inner ? inner->CreateCopy(nullptr) : nullptr;
    std::unique_ptr<TPageDef> spread = inner ? inner->CreateCopy(nullptr) : nullptr;
    if (book != nullptr && book->ReducedDef && single && spread) {
        const double width = inner->HSize;
        const double height = inner->VSize;
        single->ClearPrintDefs(false);
        auto left = std::make_unique<TPrintDef>(single.get());
        left->HSize = width / 2;
        left->VSize = height;
        left->HCenter = width / 4;
        left->VCenter = height / 2;
        left->Tag = 1;
        single->InsertPrintDef(std::move(left), -1);
        spread->ClearPrintDefs(false);
        auto whole = std::make_unique<TPrintDef>(spread.get());
        whole->HSize = width;
        whole->VSize = height;
        whole->HCenter = width / 2;
        whole->VCenter = height / 2;
        whole->Tag = 4;
        spread->InsertPrintDef(std::move(whole), -1);
    }
    auto* calendar = dynamic_cast<TCalendarDocument*>(FDocument.get());
    for (std::unique_ptr<TPrintDef>& owned : layouts) {
        TPrintDef* layout = owned.get();
        TPageDef* target = layout->IsDoublePage() ? spread.get() : single.get();
        const bool fits = target != nullptr && (book != nullptr || target->PrintDefs.Count() == 1);
        if (fits)
            FitLayoutToPage(*FDocument, layout, *target, !layout->IsRightPage());
        owned->FreeCutRects();
        if (calendar != nullptr)
            PrepareCalendarLayout(*calendar, *owned);
        owned->SetListIndexOnce(int32_t(FLayouts.size()));
        FLayouts.push_back(std::move(owned));
    }
}

void TPhotoBookBase::LoadCoverBackgrounds()
{
    if (!FCoverBackgrounds.empty()) {
        if (TLayoutCache* cache = GetLayoutCache())
            for (const auto& page : FCoverBackgrounds)
                if (page->PrintDefs.Count() > 0)
                    cache->RemoveLayout(page->PrintDefs.GetItem(0));
    }
    FCoverBackgrounds.clear();
    TPhotoBookDef* book = GetPhotoBookDef();
    if (book != nullptr && book->Pages.Count() > 0) {
        if (LoadCoverBackgroundPages(FCoverBkgndsFile, *book->Pages.GetItem(0), FCoverBackgrounds)) {
            book->HasCoverColor = true;
            FFreeCover = false;
        } else {
            // Without cover colours the cover is designed freely.
            FFreeCover = true;
        }
    }
    if (m_templateViews != nullptr)
        m_templateViews->ShowCoverColors(FCoverBackgrounds);
}

void TPhotoBookBase::LoadCoverLayouts()
{
    FCoverLayouts.clear();
    if (!FDocument || FDocument->Pages.Count() == 0 || FCoverLayoutsFile.isEmpty()
        || !QFileInfo(FCoverLayoutsFile).isFile()) {
        if (m_templateViews != nullptr)
            m_templateViews->ShowCoverLayouts(FCoverLayouts);
        return;
    }
    const TMirroring mirroring = BookMirroring(*FDocument);
    const TProductItem* product = ActiveProductInfo().Product;
    std::vector<std::unique_ptr<TPrintDef>> layouts =
        LoadProductLayoutsFile(FCoverLayoutsFile, "pb_cover_layouts", ProductLayoutFilter(product, true), false);
    TPageDef* first = FDocument->Pages.GetItem(0);
    TPrintDef* firstArea = first->PrintDefs.Count() > 0 ? first->PrintDefs.GetItem(0) : nullptr;
    // The layouts are fitted to the cover as it will be cut.
    if (!layouts.empty() && firstArea != nullptr)
        firstArea->AssignCutRects(DocumentCutRects(*FDocument), true, false);
    auto* calendar = dynamic_cast<TCalendarDocument*>(FDocument.get());
    for (std::unique_ptr<TPrintDef>& owned : layouts) {
        std::unique_ptr<TPageDef> page = first->CreateCopy(nullptr);
        if (!page)
            continue;
        page->ClearPrintDefs(false);
        TPrintDef* layout = owned.get();
        FitLayoutToPage(*FDocument, layout, *first, false);
        if (mirroring.Layouts && !owned->RightToLeftCover) {
            owned->MirrorCover();
            if (mirroring.Pages)
                page->MirrorDecorations();
        }
        owned->FreeCutRects();
        TPrintDef* kept = owned.get();
        page->InsertPrintDef(std::move(owned), -1);
        if (calendar != nullptr)
            PrepareCalendarLayout(*calendar, *kept);
        kept->SetListIndexOnce(int32_t(FCoverLayouts.size()));
        FCoverLayouts.push_back(std::move(page));
    }
    if (firstArea != nullptr)
        firstArea->FreeCutRects();
    if (m_templateViews != nullptr)
        m_templateViews->ShowCoverLayouts(FCoverLayouts);
}

// ---- Fonts and pictures ----

void TPhotoBookBase::LoadFonts()
{
    const TFontFamilyTest installed = [this](const QString& family) { return FontFamilyInstalled(family); };
    IEditorApplication* app = Application();
    const QString name = QStringLiteral("PBFonts.dat");
    if (app != nullptr && app->Resources() != nullptr && app->Resources()->ResourceExists(name)) {
        FPBFonts.Clear();
        const std::unique_ptr<QBuffer> stream = app->Resources()->GetResourceStream(name);
        const std::unique_ptr<TXMLDocument> document = ReadXMLDocument(stream.get());
        if (document)
            ReadPBFonts(*document, installed, FPBFonts);
    } else {
        LoadPBFontsFile(ExpandPathMacros(QStringLiteral("{Data}/PBFonts.dat")), installed, FPBFonts);
    }
    LoadSystemFonts(FSystemFonts);
}

const TFontAttrList& TPhotoBookBase::GetFontAttrList() const
{
    const TProductItem* product = ActiveProductInfo().Product;
    return product != nullptr && product->UsesPartialDefTransfer() ? FSystemFonts : FPBFonts;
}

void TPhotoBookBase::LoadOverlayImages()
{
    FBookBindingImage = PictureOf(FBookBindingFile);
    FCoverBindingImage = PictureOf(FCoverBindingFile);
    FPageOverlayImage = PictureOf(FPageOverlayFile);
    FCoverOverlayImage = PictureOf(FCoverOverlayFile);
    FPageOverlayLeftImage = PictureOf(FPageOverlayLeftFile);
    FPageOverlayRightImage = PictureOf(FPageOverlayRightFile);
}

// ---- Cover geometry ----

bool TPhotoBookBase::GetSizeGeometry(const TPhotobookSize* size, double& pageWidth, int& spineTextSize,
                                     double& spineWidth, double& printWidth) const
{
    if (size == nullptr || !IsPhotoBook() || ActiveProductInfo().Product == nullptr)
        return false;
    const std::unique_ptr<TPhotoBookDef> defaultBook = LoadDefaultBook(ProductDataFolder());
    if (!defaultBook)
        return false;
    spineTextSize = size->MaxSpineFontHeight;
    spineWidth = size->SpineWidth;
    return CoverWidthsForSpine(*defaultBook, spineWidth, pageWidth, printWidth);
}

void TPhotoBookBase::FitBookToSize()
{
    TPhotoBookDef* book = GetPhotoBookDef();
    const TPhotobookSizeList* sizes = book ? GetSizeList() : nullptr;
    const TPhotobookSize* size = sizes ? sizes->FindForPageCount(book->GetPageCount()) : nullptr;
    double pageWidth = 0, spineWidth = 0, printWidth = 0;
    int spineTextSize = 0;
    if (size == nullptr || !GetSizeGeometry(size, pageWidth, spineTextSize, spineWidth, printWidth))
        return;
    if (book->SetCoverSizes(spineTextSize, printWidth, pageWidth, spineWidth))
        FModified = true;
}

// ---- The bind ----

int TPhotoBookBase::LoadPhotoBookSettings()
{
    TActiveProductInfo& active = ActiveProductInfo();
    IEditorApplication* app = Application();
    TPhotoBookDef* book = GetPhotoBookDef();
    const QString folder = ProductDataFolder();
    FSizeListStale = true;
    if (book == nullptr) {
        LoadOtherProductSettings(folder, app);
        return -1;
    }

    // 1: a book of a size variant (a book of the cart is priced by the variant of its page
    // count) is edited as its product: its files, sizes and the variant of a new page count
    // belong to the product.
    active.UseTopGroup();

    // 2-3: the reading direction, the photo properties.
    TProductItem* product = active.Product;
    const TMirroring mirroring = BookMirroring(*book);
    if (product != nullptr)
        book->SetPhotoProductProperties(MakePhotoProductProperties(*product, 1));

    // 4: whether the layout library has layouts for the product (the hot paths ask the stored answer).
    const QString database = GetQuillmarLayoutDatabase();
    bool hasLayouts = false;
    try {
        hasLayouts = !database.isEmpty() && QuillmarHasLayouts(database);
    } catch (const std::exception&) {
        hasLayouts = false; // a library that cannot be asked has none
    }
    book->OstrevoAvailable = hasLayouts;
    m_quillmarDatabase = database;
    m_quillmarSupported = hasLayouts;

    // 5: the lists.
    if (product != nullptr) {
        FCoverBkgndsFile = folder + QStringLiteral("CoverBkgnds.pbc");
        LoadCoverBackgrounds();
    }
    FLayoutsFile = folder.isEmpty() ? QString() : folder + QStringLiteral("Layouts.pbl");
    LoadLayouts();
    if (product != nullptr) {
        FCoverLayoutsFile = folder + QStringLiteral("CoverLayouts.pbl");
        LoadCoverLayouts();
    }

    // 6: a new mirrored book's cover cuts change sides.
    if (active.NewDocument && mirroring.Layouts) {
        TCutRect* front = book->GetCutRect(ctCoverFront);
        TCutRect* back = book->GetCutRect(ctCoverBack);
        if (front != nullptr && back != nullptr && front->CutRight != back->CutLeft)
            std::swap(front->CutRight, back->CutLeft);
    }

    // 7: the spine text, a reduced book's cover.
    const TPhotobookSizeList* sizes = GetSizeList();
    if (sizes != nullptr && sizes->Count() > 0)
        book->CoverLabelFontSize = sizes->GetItem(0)->MaxSpineFontHeight;
    if (book->ReducedDef && book->Pages.Count() > 0 && book->Pages.GetItem(0)->PrintDefs.Count() > 0)
        if (const TPrintDef* cover = DefaultCoverLayout(FCoverLayouts))
            book->Pages.GetItem(0)->PrintDefs.GetItem(0)->AssignLayout(cover);

    // 8: the page count within the product's sizes.
    const int oldPageCount = book->GetPageCount();
    if (product != nullptr)
        FitPageCountToProduct(*book, *product);

    // 9-11: binding and overlay pictures, the decorator.
    SetBookPictureFiles(*book, folder);

    // 12: the spine of the book's size.
    const TPhotobookSize* size = sizes != nullptr ? sizes->FindForPageCount(book->GetPageCount()) : nullptr;
    book->CoverLabelFontSize = size != nullptr ? size->MaxSpineFontHeight : 0;
    FitBookToSize();

    // 13: a saved book is checked against the product's template.
    if (!active.NewDocument && product != nullptr)
        CheckAgainstProductTemplate(*book, folder, sizes, app);

    // 14-15: fonts and pictures; the document's fonts against the allowed ones.
    LoadFonts();
    LoadOverlayImages();
    CheckFontsAndWarn(app);
    return oldPageCount;
}

// A calendar's, poster's or collage's lists, pictures and fonts.
void TPhotoBookBase::LoadOtherProductSettings(const QString& folder, IEditorApplication* app)
{
    FCoverBindingFile.clear();
    FBookBindingFile.clear();
    FCoverOverlayFile.clear();
    FPageOverlayFile.clear();
    FPageOverlayLeftFile.clear();
    FPageOverlayRightFile.clear();
    // The page decoration is the calendar's own whether or not its product has a folder; any
    // other product has none. A book's decorator kept from before would frame a calendar in
    // book edges and boards.
    FDecorator.reset();
    QSize room;
    auto* calendar = dynamic_cast<TCalendarDocument*>(FDocument.get());
    if (calendar != nullptr) {
        const QString base = FolderPath(ExpandPathMacros(QStringLiteral("{Data}"))) + QStringLiteral("Images/Calendar/");
        FDecorator = std::make_unique<TPageAreaDecorator>(base, true, QString::fromUtf8(calendar->BindingType));
        // The designer keeps the margin the binding and shadows take, so none is cut at its edge.
        if (m_controls.ProductDesigner != nullptr && calendar->Pages.Count() > 0) {
            const TPageDef* page = calendar->Pages.GetItem(0);
            room = CalendarDecorationRoom(FDecorator->SizesOf(false), QSizeF(page->GetHSize(), page->GetVSize()),
                                          m_controls.ProductDesigner->GetPixelPerMM());
        }
    }
    if (m_controls.ProductDesigner != nullptr) {
        m_controls.ProductDesigner->ExtraSpaceW = room.width();
        m_controls.ProductDesigner->ExtraSpaceH = room.height();
    }
    if (!folder.isEmpty()) {
        FLayoutsFile = folder + QStringLiteral("Layouts.pbl");
        FCoverLayoutsFile = folder + QStringLiteral("CoverLayouts.pbl");
        LoadCoverLayouts();
        if (calendar != nullptr) {
            const QString base = FolderPath(ExpandPathMacros(QStringLiteral("{Data}"))) + QStringLiteral("Images/Calendar/");
            FCoverBindingFile = ResolveBindingImage(base, QString::fromUtf8(calendar->BindingType),
                                                    QStringLiteral("CoverBinding.png"), folder);
            FBookBindingFile = FCoverBindingFile;
        }
        FPageOverlayFile = folder + QStringLiteral("PageOverlay.png");
    } else {
        FLayoutsFile = ExpandPathMacros(QStringLiteral("{Data}\\CollageLayouts.pbl"));
    }
    if (m_controls.ProductDesigner != nullptr)
        m_controls.ProductDesigner->IsDrawPrintAreaMarkerEnabled = false;
    LoadLayouts();
    LoadFonts();
    LoadOverlayImages();
    // A poster's or calendar's text in a font the system lacks asks for another one, as a
    // book's does: left alone it would vanish from the page without a word.
    CheckFontsAndWarn(app);
}

// The book's page count within the product's sizes; the active product takes it.
void TPhotoBookBase::FitPageCountToProduct(TPhotoBookDef& book, const TProductItem& product)
{
    std::vector<TPageCountRange> group;
    for (const TProductItem* variant : SizeVariants(&product))
        group.push_back({variant->GetMinBookPages(), variant->GetMaxBookPages()});
    std::vector<TPageCountRange> own;
    if (product.Children)
        for (int i = 0; i < product.Children->GetCount(); ++i)
            own.push_back({product.Children->GetItem(i)->GetMinBookPages(), product.Children->GetItem(i)->GetMaxBookPages()});
    const TPageCountPlan plan = PlanPageCount(group, own, PrintedPageCount(book));
    // A product without page ranges leaves the book as it is.
    if (plan.Maximum > 0 && plan.Minimum <= plan.Maximum)
        ApplyPageCountPlan(book, plan);
    ActiveProductInfo().SetPageCount(book.GetPageCount());
}

// The binding and overlay pictures of the book's binding and product, and the page decorator.
void TPhotoBookBase::SetBookPictureFiles(const TPhotoBookDef& book, const QString& folder)
{
    const QString base = FolderPath(ExpandPathMacros(QStringLiteral("{Data}"))) + QStringLiteral("Images/PhotoBook/");
    const QString binding = QString::fromUtf8(book.BindingType);
    FBookBindingFile = ResolveBindingImage(base, binding, QStringLiteral("BookBinding.png"), folder);
    FCoverBindingFile = ResolveBindingImage(base, binding, QStringLiteral("CoverBinding.png"), folder);
    FPageOverlayFile = folder.isEmpty() ? QString() : folder + QStringLiteral("PageOverlay.png");
    FPageOverlayLeftFile = folder.isEmpty() ? QString() : folder + QStringLiteral("PageOverlayL.png");
    FPageOverlayRightFile = folder.isEmpty() ? QString() : folder + QStringLiteral("PageOverlayR.png");
    FDecorator = std::make_unique<TPageAreaDecorator>(base, false, binding);
    // A book's page is drawn flat on the designer: no margin kept from a calendar before it.
    if (m_controls.ProductDesigner != nullptr) {
        m_controls.ProductDesigner->ExtraSpaceW = 0;
        m_controls.ProductDesigner->ExtraSpaceH = 0;
    }
    FCoverOverlayFile = folder.isEmpty() ? QString() : folder + QStringLiteral("CoverOverlay.png");

}

// A saved book against the product's template: what was fixed and what is wrong are told; a
// failing check is logged (raised in debug mode).
void TPhotoBookBase::CheckAgainstProductTemplate(TPhotoBookDef& book, const QString& folder,
                                                 const TPhotobookSizeList* sizes, IEditorApplication* app)
{
    try {
        if (const std::unique_ptr<TPhotoBookDef> definition = LoadDefaultBook(folder)) {
            if (!book.CheckAgainstDefinition(*definition, sizes, 1)) {
                FModified = true;
                if (app != nullptr)
                    app->ShowMessageDialogW(QString::fromLatin1(kValidationFixedText), mlLeft, mkInformation,
                                            {TAppMsgDlgBtn::bOK}, 450, 330);
            }
            QStringList problems;
            if (!book.ListDefinitionProblems(*definition, problems)) {
                FModified = true;
                ReportedBookProblems() << problems;
                if (app != nullptr)
                    app->ShowMessageDialogW(QStringLiteral("<html><body>") + QString::fromLatin1(kInvalidPageCountText)
                                                + problems.join(QString()) + QString::fromLatin1(kReviewBooksText)
                                                + QStringLiteral("</body></html>"),
                                            mlHtml, mkInformation, {TAppMsgDlgBtn::bOK}, 450, 330);
            }
        }
    } catch (const std::exception& e) {
        if (IsDebugMode())
            throw;
        LogMessage(QStringLiteral("The photobook validation function had exception: %1")
                       .arg(QString::fromUtf8(e.what()))
                       .toUtf8());
    }
}

// The document's fonts against the allowed ones; an unsupported one kept is told.
void TPhotoBookBase::CheckFontsAndWarn(IEditorApplication* app)
{
    if (CheckDocumentFonts() == 2 && app != nullptr)
        app->ShowMessageDialogW(QString::fromLatin1(kUnsupportedFontsText), mlLeft, mkError, {TAppMsgDlgBtn::bOK},
                                450, 270);
}

} // namespace woc
