#include "foundation/errors/woc_error.h"

#include "foundation/log/log.h"

namespace woc {

TWOCError MakeWOCError(int32_t code, const QByteArray& sourceTag, const QByteArray& detail, const QString& wideDetail)
{
    return TWOCError{code, sourceTag, detail, wideDetail};
}

bool HasWOCError(const TWOCError& error)
{
    return error.Code != 0;
}

QByteArray FormatWOCError(TWOCError& error, bool appendDetails)
{
    QByteArray text = "Fehler (Code " + QByteArray::number(error.Code) + ")";
    if (appendDetails && !error.SourceTag.isEmpty())
        text += " @" + error.SourceTag;
    return text;
}

EWOCException::EWOCException(const TWOCError& error, bool appendDetails) : m_error(error)
{
    m_message = FormatWOCError(m_error, appendDetails);
    LogMessage(m_message);
}

EWOCException EWOCException::CreateCode(int32_t code, const QByteArray& sourceTag, const QByteArray& detail,
                                        const QString& wideDetail, bool appendDetails)
{
    return EWOCException(MakeWOCError(code, sourceTag, detail, wideDetail), appendDetails);
}

EWOCException EWOCException::CreateFromError(const TWOCError& error, bool appendDetails)
{
    return EWOCException(error, appendDetails);
}

} // namespace woc
