#pragma once
// What the catalogue asks of the product model's documents: the page document of a catalogue
// product made from its "conf" templates, copies of it, the calendar marks of its pages, their
// layout modes and the picture file names of their areas.
//
// The catalogue holds a product's pages as a TProductMultiPageDef but never touches the
// document itself: every operation goes through the installed ICataloguePages, which the
// product model provides. While none is installed the catalogue reads no pages ("conf"
// elements are skipped, one report-log line per catalogue) and the picture handling of
// overrides, copies and calendar months does nothing.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace woc {

class TAreaDef;
class TPageDef;
class TProductMultiPageDef;
class TXMLNode;

class ICataloguePages {
public:
    virtual ~ICataloguePages() = default;

    // A new empty document, owned by the caller until FreeDocument.
    virtual TProductMultiPageDef* NewDocument() = 0;
    virtual void FreeDocument(TProductMultiPageDef* document) = 0;
    // A new document with the content of the source (a whole copy).
    virtual TProductMultiPageDef* CopyDocument(const TProductMultiPageDef& source) = 0;
    // Appends `pageCount` pages read from the conf element (usage numbers 101, 102, ...), the
    // mask file as the second picture of each page, and records the product's full id.
    virtual void AddConfPages(TProductMultiPageDef& document, const TXMLNode& conf, const QString& baseFolder,
                              const QByteArray& maskFile, int pageCount, const QByteArray& fullId) = 0;

    virtual int GetPageCount(const TProductMultiPageDef& document) = 0;
    virtual TPageDef* GetPage(const TProductMultiPageDef& document, int index) = 0;
    // The page's `calendar` mark and its `def_bg_color` text (a product page's fields).
    virtual bool IsCalendarPage(const TPageDef& page) = 0;
    virtual QByteArray GetDefaultBackgroundColor(const TPageDef& page) = 0;
    // Fit-in (2) or fill-in (1) layout for the page; 0 when the flag is false.
    virtual void SetFitInLayout(TPageDef& page, bool on) = 0;
    virtual void SetFillInLayout(TPageDef& page, bool on) = 0;
    // The area's photo file names: every occurrence of the old text replaced (for a page, on
    // its print areas first) within the usage bounds; true when a name changed.
    virtual bool ReplaceInPhotoFileNames(TAreaDef& area, const QString& oldText, const QString& newText,
                                         int32_t highestUsage, int32_t lowestUsage, bool fitIn) = 0;
    // Puts the file into the area's photo; fitted inside with `fitIn`, else covering.
    virtual void SetPhotoFile(TAreaDef& area, const QString& fileName, bool fitIn) = 0;
};

// The process-wide page services (not owned); nullptr removes them.
void SetCataloguePages(ICataloguePages* pages);
ICataloguePages* GetCataloguePages();

// Frees a product's page document through the services that made it.
struct TCataloguePagesDeleter {
    ICataloguePages* Pages = nullptr;
    void operator()(TProductMultiPageDef* document) const;
};
using TCataloguePagesPtr = std::unique_ptr<TProductMultiPageDef, TCataloguePagesDeleter>;

} // namespace woc
