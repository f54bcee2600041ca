#pragma once
// The exchange settings file "XChg.dat": the articles under which the lab sells the products of
// the catalogue ("xchg" elements, read by the article class registered for their type) and the
// configuration of the order protocols ("protocol_config" elements, left to the protocols).
//
// The order interface keeps the document and the articles; it reads them when it is made and
// again before a product update. Main thread.

#include "app/catalogue/xchg.h"

#include <memory>

namespace woc {

class TECResourceManager;
class TXMLDocument;

struct TExchangeSettings {
    // The document last read; kept when the file is gone on a later read.
    std::unique_ptr<TXMLDocument> Document;
    TXchgList Articles;
};

inline constexpr char kExchangeSettingsFile[] = "XChg.dat";

// Reads "XChg.dat" through the resource manager (its stored form undone) and rebuilds the
// articles from the "xchg" children of the document element (names ignoring case). When the
// file is not found the document read before stays; with no document at all it raises
// std::runtime_error "could not read from Xchg.dat". The first article that cannot be read
// (no type, no class for its type, an error of the class's reading) ends the list there: the
// articles before it stay, the caller sees no error, and the report log names the element's
// position and the reason.
void ReadExchangeSettings(TExchangeSettings& settings, TECResourceManager& resources);

// The article part of the reading on a document already read; for tests and the fuzz target.
void ReadExchangeArticles(const TXMLDocument& document, TXchgList& articles);

} // namespace woc
