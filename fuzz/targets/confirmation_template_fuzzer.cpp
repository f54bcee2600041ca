// The lab's HTML templates of the order confirmation and the finisher address as the builders
// treat them: display-text tags expanded, sections removed, placeholders filled. A removal never
// makes the text longer, and filling ends whatever the values hold.
#include "fuzz/fuzz_target.h"

#include "app/core/language_texts.h"
#include "app/order/shipping_info_html.h"
#include "foundation/text/utf8_text.h"

#include <cstdlib>

WOC_FUZZ_TARGET(confirmation_template)
{
    woc::fuzz::EnsureFuzzEnvironment();
    QString text = woc::ExpandTextTags(woc::Utf8ToWide(QByteArray(reinterpret_cast<const char*>(data), int(size))),
                                       woc::ttFile);
    static const char* const kSections[] = {
        "THANKS_FOR_ORDER", "PICKUPSTORE", "POSTAL_DELIVERY", "USER_HAS_COMPANY", "ORDER_NUMBER", "DELIVERY_DATE",
        "DELIVERY_TIME", "CD_ORDER_MAIL", "CUSTOMER_SERVICE", "SUMMARY", "ARTICLELIST", "ORDER_VALUE",
        "DELIVERY_ITEM_AMOUNT", "DELIVERY_VALUE_INFO", "DELIVERY_VALUE", "COUPON_VALUE", "HANDLING_VALUE",
        "PAYMENTINFO", "PAYMENTFEE"};
    for (const char* section : kSections) {
        const QString name = QString::fromLatin1(section);
        const bool had = woc::HasTemplateSection(name, text);
        const QString removed = woc::RemoveTemplateSection(name, text);
        if (removed.size() > text.size() || (!had && removed != text))
            std::abort();
        text = removed;
    }
    // Values that look like placeholders themselves are not filled again.
    text = woc::ReplaceAll(text, QStringLiteral("%VALUE_TOTAL_COST%"), QStringLiteral("%VALUE_TOTAL_COST%%"));
    text = woc::ReplaceAll(text, QStringLiteral("%FIRSTNAME%"), QByteArray("<b>%LASTNAME%</b>"));
    (void)woc::WideToUtf8(text);
    return 0;
}
