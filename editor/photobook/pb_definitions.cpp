/*
 * Reads product definition files into fonts, layouts and cover pages, and works out page-count
 * limits and cover widths for a photo book. The file loaders check that the file exists, parse it
 * and walk the children of one list node, skipping elements with other names. Results are built as
 * unique_ptr objects that the caller or the font list owns. Page counts take two steps:
 * PlanPageCount only calculates, and ApplyPageCountPlan then changes the book.
 */
#include "editor/photobook/pb_definitions.h"

#include "foundation/text/small_helpers.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_mask.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace woc {

// ---- Fonts ----

int TFontAttr::GetSize(int index) const
{
    // An index outside the list gives 0, which ParseFontSizeList never yields as a size.
    return index >= 0 && index < Sizes.size() ? Sizes.at(index) : 0;
}

TFontAttr* TFontAttrList::GetItem(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

// Compares the decoded text, so case is ignored for letters outside ASCII too. Add does not reject
// duplicates; the first match wins. The list keeps ownership of the returned font, so the pointer
// must not be used after Clear.
TFontAttr* TFontAttrList::FindByName(const QByteArray& name) const
{
    const QString wanted = QString::fromUtf8(name);
    for (const auto& item : m_items) {
        if (QString::fromUtf8(item->Name).compare(wanted, Qt::CaseInsensitive) == 0)
            return item.get();
    }
    return nullptr;
}

void TFontAttrList::Add(std::unique_ptr<TFontAttr> item)
{
    if (item)
        m_items.push_back(std::move(item));
}

QList<int> ParseFontSizeList(const QString& text)
{
    QList<int> sizes;
    for (const QString& part : text.split(u',')) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        // Parts that are not whole numbers above zero are dropped, while order and duplicates
        // stay: "8, 10,x,-3" gives 8 and 10.
        if (ok && value > 0)
            sizes.append(value);
    }
    return sizes;
}

// Appends to the list without clearing it, so several documents can be read one after another;
// LoadPBFontsFile does the clearing.
void ReadPBFonts(const TXMLDocument& document, const TFontFamilyTest& isInstalled, TFontAttrList& list)
{
    const TXMLNode root = document.DocumentElement();
    if (!root)
        return;
    for (const TXMLNode& node : root.ChildNodes()) {
        if (!node.IsElement() || node.NodeName() != "font")
            continue;
        auto font = std::make_unique<TFontAttr>();
        font->Name = GetAttrWideStrDef(node, "name", {}).toUtf8();
        font->CanBold = GetAttrBoolDef(node, "can_bold", true);
        font->CanItalic = GetAttrBoolDef(node, "can_italic", true);
        font->CanUnderline = GetAttrBoolDef(node, "can_underline", true);
        for (const TXMLNode& child : node.ChildNodes()) {
            if (child.IsElement() && child.NodeName() == "size")
                font->Sizes.append(GetAttrIntDef(child, "value", 0));
        }
        // Without a test function each font is kept, installed or not.
        if (isInstalled && !isInstalled(QString::fromUtf8(font->Name)))
            continue;
        list.Add(std::move(font));
    }
}

void LoadPBFontsFile(const QString& fileName, const TFontFamilyTest& isInstalled, TFontAttrList& list)
{
    // Cleared before the file is checked, so a missing or unreadable file leaves an empty list and
    // not the previous fonts.
    list.Clear();
    if (!QFileInfo(fileName).isFile())
        return;
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(fileName);
    if (document)
        ReadPBFonts(*document, isInstalled, list);
}

void LoadSystemFonts(TFontAttrList& list)
{
    list.Clear();
    const QList<int> sizes = ParseFontSizeList(QString::fromLatin1(kDefaultFontSizes));
    QStringList families;
    ListInstalledFontFamilies(families);
    for (const QString& family : families) {
        auto font = std::make_unique<TFontAttr>();
        // One call both tests the family and receives the three style flags through the pointers,
        // which is why the font object is created before the test.
        if (!IsFontUsable(family, &font->CanBold, &font->CanItalic, &font->CanUnderline))
            continue;
        font->Name = family.toUtf8();
        font->Sizes = sizes;
        list.Add(std::move(font));
    }
}

// ---- Binding pictures ----

bool IsSingleFolderName(const QString& name)
{
    // The name becomes one level of a path, so separators, the two dot names and a null character
    // are refused; with them the joined path could leave the base folder.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\')
           && !name.contains(QChar(0));
}

