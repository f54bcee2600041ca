/*
 * Copies the flags, usage bits and content state of pages and print areas out of the product model
 * into plain fact structs. PageListFactsOf runs PageFactsOf on the pages in list order, so a
 * position in its result is also the page's index in the document.
 */
#include "editor/photobook/editor_snapshot.h"

#include "model/documents/multi_page_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

namespace woc {

TPageFacts PageFactsOf(const TPageDef& page)
{
    TPageFacts facts;
    facts.Collage = page.Collage;
    facts.FixedLayout = page.FixedLayout;
    facts.FixedLayoutMode = page.FixedLayoutMode;
    facts.Fixed = page.Fixed;
    facts.Cover = page.IsCover;
    // Keeps the low three bits of Tag and drops the rest: a Tag of 13 gives 5. The print areas
    // below are masked the same way, in PrintDefs order.
    facts.UsageBits = page.Tag & 0x7;
    for (int i = 0; i < page.PrintDefs.Count(); ++i)
        facts.PrintAreaUsage.push_back(page.PrintDefs.GetItem(i)->Tag & 0x7);
    facts.HasContent = page.HasContent();
    facts.Empty = page.IsEmpty(false);
    return facts;
}

TPrintAreaFacts PrintAreaFactsOf(const TPrintDef& area)
{
    TPrintAreaFacts facts;
    facts.UsageBits = area.Tag & 0x7;
    facts.Fixed = area.Fixed;
    facts.OstrevoEnabled = area.IsOstrevoEnabled();
    facts.PictureFrameCount = area.PictureDefs.Count();
    facts.OnPage = area.GetPageDef() != nullptr;
    facts.HasContent = area.HasContent();
    return facts;
}

std::vector<TPageFacts> PageListFactsOf(const TMultiPageDef& document)
{
    std::vector<TPageFacts> pages;
    pages.reserve(size_t(document.Pages.Count()));
    for (int i = 0; i < document.Pages.Count(); ++i)
        pages.push_back(PageFactsOf(*document.Pages.GetItem(i)));
    return pages;
}

} // namespace woc
