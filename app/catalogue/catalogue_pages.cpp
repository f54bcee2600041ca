/*
 * Holds the installed page services without owning them; a document's deleter uses the services
 * stored in it, not the ones installed now.
 */
#include "app/catalogue/catalogue_pages.h"

namespace woc {

namespace {
ICataloguePages* g_pages = nullptr;
} // namespace

void SetCataloguePages(ICataloguePages* pages)
{
    g_pages = pages;
}

ICataloguePages* GetCataloguePages()
{
    return g_pages;
}

void TCataloguePagesDeleter::operator()(TProductMultiPageDef* document) const
{
    if (document != nullptr && Pages != nullptr)
        Pages->FreeDocument(document);
}

} // namespace woc
