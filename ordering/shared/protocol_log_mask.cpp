#include "ordering/shared/protocol_log_mask.h"

#include "foundation/log/log.h"

#include <QRegularExpression>

namespace woc {

namespace {

QString NameAlternatives()
{
    QStringList names;
    for (const QByteArray& name : ProtocolLogSecretNames())
        names << QRegularExpression::escape(QString::fromLatin1(name));
    return names.join(QLatin1Char('|'));
}

// <name attrs>value</name>, the value plain text or CDATA sections. A text that breaks off (an
// answer that is no XML is logged as it came) is masked up to the next tag or its end.
const QRegularExpression& ElementPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((<((?:[\w.-]+:)?(?:%1))(?:\s[^<>]*)?>)((?:<!\[CDATA\[[\s\S]*?\]\]>|[^<])*)(</\2\s*>|(?=<)|$))")
            .arg(NameAlternatives()),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// name="value" or name='value' inside a tag.
const QRegularExpression& AttributePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((\s(?:[\w.-]+:)?(?:%1)\s*=\s*)("[^"]*"|'[^']*'))").arg(NameAlternatives()),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

} // namespace

const QByteArrayList& ProtocolLogSecretNames()
{
    static const QByteArrayList names{
        // XTCI
        "pwd", "sec_answer", "cc_number", "cc_validation_code", "debit_account_number", "birth_date",
        // WIPE
        "password", "number", "ccCode", "bankCode", "accountNumber",
    };
    return names;
}

QString MaskProtocolLogLineW(const QString& text)
{
    QString result;
    result.reserve(text.size());
    // Elements first.
    qsizetype last = 0;
    auto it = ElementPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        result += match.captured(1);
        if (!match.captured(3).isEmpty())
            result += QLatin1String(kProtocolLogMask);
        result += match.captured(4);
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);

    // Then attributes, inside tags only: a text between tags keeps its "name=" words.
    QString masked;
    masked.reserve(result.size());
    bool inTag = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= result.size(); ++i) {
        const bool end = i == result.size();
        const QChar c = end ? QChar() : result.at(i);
        if (end || (!inTag && c == QLatin1Char('<')) || (inTag && c == QLatin1Char('>'))) {
            const QString piece = result.mid(start, i - start);
            if (inTag) {
                QString tag;
                qsizetype tagLast = 0;
                auto attrs = AttributePattern().globalMatch(piece);
                while (attrs.hasNext()) {
                    const QRegularExpressionMatch match = attrs.next();
                    tag += QStringView(piece).mid(tagLast, match.capturedStart() - tagLast);
                    tag += match.captured(1);
                    const QString value = match.captured(2);
                    const QChar quote = value.at(0);
                    tag += quote;
                    if (value.size() > 2)
                        tag += QLatin1String(kProtocolLogMask);
                    tag += quote;
                    tagLast = match.capturedEnd();
                }
                tag += QStringView(piece).mid(tagLast);
                masked += tag;
            } else {
                masked += piece;
            }
            if (end)
                break;
            inTag = c == QLatin1Char('<');
            masked += c;
            start = i + 1;
        }
    }
    return masked;
}

QByteArray MaskProtocolLogLine(const QByteArray& text)
{
    // The log lines are UTF-8 (a leading mark kept as it is); masking works on the decoded text.
    const bool marked = text.startsWith("\xEF\xBB\xBF");
    const QByteArray body = marked ? text.mid(3) : text;
    const QString decoded = QString::fromUtf8(body);
    const QString maskedText = MaskProtocolLogLineW(decoded);
    if (maskedText == decoded)
        return text; // nothing secret: the bytes stay exactly as they were
    const QByteArray result = maskedText.toUtf8();
    return marked ? QByteArray("\xEF\xBB\xBF") + result : result;
}

void LogProtocolMasked(const QByteArray& text)
{
    LogProtocol(MaskProtocolLogLine(text));
}

} // namespace woc
