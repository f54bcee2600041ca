#include "foundation/text/utf8_text.h"

namespace woc {

static const QByteArray kBom("\xEF\xBB\xBF", 3);

bool HasUtf8Bom(const QByteArray& text) { return text.startsWith(kBom); }

QByteArray AddUtf8Bom(const QByteArray& text, bool force)
{
    return (!force && HasUtf8Bom(text)) ? text : kBom + text;
}

QByteArray StripUtf8Bom(const QByteArray& text, bool force)
{
    return (force || HasUtf8Bom(text)) ? text.mid(3) : text;
}

QString Utf8ToWide(const QByteArray& text, bool)
{
    return HasUtf8Bom(text) ? QString::fromUtf8(text.mid(3)) : AnsiToWide(text);
}

QByteArray WideToUtf8(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 127)
            return kBom + text.toUtf8();
    return text.toLatin1();
}

QString AnsiToWide(const QByteArray& text) { return QString::fromLatin1(text); }
QByteArray WideToAnsi(const QString& text) { return text.toLatin1(); }

} // namespace woc
