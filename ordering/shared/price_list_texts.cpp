/*
 * Keeps one process-wide pair of price list texts behind a mutex, so that setting, reading and
 * resetting treat header and bottom as a matching pair.
 */
#include "ordering/shared/price_list_texts.h"

#include <mutex>

namespace woc {

namespace {

struct TTexts {
    std::mutex Lock;
    bool Set = false;
    QString Header;
    QString Bottom;
};

TTexts& Texts()
{
    // Built on first use, which C++ guards against racing threads.
    static TTexts texts;
    return texts;
}

} // namespace

void SetPriceListTexts(const QString& header, const QString& bottom)
{
    TTexts& texts = Texts();
    std::lock_guard guard(texts.Lock);
    // A flag of its own lets two empty texts count as replaced.
    texts.Set = true;
    texts.Header = header;
    texts.Bottom = bottom;
}

bool GetPriceListTexts(QString& header, QString& bottom)
{
    TTexts& texts = Texts();
    std::lock_guard guard(texts.Lock);
    if (!texts.Set)
        return false;
    header = texts.Header;
    bottom = texts.Bottom;
    return true;
}

void ResetPriceListTexts()
{
    TTexts& texts = Texts();
    std::lock_guard guard(texts.Lock);
    texts.Set = false;
    texts.Header.clear();
    texts.Bottom.clear();
}

} // namespace woc
