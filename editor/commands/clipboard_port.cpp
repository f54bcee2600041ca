/*
 * Carries formatted data to and from the system clipboard or an in-memory record, and converts XML
 * text to and from the bytes of the private formats. Both clipboards replace their whole content
 * in one Put and answer an unknown format with empty bytes. ClipboardXMLBytes and ClipboardXMLText
 * undo each other for texts within the size limit.
 */
#include "editor/commands/clipboard_port.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstring>
#include <memory>

namespace woc {

bool TSystemClipboard::HasFormat(const QString& format) const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasFormat(format);
}

QByteArray TSystemClipboard::Data(const QString& format) const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data ? data->data(format) : QByteArray();
}

bool TSystemClipboard::Put(const TClipboardContent& content)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    auto data = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : content.Formats)
        data->setData(format, bytes);
    if (content.Text)
        data->setText(*content.Text);
    // setMimeData takes ownership, hence release(); the clipboard deletes the data later.
    clipboard->setMimeData(data.release());
    return true;
}

bool TMemoryClipboard::HasFormat(const QString& format) const
{
    // The text is held apart from Formats, so its format name is matched here, as QMimeData offers
    // setText data under text/plain.
    if (format == QLatin1String("text/plain"))
        return Content.Text.has_value();
    for (const auto& entry : Content.Formats)
        if (entry.first == format)
            return true;
    return false;
}

QByteArray TMemoryClipboard::Data(const QString& format) const
{
    if (format == QLatin1String("text/plain"))
        return Content.Text ? Content.Text->toUtf8() : QByteArray();
    for (const auto& entry : Content.Formats)
        if (entry.first == format)
            return entry.second;
    return {};
}

bool TMemoryClipboard::Put(const TClipboardContent& content)
{
    if (Refuse)
        return false;
    Content = content;
    return true;
}

QByteArray ClipboardXMLBytes(const QString& xml)
{
    QByteArray bytes(xml.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < xml.size(); ++i) {
        // Splitting by hand gives low byte first on every host: U+20AC becomes AC 20.
        const char16_t c = xml.at(i).unicode();
        bytes[2 * i] = static_cast<char>(c & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(c >> 8);
    }
    return bytes;
}

std::optional<QString> ClipboardXMLText(const QByteArray& bytes)
{
    // Checked before the text is allocated, so oversized input costs no second buffer.
    if (bytes.size() > kMaxClipboardXMLBytes)
        return std::nullopt;
    const qsizetype count = bytes.size() / 2;
    QString text(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i) {
        // Plain char may be signed: AC would widen to a negative number and overwrite the high
        // byte in the OR below.
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = QChar(static_cast<char16_t>(lo | (hi << 8)));
    }
    return text;
}

} // namespace woc
