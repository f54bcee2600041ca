#pragma once
// The parts of the editor snapshot (editor_action_rules.h) that come straight from the product
// model: the facts of a page and of a print area, and the page list of a document. The
// controller adds what only it knows (the designer's selection, the views, the settings).

#include "editor/photobook/editor_action_rules.h"

#include <vector>

namespace woc {

class TMultiPageDef;
class TPageDef;
class TPrintDef;

TPageFacts PageFactsOf(const TPageDef& page);
TPrintAreaFacts PrintAreaFactsOf(const TPrintDef& area);
// The facts of every page of the document, in page-list order.
std::vector<TPageFacts> PageListFactsOf(const TMultiPageDef& document);

} // namespace woc
