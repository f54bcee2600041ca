#pragma once
// The store search's split of one search text into a city or a postal code.
//
// Main thread.

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>

namespace woc {

// The failure for a text that is neither a city nor a postal code; its message is the
// (translated) text "The provided text is invalid" as UTF-8.
class EInvalidSearchText : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Both outputs emptied; only with a working connection is the text looked at. A text that
// matches the current country's postal code pattern is a zip; else a text starting with a
// letter is a city (letters, blanks and "-"), one starting with a digit a zip (letters, digits,
// blanks and "-"); anything else raises EInvalidSearchText.
void SplitCityOrZip(const QString& text, QString& zip, QString& city);
// The same on marked UTF-8 texts.
void SplitCityOrZipA(const QByteArray& text, QByteArray& zip, QByteArray& city);

// With the connection check and the zip pattern given (the forms above use the application
// object's check, which may ask the customer, and MatchesRegionalZipPattern).
void SplitCityOrZipWith(const QString& text, QString& zip, QString& city, const std::function<bool()>& connected,
                        const std::function<bool(const QString&)>& isRegionalZip);

} // namespace woc
