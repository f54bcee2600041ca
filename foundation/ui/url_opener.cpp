/*
 * Checks a text as a web or mail address and hands it to the installed opener or, without one, to
 * the desktop. OpenUrlWithShell passes on only the QUrl that ToOpenableUrl returns, not the raw
 * text, so the checks and the opening work on the same parsed value.
 */
#include "foundation/ui/url_opener.h"

#include "foundation/log/log.h"

#include <QDesktopServices>

namespace woc {

namespace {

TUrlOpener& Opener()
{
    // Created on first use and returned by reference, so SetUrlOpener and OpenUrlWithShell share
    // this one object.
    static TUrlOpener opener;
    return opener;
}

bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// Enough of the address to recognise it in the log, never more.
QByteArray LogExcerpt(const QString& text)
{
    constexpr int kMaxLogged = 200;
    QString excerpt = text.left(kMaxLogged);
    // Replacing control characters keeps a line break in the address from splitting the log entry.
    for (QChar& c : excerpt)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return excerpt.toUtf8();
}

} // namespace

QUrl ToOpenableUrl(const QString& text)
{
    // Trimming comes before the control character test, so a line break at the end is tolerated
    // while one in the middle is refused.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || HasControlCharacter(trimmed))
        return {};
    // Strict parsing: a text the parser has to repair is not an address we pass on.
    const QUrl url(trimmed, QUrl::StrictMode);
    // A text without a scheme, such as "page.html", parses as a relative URL and is refused here.
    if (!url.isValid() || url.isRelative())
        return {};
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty())
            return {};
        return url;
    }
    if (scheme == QLatin1String("mailto")) {
        // The recipient is the path of a mailto address, so "mailto:?subject=x" is refused.
        if (url.path().isEmpty())
            return {};
        return url;
    }
    return {};
}

bool IsOpenableUrl(const QString& text)
{
    return !ToOpenableUrl(text).isEmpty();
}

QString LinkAsWritten(const QUrl& link)
{
    // For example, "%7BData%7D%5C" becomes "{Data}\".
    return QUrl::fromPercentEncoding(link.toEncoded());
}

bool OpenUrlWithShell(const QString& text)
{
    const QUrl url = ToOpenableUrl(text);
    if (url.isEmpty()) {
        LogMessage("Refused to open an address that is no web or mail address: " + LogExcerpt(text));
        return false;
    }
    const bool opened = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        LogMessage("The desktop could not open the address: " + LogExcerpt(text));
    return opened;
}

void SetUrlOpener(TUrlOpener opener)
{
    Opener() = std::move(opener);
}

} // namespace woc
