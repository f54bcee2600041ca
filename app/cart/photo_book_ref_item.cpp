/*
 * Carries a reference to a saved photo book through the cart file and reads that book from disk
 * again for the preview, the validation and the definition check. The two definition methods load
 * the book and its family's definition through one helper and hand them to a pair of functions
 * shared by the whole program; until SetPhotoBookDefinitionChecks installs that pair, books that
 * load simply pass. LoadFrom expects the family's product to be set already, because the variant
 * and the definition folder both follow from it.
 */
#include "app/cart/photo_book_ref_item.h"

#include "app/cart/area_renderer.h"
#include "app/cart/document_files.h"
#include "app/catalogue/product_item.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/log.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

TPhotoBookDefinitionChecks& Checks()
{
    // Built on first use, so start-up code can install the pair without depending on the order in
    // which globals are initialised.
    static TPhotoBookDefinitionChecks checks;
    return checks;
}

// Loads the family's definition and the book; the flag tells whether the family has no cover
// backgrounds.
struct TLoadedBooks {
    std::unique_ptr<TPhotoBookDef> Book;
    std::unique_ptr<TPhotoBookDef> Definition;
    bool CoverBackgroundsMissing = false;
};

TLoadedBooks LoadForCheck(const TPhotoBookRefCartItemData& item)
{
    TLoadedBooks loaded;
    const QString folder = item.GetDefinitionFolder();
    loaded.Definition = LoadPhotoBookDef(folder + QStringLiteral("Default.pbd"), TXMLNode(), false, 0, 0.8f);
    loaded.Book = LoadPhotoBookDef(item.DocumentFileName, TXMLNode(), false, 0, 0.8f);
    loaded.CoverBackgroundsMissing = IsCoverBackgroundsFileMissing(folder);
    return loaded;
}

} // namespace

void SetPhotoBookDefinitionChecks(TPhotoBookDefinitionChecks checks)
{
    Checks() = std::move(checks);
}

TPhotoBookDefinitionChecks PhotoBookModelChecks()
{
    // Both documents must carry the same mode before they are compared, so each function below
    // runs this first.
    const auto setCoverMode = [](TPhotoBookDef& book, TPhotoBookDef& definition, bool coverBackgroundsMissing) {
        book.ConversionMode = coverBackgroundsMissing ? 1 : 0;
        definition.ConversionMode = book.ConversionMode;
    };
    TPhotoBookDefinitionChecks checks;
    checks.Check = [setCoverMode](TPhotoBookDef& book, TPhotoBookDef& definition, bool coverBackgroundsMissing) {
        setCoverMode(book, definition, coverBackgroundsMissing);
        return book.CheckAgainstDefinition(definition, nullptr, 1);
    };
    // The unnamed flag has no effect on this listing; it is there to fit the signature.
    checks.ListProblems = [setCoverMode](TPhotoBookDef& book, TPhotoBookDef& definition, bool coverBackgroundsMissing,
                                         bool, QStringList& problems) {
        setCoverMode(book, definition, coverBackgroundsMissing);
        return book.ListDefinitionProblems(definition, problems);
    };
    return checks;
}

bool IsCoverBackgroundsFileMissing(const QString& folder)
{
    // QDir takes an empty path as the current directory, so this case is answered before the
    // listing.
    if (folder.isEmpty())
        return true;
    QString path = ExpandPathMacros(folder);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A folder that does not exist gives an empty list, for which none_of is true, so it counts as
    // having no cover backgrounds.
    const QStringList names = QDir(path).entryList(QDir::Files | QDir::Hidden);
    return std::none_of(names.begin(), names.end(), [](const QString& name) {
        return name.compare(QLatin1String("CoverBkgnds.pbc"), Qt::CaseInsensitive) == 0;
    });
}

