#pragma once
// The program's error record and exception.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>

namespace woc {

struct TWOCError {
    int32_t Code = 0;       // 0 = no error; selects the user message
    QByteArray SourceTag;   // unit, class and method joined by points
    QByteArray Detail;      // marked UTF-8 or ANSI
    QString WideDetail;
};

TWOCError MakeWOCError(int32_t code, const QByteArray& sourceTag, const QByteArray& detail = {},
                       const QString& wideDetail = {});
bool HasWOCError(const TWOCError& error);

// The formatted user message of a record (marked UTF-8 or plain bytes).
QByteArray FormatWOCError(TWOCError& error, bool appendDetails);

class EWOCException : public std::exception {
public:
    // CreateFromError: formats the message, records the last error and logs it.
    explicit EWOCException(const TWOCError& error, bool appendDetails = true);

    static EWOCException CreateCode(int32_t code, const QByteArray& sourceTag, const QByteArray& detail = {},
                                    const QString& wideDetail = {}, bool appendDetails = true);
    static EWOCException CreateFromError(const TWOCError& error, bool appendDetails = true);

    const TWOCError& Error() const { return m_error; }
    int32_t Code() const { return m_error.Code; }
    // The message as the program's byte string (marked UTF-8 or ANSI).
    const QByteArray& Message() const { return m_message; }
    const char* what() const noexcept override { return m_message.constData(); }

protected:
    EWOCException() = default;

    TWOCError m_error;
    QByteArray m_message;
};

} // namespace woc
