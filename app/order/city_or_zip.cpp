/*
 * Decides whether a store search text is a postal code or a city. The UTF-8 form converts and
 * calls the wide form, which passes the connection check and the regional pattern to
 * SplitCityOrZipWith, where the decision is made. Callers must expect both outputs empty (no
 * connection) as well as an exception.
 */
#include "app/order/city_or_zip.h"

#include "app/core/app_services.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "app/order/input_validation.h"
#include "foundation/text/utf8_text.h"

namespace woc {

namespace {

[[noreturn]] void RaiseInvalid()
{
    throw EInvalidSearchText(TranslateText("The provided text is invalid").toUtf8().toStdString());
}

} // namespace

void SplitCityOrZipWith(const QString& text, QString& zip, QString& city, const std::function<bool()>& connected,
                        const std::function<bool(const QString&)>& isRegionalZip)
{
    // Clearing comes first, so the text must not be the same object as an output.
    zip.clear();
    city.clear();
    if (!connected || !connected())
        return;
    // Tried before the character rules: "SW1A 1AA" starts with a letter and would fail as a city
    // because of its digits.
    if (isRegionalZip && isRegionalZip(text)) {
        zip = text;
        return;
    }
    if (text.isEmpty() || !text[0].isLetterOrNumber())
        RaiseInvalid();
    const bool isCity = text[0].isLetter();
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        // Digits are refused only in cities: "12 B" passes as a zip, "Bonn 3" raises.
        const bool allowed = c.isLetter() || c == u' ' || c == u'-' || (!isCity && c.isDigit());
        if (!allowed)
            RaiseInvalid();
    }
    if (isCity)
        city = text;
    else
        zip = text;
}

void SplitCityOrZip(const QString& text, QString& zip, QString& city)
{
    SplitCityOrZipWith(
        text, zip, city,
        [] {
            TWOCApp* app = GetWOCApp();
            return app != nullptr && app->Services != nullptr && app->Services->CheckInternetConnection(false);
        },
        [](const QString& t) { return MatchesRegionalZipPattern(t); });
}

void SplitCityOrZipA(const QByteArray& text, QByteArray& zip, QByteArray& city)
{
    QString wideZip;
    QString wideCity;
    SplitCityOrZip(Utf8ToWide(text), wideZip, wideCity);
    zip = wideZip.isEmpty() ? QByteArray() : WideToUtf8(wideZip);
    city = wideCity.isEmpty() ? QByteArray() : WideToUtf8(wideCity);
}

} // namespace woc
