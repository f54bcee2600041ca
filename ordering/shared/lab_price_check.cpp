/*
 * Decides whether a price in cents lies within the accepted bounds and, when it does not, raises
 * an exception whose text names the product and the amount.
 */
#include "ordering/shared/lab_price_check.h"

#include "app/core/language_texts.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_text.h"

namespace woc {

bool IsValidLabPrice(int64_t cents)
{
    return cents >= 0 && cents <= kMaxLabPriceCents;
}

void CheckLabPrice(int64_t cents, const QString& product, const QByteArray& sourceTag)
{
    if (IsValidLabPrice(cents))
        return;
    // Negating in unsigned arithmetic keeps the lowest int64_t defined, where -cents would
    // overflow; for -5 the magnitude is 5 and the amount reads "-0.05".
    const uint64_t magnitude = cents < 0 ? 0 - uint64_t(cents) : uint64_t(cents);
    const QString amount = (cents < 0 ? QStringLiteral("-") : QString())
        + QStringLiteral("%1.%2").arg(magnitude / 100).arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    const QString text = TranslateText("The lab's price list was refused: the price %1 of \"%2\" is not a valid price. "
                                       "Please try again later or contact the lab.")
                             .arg(amount, product.isEmpty() ? QStringLiteral("?") : product);
    throw EWOCException::CreateCode(kErrorGeneral, sourceTag, WideToUtf8(text));
}

} // namespace woc
