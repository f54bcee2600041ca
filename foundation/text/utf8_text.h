#pragma once
// The program's text convention: a byte string holds UTF-8 behind the mark EF BB BF when it has
// a character above 127, and is ANSI (Windows-1252) without the mark.

#include <QByteArray>
#include <QString>

namespace woc {

bool HasUtf8Bom(const QByteArray& text);
QByteArray AddUtf8Bom(const QByteArray& text, bool force = false);
QByteArray StripUtf8Bom(const QByteArray& text, bool force = false);

// Decodes a marked UTF-8 or ANSI byte string.
QString Utf8ToWide(const QByteArray& text, bool rawOnFailure = false);
// Plain bytes when every character is ASCII, marked UTF-8 otherwise.
QByteArray WideToUtf8(const QString& text);

// Windows-1252.
QString AnsiToWide(const QByteArray& text);
QByteArray WideToAnsi(const QString& text);

} // namespace woc
