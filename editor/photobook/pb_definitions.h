#pragma once
// The files a product's data folder gives the photo book editor: page and cover layouts, cover
// colours, the binding pictures and the fonts texts may use. Readers and small rules only; the
// editor's controller decides when to call them and owns what they return.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TXMLDocument;
class TPageDef;
class TPrintDef;
class TPhotoBookDef;

// ---- Fonts ----

// One font family a text may use, with its allowed sizes in list order.
class TFontAttr {
public:
    int Count() const { return int(Sizes.size()); }
    // 0 outside the list.
    int GetSize(int index) const;

    QByteArray Name;
    bool CanBold = true;
    bool CanItalic = true;
    bool CanUnderline = true;
    QList<int> Sizes;
};

class TFontAttrList {
public:
    int Count() const { return int(m_items.size()); }
    // None outside the list.
    TFontAttr* GetItem(int index) const;
    // The first font whose name equals `name` ignoring case (both read as UTF-8), none when absent.
    TFontAttr* FindByName(const QByteArray& name) const;
    void Add(std::unique_ptr<TFontAttr> item);
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TFontAttr>> m_items;
};

// Whether a font family is installed; the editor passes IsGPFontFamilyAvailable.
using TFontFamilyTest = std::function<bool(const QString& family)>;

// The sizes offered for every installed font when the product names none.
inline constexpr char kDefaultFontSizes[] = "8,9,10,11,12,13,14,16,18,20,22,24,26,28,36,48,72";

// The positive whole numbers of a comma list, in order; anything else is skipped.
QList<int> ParseFontSizeList(const QString& text);

// Appends the `font` children of the document's root element (PBFonts.dat): a family the test
// does not know is left out, a font without `size` children keeps an empty size list. A size or
// switch that is no number or Boolean raises from the XML layer.
void ReadPBFonts(const TXMLDocument& document, const TFontFamilyTest& isInstalled, TFontAttrList& list);
// Clears the list and reads the file in any stored form; a missing file leaves it empty.
void LoadPBFontsFile(const QString& fileName, const TFontFamilyTest& isInstalled, TFontAttrList& list);
// Clears the list and adds every installed family with a regular style, its style switches as
// installed and the default sizes.
void LoadSystemFonts(TFontAttrList& list);

// ---- Binding pictures ----

// True for a single folder name: not empty, no separator, not "." or "..".
bool IsSingleFolderName(const QString& name);
// The binding picture to paint: the product folder's own file when it exists; else the file in
// the binding type's folder below `baseFolder` ("HC" for an empty type) when it exists; else the
// file in `baseFolder` itself. A binding type that is not a single folder name reads as "HC",
// so that a document cannot point the lookup outside the picture folder.
QString ResolveBindingImage(const QString& baseFolder, const QString& bindingType, const QString& fileName,
                            const QString& productFolder);

// ---- Layouts ----

// What decides which layouts of a file suit the edited product.
struct TLayoutFilter {
    QString ProductId;
    // The keywords of the product's group.
    QStringList ProductKeywords;
    // Cover layouts: only a layout without keywords gets the product's own keyword; page layouts
    // also get it when every keyword begins with "#lf".
    bool CoverRule = false;
};

// The keywords a layout is judged by: "#" + product id added as the filter's rule says.
QStringList LayoutKeywordsForProduct(const QStringList& keywords, const TLayoutFilter& filter);
// The layout's (already completed) keywords match the group's, and its exclusive product ids
// (empty: any) accept the product id.
bool LayoutSuitsProduct(const QStringList& keywords, const QStringList& exclusiveProductIds, const TLayoutFilter& filter);

// The `print_def` children of the document's `listNode` element ("pb_layouts" or
// "pb_cover_layouts") that suit the product, in file order, with their keywords completed. Not
// yet fitted to a page: the editor does that with the book at hand. Picture names are relative
// to `folder`.
std::vector<std::unique_ptr<TPrintDef>> ReadProductLayouts(const TXMLDocument& document, const QByteArray& listNode,
                                                           const TLayoutFilter& filter, const QString& folder = {});
// The same from a file: nothing when static layouts are switched off or the file is missing.
std::vector<std::unique_ptr<TPrintDef>> LoadProductLayoutsFile(const QString& fileName, const QByteArray& listNode,
                                                               const TLayoutFilter& filter, bool disableStaticLayouts);

// ---- Cover colours ----

// The cover colours of "CoverBkgnds.pbc": one copy of `coverPage` per `photo_def` child of
// `pb_cover_bkgnds`, with that element as its background picture. False when the file is
// missing: the book's cover is then freely editable.
bool LoadCoverBackgroundPages(const QString& fileName, const TPageDef& coverPage,
                              std::vector<std::unique_ptr<TPageDef>>& pages);

// ---- Page count ----

struct TPageCountRange {
    int Minimum = 0;
    int Maximum = 0;
};

// The page-count limits a book is brought to.
struct TPageCountPlan {
    int Minimum = 0;       // the smallest minimum over the product group's variants
    int Maximum = 0;       // the largest maximum over them
    int TargetMinimum = 0; // what the book is padded to
};

// A book whose count lies strictly inside the group's span is padded to the top of the product's
// own variant that holds its count (its count when none does); any other to the group's minimum.
// Without variants every bound is the book's count.
TPageCountPlan PlanPageCount(const std::vector<TPageCountRange>& groupVariants,
                             const std::vector<TPageCountRange>& ownVariants, int bookPageCount);
// The printed pages of the book, as its page-count limits count them.
int PrintedPageCount(const TPhotoBookDef& book);
// Applies the plan: pads to the target minimum, cuts from the end down to the maximum, then sets
// the limits back to the group's span without cutting. Returns the count the book had before.
int ApplyPageCountPlan(TPhotoBookDef& book, const TPageCountPlan& plan);

// ---- Cover geometry ----

// The cover page and cover print area widths of a book with the spine, from the product's default
// book: its cover page's and first print area's widths grown by the difference of the spines.
// False when the default book has no cover page with a print area.
bool CoverWidthsForSpine(const TPhotoBookDef& defaultBook, double spineWidth, double& pageWidth, double& printWidth);

} // namespace woc
