#include "ordering/shared/protocol_log_mask.h"

#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"

namespace woc {

namespace {

// One forward pass over the bytes, never looking back: the time is linear in the line's length
// whatever it holds, and there is no matcher that can give up. Where the text is not what XML
// would be (a tag or a quote that breaks off, a CDATA section that never ends), the rest is taken
// for the secret: a broken line may hide more than it should, never less.
//
// Every character the scanner looks at is ASCII; the bytes of a UTF-8 sequence never are, so
// UTF-8 and ANSI text pass through unchanged.
class TMaskScanner {
public:
    explicit TMaskScanner(const QByteArray& text) : m_text(text), m_size(text.size()) {}

    // The masked text; `changed` tells whether anything was masked.
    QByteArray Run(bool& changed)
    {
        m_out.reserve(m_size);
        qsizetype i = 0;
        while (i < m_size) {
            const qsizetype tag = m_text.indexOf('<', i);
            if (tag < 0) {
                Copy(i, m_size);
                break;
            }
            Copy(i, tag);
            i = Tag(tag);
        }
        changed = m_changed;
        return m_out;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
    // Where a name ends (XML names hold no blank, '/', '=', '>', '<' or quote).
    static bool EndsName(char c) { return IsSpace(c) || c == '/' || c == '>' || c == '<' || c == '=' || c == '"' || c == '\''; }

    char At(qsizetype i) const { return m_text.at(i); }
    void Copy(qsizetype from, qsizetype to) { m_out.append(m_text.constData() + from, to - from); }
    void Mask()
    {
        m_out.append(kProtocolLogMask);
        m_changed = true;
    }

    // Whether the name (a namespace prefix before the last ':' ignored) is a secret one.
    bool IsSecretName(qsizetype from, qsizetype to) const
    {
        for (qsizetype i = to - 1; i >= from; --i)
            if (At(i) == ':') {
                from = i + 1;
                break;
            }
        const qsizetype length = to - from;
        if (length <= 0)
            return false;
        for (const QByteArray& name : ProtocolLogSecretNames())
            if (name.size() == length && qstrnicmp(m_text.constData() + from, name.constData(), length) == 0)
                return true;
        return false;
    }

    qsizetype SkipSpace(qsizetype i) const
    {
        while (i < m_size && IsSpace(At(i)))
            ++i;
        return i;
    }
    qsizetype NameEnd(qsizetype i) const
    {
        while (i < m_size && !EndsName(At(i)))
            ++i;
        return i;
    }

    // The tag at `start` ('<'): copied with its secret attribute values masked; the text of a
    // secret element after it masked up to the next tag. Returns where the scan goes on.
    qsizetype Tag(qsizetype start)
    {
        const qsizetype nameStart = start + 1;
        const qsizetype nameEnd = NameEnd(nameStart);
        Copy(start, nameEnd);
        const bool opening = nameEnd > nameStart && At(nameStart) != '/' && At(nameStart) != '!' && At(nameStart) != '?';
        const bool secret = opening && IsSecretName(nameStart, nameEnd);

        qsizetype i = nameEnd;
        bool selfClosing = false;
        while (i < m_size) {
            const char c = At(i);
            if (c == '<')
                return i; // the tag breaks off: what follows is scanned as a new one
            if (c == '>') {
                Copy(i, i + 1);
                ++i;
                if (secret && !selfClosing)
                    return Text(i);
                return i;
            }
            if (IsSpace(c) || c == '/') {
                selfClosing = c == '/';
                Copy(i, i + 1);
                ++i;
                continue;
            }
            selfClosing = false;
            i = Attribute(i);
        }
        return i;
    }

    // One attribute inside a tag, from its name; returns the position after it.
    qsizetype Attribute(qsizetype start)
    {
        qsizetype i = NameEnd(start);
        if (i == start) // a stray '=' or quote: one character on
            i = start + 1;
        const bool secret = IsSecretName(start, i);
        qsizetype afterEquals = SkipSpace(i);
        if (afterEquals >= m_size || At(afterEquals) != '=') {
            Copy(start, i);
            return i;
        }
        const qsizetype valueStart = SkipSpace(afterEquals + 1);
        Copy(start, valueStart);
        if (valueStart >= m_size)
            return valueStart;
        const char quote = At(valueStart);
        if (quote == '"' || quote == '\'') {
            // A quoted value ends at its quote; a '<' before it ends it too, since no value holds
            // one, and the rest is scanned as text again.
            qsizetype end = valueStart + 1;
            while (end < m_size && At(end) != quote && At(end) != '<')
                ++end;
            const bool closed = end < m_size && At(end) == quote;
            m_out.append(quote);
            if (secret && end > valueStart + 1)
                Mask();
            else
                Copy(valueStart + 1, end);
            if (closed) {
                m_out.append(quote);
                return end + 1;
            }
            return end;
        }
        // A value without quotes (no XML, but a log line may hold anything): up to a blank or
        // the tag's end.
        qsizetype end = valueStart;
        while (end < m_size && !IsSpace(At(end)) && At(end) != '>' && At(end) != '<')
            ++end;
        if (secret && end > valueStart)
            Mask();
        else
            Copy(valueStart, end);
        return end;
    }

    // The text of a secret element: plain text and CDATA sections up to the next tag, masked
    // when not empty. A CDATA section that never ends takes the rest of the line.
    qsizetype Text(qsizetype start)
    {
        static const QByteArray cdataOpen("<![CDATA[");
        static const QByteArray cdataClose("]]>");
        qsizetype i = start;
        while (i < m_size) {
            const qsizetype tag = m_text.indexOf('<', i);
            if (tag < 0) {
                i = m_size;
                break;
            }
            i = tag;
            if (!QByteArrayView(m_text).sliced(i).startsWith(cdataOpen))
                break;
            const qsizetype close = m_text.indexOf(cdataClose, i + cdataOpen.size());
            if (close < 0) {
                i = m_size;
                break;
            }
            i = close + cdataClose.size();
        }
        if (i > start)
            Mask();
        return i;
    }

    const QByteArray& m_text;
    const qsizetype m_size;
    QByteArray m_out;
    bool m_changed = false;
};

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

QByteArray MaskProtocolLogLine(const QByteArray& text)
{
    bool changed = false;
    QByteArray masked = TMaskScanner(text).Run(changed);
    if (!changed)
        return text; // nothing secret: the bytes stay exactly as they were
    return masked;
}

QString MaskProtocolLogLineW(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const QByteArray masked = MaskProtocolLogLine(bytes);
    return masked.size() == bytes.size() && masked == bytes ? text : QString::fromUtf8(masked);
}

void LogProtocolMasked(const std::function<QByteArray()>& makeText)
{
    // The log is off in most runs: nothing is made or masked then.
    if (!IsProtocolLogEnabled())
        return;
    QByteArray line;
    try {
        line = MaskProtocolLogLine(makeText());
    } catch (...) {
        return; // the line could not be made or masked: it is dropped, never logged unmasked
    }
    LogProtocol(line);
}

void LogProtocolMasked(const QByteArray& text)
{
    LogProtocolMasked([&text] { return text; });
}

} // namespace woc
