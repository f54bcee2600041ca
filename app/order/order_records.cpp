/*
 * Answers three small questions about an order and its card brand from the arguments alone, so the
 * functions hold no state and can be called in any order.
 */
#include "app/order/order_records.h"

#include "app/order/price_list_types.h"
#include "foundation/text/utf8_text.h"

#include <array>

namespace woc {

namespace {
// Card types that ask for the holder's birth date.
constexpr std::array<const char*, 1> kBirthdayCardTypes = {"CartePass"};
} // namespace

QString GetOrderLoginName(const TWOCOrder& order, const TProtocolFeatures& features)
{
    const TWOCUserAccountAltData& alt = order.AccountAltData;
    // Both texts must be set; a GUID without an e-mail address still gives the user's login.
    if (features.AlternativeLoginName && !alt.GUID.isEmpty() && !alt.EMailAddress.isEmpty())
        return Utf8ToWide(alt.EMailAddress);
    return Utf8ToWide(order.User.Login);
}

bool IsBirthdayCardType(const QByteArray& brand)
{
    for (const char* type : kBirthdayCardTypes) {
        if (brand.compare(QByteArray(type), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool AllowsShortCardNumber(const QByteArray& brand)
{
    return brand.compare(QByteArray("7"), Qt::CaseInsensitive) == 0;
}

} // namespace woc
