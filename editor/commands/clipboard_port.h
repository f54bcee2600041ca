#pragma once
// The clipboard the editor copies elements through. The element data travels as XML text in
// four formats of our own; every instance of the program knows them by name, and any other
// program may put data under them too, so a reader treats what it finds as outside input.
//
// The editor reaches the clipboard only through IClipboard, the one its application hands it: the
// system clipboard in the program, an in-memory one in tests (the offscreen platform's clipboard
// is in-process as well, but a test also needs a clipboard that refuses data).
//
// Main thread.

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace woc {

// The formats: the data is the UTF-16LE text of the XML, no byte-order mark, no terminator.
inline constexpr char kClipboardFormatPicture[] = "application/x-DravikClipboardFormatPicture";
inline constexpr char kClipboardFormatLabel[] = "application/x-DravikClipboardFormatLabel";
inline constexpr char kClipboardFormatPrintDef[] = "application/x-DravikClipboardFormatPrintDef";
inline constexpr char kClipboardFormatMulti[] = "application/x-VantiloClipboardFormatMulti";

// Pasted data above this size is not read (it pastes nothing).
inline constexpr qsizetype kMaxClipboardXMLBytes = 16 * 1024 * 1024;

// What one copy puts on the clipboard: private formats and, for a label, its text.
struct TClipboardContent {
    std::vector<std::pair<QString, QByteArray>> Formats;
    std::optional<QString> Text;
};

class IClipboard {
public:
    virtual ~IClipboard() = default;
    virtual bool HasFormat(const QString& format) const = 0;
    // Empty when the format is not offered.
    virtual QByteArray Data(const QString& format) const = 0;
    // Replaces the whole content; false when the clipboard did not take it.
    virtual bool Put(const TClipboardContent& content) = 0;
};

// The system clipboard (QGuiApplication::clipboard()).
class TSystemClipboard : public IClipboard {
public:
    bool HasFormat(const QString& format) const override;
    QByteArray Data(const QString& format) const override;
    bool Put(const TClipboardContent& content) override;
};

// A clipboard in memory; `Refuse` makes Put fail (a clipboard another program holds open).
class TMemoryClipboard : public IClipboard {
public:
    bool HasFormat(const QString& format) const override;
    QByteArray Data(const QString& format) const override;
    bool Put(const TClipboardContent& content) override;

    TClipboardContent Content;
    bool Refuse = false;
};

// The bytes of an XML text in a private format.
QByteArray ClipboardXMLBytes(const QString& xml);
// The text of a private format's bytes; none above kMaxClipboardXMLBytes. An odd last byte is
// dropped.
std::optional<QString> ClipboardXMLText(const QByteArray& bytes);

} // namespace woc
