// The operations of pages and print areas that need the document's class, which lives above them.

#include "model/documents/multi_page_def.h"

namespace woc {

int TPageDef::GetPageIndex() const
{
    const TMultiPageDef* document = GetDocument();
    return document ? document->Pages.IndexOf(this) : -1;
}

} // namespace woc