namespace {

QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    QString path = QDir::fromNativeSeparators(folder);
    // Outside Windows, fromNativeSeparators leaves backslashes alone, so they are replaced here as
    // well. Only the folder is converted; the name is appended as it is.
    path.replace(u'\\', u'/');
    if (!path.endsWith(u'/'))
        path += u'/';
    return path + name;
}

} // namespace

QString ResolveBindingImage(const QString& baseFolder, const QString& bindingType, const QString& fileName,
                            const QString& productFolder)
{
    const QString own = JoinPath(productFolder, fileName);
    // Without a product folder, the joined path is the bare file name, which would be looked up in
    // the working directory; the first test prevents that.
    if (!productFolder.isEmpty() && QFileInfo(own).isFile())
        return own;
    QString type = bindingType.trimmed();
    if (!IsSingleFolderName(type))
        type = QStringLiteral("HC");
    const QString typed = JoinPath(JoinPath(baseFolder, type), fileName);
    if (QFileInfo(typed).isFile())
        return typed;
    // The last choice is returned without checking that it exists, so the caller must be ready for
    // a path with no file behind it.
    return JoinPath(baseFolder, fileName);
}

// ---- Layouts ----

QStringList LayoutKeywordsForProduct(const QStringList& keywords, const TLayoutFilter& filter)
{
    const QString own = QStringLiteral("#") + filter.ProductId;
    // Comes before the cover rule, so a layout without keywords gets the product's own keyword
    // under either rule.
    if (keywords.isEmpty())
        return {own};
    if (filter.CoverRule)
        return keywords;
    // For product 12, the keywords "#lfa" alone become "#lfa" and "#12", while "#lfa" with "x"
    // stay as they are, because one keyword without the prefix is enough to stop the addition.
    const bool allLocal = std::all_of(keywords.begin(), keywords.end(),
                                      [](const QString& keyword) { return keyword.startsWith(u"#lf"); });
    QStringList result = keywords;
    if (allLocal)
        result.append(own);
    return result;
}

bool LayoutSuitsProduct(const QStringList& keywords, const QStringList& exclusiveProductIds, const TLayoutFilter& filter)
{
    return ProductIdListsMatch(keywords, filter.ProductKeywords)
           && TextMatchesAnyFilter(exclusiveProductIds, filter.ProductId);
}

namespace {

// Definition files carry no version of their own: they are read as format 1.0.
constexpr int64_t kDefinitionFileVersion = 10000;

} // namespace

std::vector<std::unique_ptr<TPrintDef>> ReadProductLayouts(const TXMLDocument& document, const QByteArray& listNode,
                                                           const TLayoutFilter& filter, const QString& folder)
{
    std::vector<std::unique_ptr<TPrintDef>> layouts;
    const TXMLNode root = document.DocumentElement();
    if (!root)
        return layouts;
    // The list may be the root element itself or a child of it.
    const TXMLNode list = root.NodeName() == listNode ? root : root.FindChild(listNode);
    if (!list)
        return layouts;
    for (const TXMLNode& node : list.ChildNodes()) {
        if (!node.IsElement() || node.NodeName() != "print_def")
            continue;
        auto layout = std::make_unique<TPrintDef>(nullptr);
        // Set anew for each node, so reading one layout cannot affect the version the next one is
        // read with.
        int64_t version = kDefinitionFileVersion;
        layout->LoadFrom(node, folder, version, {});
        // The keywords must be completed before the test below, which reads them; the completed
        // list also stays in the returned layout.
        layout->Keywords = LayoutKeywordsForProduct(layout->Keywords, filter);
        if (LayoutSuitsProduct(layout->Keywords, layout->ExclusiveProductIds, filter))
            layouts.push_back(std::move(layout));
    }
    return layouts;
}

std::vector<std::unique_ptr<TPrintDef>> LoadProductLayoutsFile(const QString& fileName, const QByteArray& listNode,
                                                               const TLayoutFilter& filter, bool disableStaticLayouts)
{
    if (disableStaticLayouts || !QFileInfo(fileName).isFile())
        return {};
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(fileName);
    if (!document)
        return {};
    // The file's own folder goes along as the folder the layouts are loaded with.
    return ReadProductLayouts(*document, listNode, filter, QFileInfo(fileName).absolutePath());
}

// ---- Cover colours ----