// The result points at the item's own member, which the next call overwrites. A null image stands
// for an empty file name, a book without a page, a page without size or a std::exception on the
// way.
QImage* TPhotoBookRefCartItemData::GetPreviewBitmap()
{
    PreviewBitmap = QImage();
    if (DocumentFileName.isEmpty())
        return &PreviewBitmap;
    try {
        std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(DocumentFileName);
        TPhotoBookDef book;
        const TXMLNode root = document ? book.FindRootNode(*document) : TXMLNode();
        const TXMLNode first = root.IsNull() ? TXMLNode() : root.FindChild("page_def");
        if (first.IsNull())
            return &PreviewBitmap;
        // The page is built on the local book and must not outlive it; being declared later, it is
        // destroyed first.
        TProductPageDef page(&book);
        int64_t version = 10000;
        QString folder = GetDocumentFilesFolder(DocumentFileName, false);
        page.LoadFrom(first, folder, version, TFileCheck());
        const double w = page.GetHSize();
        const double h = page.GetVSize();
        if (w <= 0 || h <= 0)
            return &PreviewBitmap;
        // The height is fixed and the width follows the page: a 400 by 200 spread gives 300
        // pixels, and the right 150 become the preview. At 301 pixels half is still 150, so the
        // last column is left out.
        const int width = int(std::nearbyint(150.0 * w / h));
        QImage whole(std::max(1, width), 150, QImage::Format_RGB888);
        whole.fill(Qt::white);
        {
            // The inner block ends the painter before the image is copied. The scale comes from
            // the rounded pixel width, so the page spans the image exactly.
            QPainter painter(&whole);
            RenderAreaAtZoom(painter, page, whole.width() / w);
        }
        // The front cover: the right half of the spread, its width rounded down.
        const int half = whole.width() / 2;
        PreviewBitmap = whole.copy(half, 0, std::max(1, half), whole.height());
    } catch (const std::exception& e) {
        LogMessage(QByteArray("photo book preview: ") + e.what());
        PreviewBitmap = QImage();
    }
    return &PreviewBitmap;
}

void TPhotoBookRefCartItemData::Validate()
{
    // Errors of an earlier run must not stay. A null book is reported like one without photos.
    Errors->Clear();
    std::unique_ptr<TPhotoBookDef> book = LoadPhotoBookDef(DocumentFileName, TXMLNode(), false, -1, -1);
    if (!book || book->HasNoPhotos(true, true))
        Errors->Add(3005);
}

bool TPhotoBookRefCartItemData::SaveTo(const TXMLNode& node)
{
    TXMLNode item(node);
    WriteCartFileVersion(item);
    item.SetAttribute("filename", DocumentFileName);
    item.SetAttribute("original_filename", OriginalFileName);
    SetAttrInt(item, "pagecount", BookPageCount);
    if (Product)
        item.SetAttribute("display_name_after_product_deletion", Product->FindXchgOwner()->DisplayName);
    return true;
}

bool TPhotoBookRefCartItemData::LoadFrom(const TXMLNode& node)
{
    DocumentFileName = node.GetAttribute("filename");
    OriginalFileName = node.GetAttribute("original_filename");
    int32_t value = 0;
    BookPageCount = TryStrToInt32(node.GetAttribute("pagecount"), value) ? value : 0;
    // Needs the page count read above. The display name is read after SetProduct, so the name from
    // the cart file is the one that stays.
    if (Product)
        SetProduct(FindBookProductForPageCount(*Product, BookPageCount));
    Quantity = TryStrToInt32(node.GetAttribute("quantity"), value) ? value : 0;
    DisplayName = node.GetAttribute("display_name_after_product_deletion");
    if (DisplayName.trimmed().isEmpty())
        DisplayName = node.GetAttribute("display_name");
    return Product != nullptr;
}

QString TPhotoBookRefCartItemData::GetDefinitionFolder() const
{
    if (!Product)
        return {};
    const QString folder = ExpandPathMacros(Product->GetTopGroup()->ResourceFolder);
    return IncludeTrailingSlash(folder);
}

bool TPhotoBookRefCartItemData::CheckDefinition()
{
    // The check works on copies that are dropped on return, so what it adapts in the book is not
    // written to the file here.
    TLoadedBooks loaded = LoadForCheck(*this);
    if (!loaded.Book || !loaded.Definition)
        return false;
    const TPhotoBookDefinitionChecks& checks = Checks();
    return !checks.Check || checks.Check(*loaded.Book, *loaded.Definition, loaded.CoverBackgroundsMissing);
}

// False with nothing added to the list can mean that the book or the definition did not load, so
// callers should not take an empty list as a pass.
bool TPhotoBookRefCartItemData::ListDefinitionProblems(bool flag, QStringList& problems)
{
    TLoadedBooks loaded = LoadForCheck(*this);
    if (!loaded.Book || !loaded.Definition)
        return false;
    const TPhotoBookDefinitionChecks& checks = Checks();
    return !checks.ListProblems
           || checks.ListProblems(*loaded.Book, *loaded.Definition, loaded.CoverBackgroundsMissing, flag, problems);
}

} // namespace woc
