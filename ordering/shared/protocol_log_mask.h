#pragma once
// The one filter every order protocol passes its log lines through before they reach the
// protocol log: the values of secret items of the XML requests and answers become "***".
//
// Secret items (element or attribute names, any letter case, any namespace prefix):
//   XTCI: pwd, sec_answer, cc_number, cc_validation_code, debit_account_number
//   WIPE: password, number, ccCode, bankCode, accountNumber
// An element's text (CDATA included) is masked up to the next tag, an attribute's value too; an
// empty value stays empty, so the log still shows that nothing was sent. The rest of the line is
// unchanged.
//
// The filter fails closed: text that breaks off inside a secret (an unclosed quote or CDATA
// section) is masked to the end of the line. It reads the line once, front to back, so its time
// grows with the line's length only, whatever the line holds.
//
// Pure functions, any thread.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>

namespace woc {

inline constexpr char kProtocolLogMask[] = "***";

// The names whose values the filter masks.
const QByteArrayList& ProtocolLogSecretNames();

// The text with every secret value replaced by "***".
QByteArray MaskProtocolLogLine(const QByteArray& text);
QString MaskProtocolLogLineW(const QString& text);

// Masks the text and writes it to the protocol log; while the protocol log is off it does
// nothing at all.
void LogProtocolMasked(const QByteArray& text);
// The same for a text that costs something to make (an indented copy): `makeText` runs only
// while the protocol log is on.
void LogProtocolMasked(const std::function<QByteArray()>& makeText);

} // namespace woc
