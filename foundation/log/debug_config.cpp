/*
 * Keeps the program's debug switches in one process-wide struct of atomics, which the small
 * getters at the end read one at a time. LoadDebugConfig turns the file's bytes into lines, wraps
 * them in a NameValueList and stores each named value. The struct starts out with the values that
 * hold before any load, so the getters may be called earlier. Each switch is stored separately: a
 * thread that reads while a load runs can see some new values beside old ones. The client info
 * test and its one-shot flag differ from the rest, because reading them can change them.
 */
#include "foundation/log/debug_config.h"

#include "foundation/log/program_folders.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"

#include <QFile>
#include <QStringList>

#include <atomic>
#include <optional>

namespace woc {

namespace {

// In bytes, as LimitTextFileSize compares it with the file's size; it fits a signed 32-bit
// integer, whose maximum is 2147483647.
constexpr int32_t kDefaultMaxLogSize = 1000000000;

// Read by every thread, written at start: atomics keep the reads well-defined.
struct Switches {
    // These starting values must agree with SetFileSwitches(true) and the extra lines of
    // ResetDebugConfig, or a reset would not bring back the state of a fresh start.
    std::atomic<bool> debugMode{false};
    std::atomic<bool> readAppDirIni{false};
    std::atomic<bool> reportMsg{true};
    std::atomic<bool> reportLog{true};
    std::atomic<bool> protocolLog{false};
    std::atomic<bool> disableEncrypting{false};
    std::atomic<int32_t> maxReportLogSize{kDefaultMaxLogSize};
    std::atomic<int32_t> maxProtocolLogSize{kDefaultMaxLogSize};
    std::atomic<bool> disableOrderFinish{true};
    std::atomic<uint8_t> raisePoint{0};
    std::atomic<bool> showTmpFolderNoUpload{false};
    std::atomic<bool> clientInfoLogTest{false};
    std::atomic<bool> disableOnlineUpdate{false};
    std::atomic<bool> allowStartupUpdate{false};
    std::atomic<bool> allowHttpUpdate{false}; // updates over plain HTTP (a test server without TLS)
    std::atomic<bool> guiTestSocket{false};   // the GUI tests' local socket
    std::atomic<bool> disable3DPreview{false}; // previews draw flat
    // Not a setting of the file: TakeClientInfoLogTest sets it, TakeClientInfoLogFlag clears it,
    // and a load leaves it as it is.
    std::atomic<bool> clientInfoLogFlag{false};
};

// The struct is made on the first call, which the language keeps to one thread, so code that runs
// during static initialisation can already ask for a switch.
Switches& S()
{
    static Switches s;
    return s;
}

// A decimal (or "$" hexadecimal) 32-bit integer, as the settings have always been read.
std::optional<int32_t> ParseInteger(const QString& text)
{
    int value = 0;
    if (!Utf8TryToInt(WideToUtf8(text), value))
        return std::nullopt;
    return value;
}

// True for the word "True" in any case and for a number other than zero, so "1", "-1" and "$10"
// switch on. "0" and text that is neither the word nor a number give false.
bool ParseBoolean(const QString& text)
{
    if (text.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    const auto number = ParseInteger(text);
    return number && *number != 0;
}

// The lines of the file as the string list loads them (UTF-16 or UTF-8 by their mark, else ANSI).
QStringList DecodeLines(const QByteArray& data)
{
    QString text;
    // The two mark bytes are skipped and the rest is counted in 16-bit units; an odd last byte is
    // left out, so 7 bytes give (7 - 2) / 2 = 2 units. Without the mark Qt reads the units in the
    // machine's own byte order, so this relies on a little-endian machine.
    if (data.startsWith("\xFF\xFE"))
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData() + 2), (data.size() - 2) / 2);
    else if (HasUtf8Bom(data))
        text = Utf8ToWide(data, true);
    else
        text = AnsiToWide(data);
    QStringList lines;
    qsizetype start = 0;
    // Runs one step past the last character, so that a last line without a break is closed as
    // well.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            continue;
        // At the end of the text a line is added only if characters remain: "a=1" followed by CR
        // LF gives one line, not a second empty one. Empty lines between breaks are kept.
        if (i < text.size() || start < text.size())
            lines << text.mid(start, i - start);
        // CR LF counts as one break; a CR or an LF alone ends a line too.
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

// Looks settings up by searching the raw lines anew for each name. The first of several lines with
// the same name wins, and lines without "=" are passed over.
class NameValueList {
public:
    explicit NameValueList(QStringList lines) : m_lines(std::move(lines)) {}

