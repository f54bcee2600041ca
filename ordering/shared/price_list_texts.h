#pragma once
// The header and bottom texts of the XTCI protocol's price list. Until the prices page replaces
// them the protocol uses its own (the price change notice above, nothing below); the page puts
// in its resource formats, filled with the date of the price data. Any thread reads them.

#include <QString>

namespace woc {

void SetPriceListTexts(const QString& header, const QString& bottom);
// False while the texts were never replaced; `header` and `bottom` then stay as given.
bool GetPriceListTexts(QString& header, QString& bottom);
// Back to the protocol's own texts (tests).
void ResetPriceListTexts();

} // namespace woc