bool LoadCoverBackgroundPages(const QString& fileName, const TPageDef& coverPage,
                              std::vector<std::unique_ptr<TPageDef>>& pages)
{
    // The result tells only whether the file exists: one that cannot be parsed or has no list
    // gives true with no pages. Pages from an earlier call are dropped in each case.
    pages.clear();
    if (!QFileInfo(fileName).isFile())
        return false;
    const std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(fileName);
    const TXMLNode root = document ? document->DocumentElement() : TXMLNode();
    if (!root)
        return true;
    const TXMLNode list = root.NodeName() == "pb_cover_bkgnds" ? root : root.FindChild("pb_cover_bkgnds");
    if (!list)
        return true;
    const QString folder = QFileInfo(fileName).absolutePath();
    for (const TXMLNode& node : list.ChildNodes()) {
        if (!node.IsElement() || node.NodeName() != "photo_def")
            continue;
        // Each entry gets its own copy of the cover page and loads its photo into that copy, so
        // coverPage itself is not changed.
        std::unique_ptr<TPageDef> page = coverPage.CreateCopy(nullptr);
        if (!page)
            continue;
        if (!page->Photo)
            page->Photo = std::make_unique<TPhotoDef>(page.get());
        int64_t version = kDefinitionFileVersion;
        page->Photo->LoadFrom(node, folder, version, {});
        pages.push_back(std::move(page));
    }
    return true;
}

// ---- Page count ----

TPageCountPlan PlanPageCount(const std::vector<TPageCountRange>& groupVariants,
                             const std::vector<TPageCountRange>& ownVariants, int bookPageCount)
{
    // Without group variants all three values stay at the book's present count.
    TPageCountPlan plan{bookPageCount, bookPageCount, bookPageCount};
    if (groupVariants.empty())
        return plan;
    plan.Minimum = groupVariants.front().Minimum;
    plan.Maximum = groupVariants.front().Maximum;
    for (const TPageCountRange& range : groupVariants) {
        plan.Minimum = std::min(plan.Minimum, range.Minimum);
        plan.Maximum = std::max(plan.Maximum, range.Maximum);
    }
    plan.TargetMinimum = plan.Minimum;
    // Applies only strictly between the limits; at or beyond either one the target stays at the
    // minimum. With group and own ranges of 24 to 48 and 50 to 96, a book of 30 pages gets the
    // target 48, the top of its range. A book of 49 lies in no range and keeps 49. The first
    // matching range wins.
    if (bookPageCount > plan.Minimum && bookPageCount < plan.Maximum) {
        plan.TargetMinimum = bookPageCount;
        for (const TPageCountRange& range : ownVariants) {
            if (bookPageCount >= range.Minimum && bookPageCount <= range.Maximum) {
                plan.TargetMinimum = range.Maximum;
                break;
            }
        }
    }
    return plan;
}

int PrintedPageCount(const TPhotoBookDef& book)
{
    return book.EntryCountToPageCount(book.Pages.Count());
}

int ApplyPageCountPlan(TPhotoBookDef& book, const TPageCountPlan& plan)
{
    // Read before the limits are set, so the result is the count from before the change.
    const int oldCount = PrintedPageCount(book);
    book.SetPageCountLimits(plan.TargetMinimum, plan.Maximum, true, true);
    // The first call uses the target as the lower limit; this one puts the real minimum back. A
    // plan with minimum 24, maximum 96 and target 48 sets 48 to 96 and then 24 to 96.
    if (plan.TargetMinimum != plan.Minimum)
        book.SetPageCountLimits(plan.Minimum, plan.Maximum, false, false);
    return oldCount;
}

// ---- Cover geometry ----

bool CoverWidthsForSpine(const TPhotoBookDef& defaultBook, double spineWidth, double& pageWidth, double& printWidth)
{
    const TPageDef* cover = defaultBook.Pages.Count() > 0 ? defaultBook.Pages.GetItem(0) : nullptr;
    const TPrintDef* area = cover && cover->PrintDefs.Count() > 0 ? cover->PrintDefs.GetItem(0) : nullptr;
    // Both output widths are left untouched when there is no cover or it has no print area.
    if (!area)
        return false;
    // Both widths change by the same amount: a default spine of 10 and a new one of 14 add 4 to
    // each, and a thinner spine makes them smaller.
    const double difference = spineWidth - defaultBook.SpineWidth;
    pageWidth = cover->HSize + difference;
    printWidth = area->HSize + difference;
    return true;
}

} // namespace woc