    // The trimmed value of the first line whose name matches (ignoring case), or nothing.
    std::optional<QString> Value(const QString& name) const
    {
        for (const QString& line : m_lines) {
            // Only the first "=" separates, so the value may contain more of them: "Name = a=b"
            // yields "a=b".
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            if (line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(eq + 1).trimmed();
        }
        return std::nullopt;
    }

    // A missing name gives false, and this is what turns off a switch the file does not mention.
    bool Boolean(const QString& name) const
    {
        const auto v = Value(name);
        return v && ParseBoolean(*v);
    }

    // Writes to the target only when the name exists and its value parses; otherwise the target
    // keeps what it had. The size limits depend on this to survive a file that does not name them.
    void Integer(const QString& name, std::atomic<int32_t>& target) const
    {
        const auto v = Value(name);
        if (!v)
            return;
        if (const auto number = ParseInteger(*v))
            target = *number;
    }

private:
    QStringList m_lines;
};

// Every switch of the file at once, the two size limits aside: `logsOn` is the report log's and
// its messages' state and the order finish's block (on before the file is read, off when it
// cannot be read); every other switch is off.
void SetFileSwitches(bool logsOn)
{
    Switches& s = S();
    s.debugMode = false;
    s.readAppDirIni = false;
    s.reportMsg = logsOn;
    s.reportLog = logsOn;
    s.protocolLog = false;
    s.disableEncrypting = false;
    s.disableOrderFinish = logsOn;
    s.raisePoint = 0;
    s.showTmpFolderNoUpload = false;
    s.clientInfoLogTest = false;
    s.disableOnlineUpdate = false;
    s.allowStartupUpdate = false;
    s.allowHttpUpdate = false;
    s.guiTestSocket = false;
    s.disable3DPreview = false;
}

// The common end of the failure paths of LoadDebugConfig. The size limits and the one-shot flag
// keep their values.
void SwitchEverythingOff()
{
    SetFileSwitches(false);
}

} // namespace

QString GetDebugConfigFileName()
{
    // The folder already ends with "/", so the name is simply appended.
    return GetExeFolder() + QStringLiteral("Debug.cfg");
}

// A missing file is not an error: the list stays empty, and the lookups below then turn the
// switches off, the report log included. Failure to open or read the file takes the separate path
// through SwitchEverythingOff.
void LoadDebugConfig(const QString& fileName)
{
    try {
        const QString path = fileName.isEmpty() ? GetDebugConfigFileName() : fileName;
        QStringList lines;
        if (QFile::exists(path)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                SwitchEverythingOff();
                return;
            }
            const QByteArray data = file.readAll();
            // readAll returns whatever it got before an error, so the state is checked here to
            // keep a partly read file from being applied.
            if (file.error() != QFileDevice::NoError) {
                SwitchEverythingOff();
                return;
            }
            lines = DecodeLines(data);
        }
        const NameValueList list(lines);
        Switches& s = S();
        s.debugMode = list.Boolean(QStringLiteral("DebugMode"));
        s.readAppDirIni = list.Boolean(QStringLiteral("ReadAppDirIni"));
        s.reportMsg = list.Boolean(QStringLiteral("EnableReportMsg"));
        s.reportLog = list.Boolean(QStringLiteral("EnableReportLog"));
        s.protocolLog = list.Boolean(QStringLiteral("EnableProtocolLog"));
        s.disableEncrypting = list.Boolean(QStringLiteral("DisableEncrypting"));
        list.Integer(QStringLiteral("MaxReportLogSize"), s.maxReportLogSize);
        list.Integer(QStringLiteral("MaxProtocolLogSize"), s.maxProtocolLogSize);
        s.disableOrderFinish = list.Boolean(QStringLiteral("DisableOrderFinish"));
        {
            // A missing or unreadable number means 0. The cast keeps the low byte: 257 becomes 1
            // and -1 becomes 255.
            const auto v = list.Value(QStringLiteral("GDIP_Raises"));
            const auto number = v ? ParseInteger(*v) : std::nullopt;
            s.raisePoint = static_cast<uint8_t>(number ? *number : 0); // modulo 256
        }
        s.showTmpFolderNoUpload = list.Boolean(QStringLiteral("GDIP_ShowTmpFolderNoUpload"));
        s.clientInfoLogTest = list.Boolean(QStringLiteral("GDIP_ClientInfoLogTest"));
        s.disableOnlineUpdate = list.Boolean(QStringLiteral("DisableOnlineUpdate"));
        s.allowStartupUpdate = list.Boolean(QStringLiteral("AllowStartupUpdate"));
        s.allowHttpUpdate = list.Boolean(QStringLiteral("AllowHttpUpdate"));
        s.guiTestSocket = list.Boolean(QStringLiteral("GuiTestSocket"));
        s.disable3DPreview = list.Boolean(QStringLiteral("Disable3DPreview"));
    } catch (...) {
        // The exception may come when some switches are already stored, so all are turned off
        // instead of leaving a mixture.
        SwitchEverythingOff();
    }
}

// SetFileSwitches touches neither the size limits nor the one-shot flag, so they are put back here
// one by one.
void ResetDebugConfig()
{
    SetFileSwitches(true);
    Switches& s = S();
    s.maxReportLogSize = kDefaultMaxLogSize;
    s.maxProtocolLogSize = kDefaultMaxLogSize;
    s.clientInfoLogFlag = false;
    ResetReportLogFirstLine();
}

bool IsDebugMode() { return S().debugMode; }
bool IsReadAppDirIni() { return S().readAppDirIni; }
bool IsReportMsgEnabled() { return S().reportMsg; }
bool IsReportLogEnabled() { return S().reportLog; }
bool IsProtocolLogEnabled() { return S().protocolLog; }
bool IsEncryptingDisabled() { return S().disableEncrypting; }
int32_t GetMaxReportLogSize() { return S().maxReportLogSize; }
int32_t GetMaxProtocolLogSize() { return S().maxProtocolLogSize; }
bool IsOrderFinishDisabled() { return S().disableOrderFinish; }
// Overrides the loaded value until the next load or reset stores the switch again.
void SetOrderFinishDisabled(bool disabled) { S().disableOrderFinish = disabled; }
uint8_t GetDebugRaisePoint() { return S().raisePoint; }
bool IsShowTmpFolderNoUpload() { return S().showTmpFolderNoUpload; }
bool IsOnlineUpdateDisabled() { return S().disableOnlineUpdate; }
bool IsStartupUpdateAllowed() { return S().allowStartupUpdate; }
bool IsHttpUpdateAllowed() { return S().allowHttpUpdate; }
bool IsGuiTestSocketEnabled() { return S().guiTestSocket; }
bool IsDisable3DPreview() { return S().disable3DPreview; }
void SetDisable3DPreview(bool disabled) { S().disable3DPreview = disabled; }

// Without take this only looks. With take the switch is read and cleared in one atomic step, so of
// several threads only one gets true. A further take returns false and leaves an armed flag armed.
bool TakeClientInfoLogTest(bool take)
{
    Switches& s = S();
    if (!take)
        return s.clientInfoLogTest;
    // Only a switch that was on arms the flag: the picture preparation takes the switch on
    // every extraction, and a flag armed by those would let any debug-mode order finish.
    const bool was = s.clientInfoLogTest.exchange(false);
    if (was)
        s.clientInfoLogFlag = true;
    return was;
}

// Reading and clearing are one step, so an armed flag serves exactly one caller.
bool TakeClientInfoLogFlag()
{
    return S().clientInfoLogFlag.exchange(false);
}

} // namespace woc
