#pragma once
// The application's catalogue: read from the data folder into the application object's Products,
// and handed to the price texts as the product side of their price source. Main thread.

#include <memory>

namespace woc {

class IPriceSource;
class TCataloguePriceSource;
class TProductItemList;
class TWOCApp;

// Reads "Products.dat" from the application's data folder and replaces the catalogue; the
// process-wide price source then answers from it. A refused file raises and leaves the previous
// catalogue in place.
void ReadAppCatalogue(TWOCApp& app);
// Replaces the application's catalogue (none removes it) and installs the price source.
void SetAppCatalogue(TWOCApp& app, std::unique_ptr<TProductItemList> catalogue);
// The process-wide price source over the application's catalogue; the protocol adds its prices
// with SetPrices.
TCataloguePriceSource& GetCataloguePriceSource();

} // namespace woc
