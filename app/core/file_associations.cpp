/*
 * Ties the program's file types to it on a freedesktop desktop through three per-user files: a
 * MIME package that maps extensions to types, a desktop entry that says how to start the program,
 * and the defaults list that picks the entry for each type. Registering, checking and removing
 * derive the same places from the program path, so they must be given the same one. The check
 * compares text with what registering writes, so the two have to change together. After a change
 * the desktop's databases are refreshed, or the installed notifier is called instead.
 */
#include "app/core/file_associations.h"

#include "app/core/reg_configuration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <exception>

namespace woc {

namespace {

constexpr char kDefaultsSection[] = "[Default Applications]";

// Hands out a reference to the one notifier of the process, so SetAssociationChangeNotifier can
// assign through it.
TAssociationChangeNotifier& Notifier()
{
    static TAssociationChangeNotifier notifier;
    return notifier;
}

// A tool that is not installed is skipped without an error, and its exit code is not looked at.
// The caller is blocked for up to about 30 seconds; QProcess kills a program still running when it
// is destroyed.
void RunIfInstalled(const QString& program, const QStringList& arguments)
{
    if (!QFileInfo(program).isExecutable())
        return;
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
}

void NotifyDesktop(const TFileAssociationPlaces& places)
{
    if (Notifier()) {
        Notifier()(places);
        return;
    }
    RunIfInstalled(QStringLiteral("/usr/bin/update-mime-database"), {places.MimeFolder});
    RunIfInstalled(QStringLiteral("/usr/bin/update-desktop-database"), {places.ApplicationsFolder});
}

QString ReadText(const QString& path, bool& exists)
{
    QFile file(path);
    // A file that is there but cannot be opened counts as missing too.
    exists = file.open(QIODevice::ReadOnly);
    return exists ? QString::fromUtf8(file.readAll()) : QString();
}

void WriteText(const QString& path, const QString& text)
{
    // QSaveFile makes no folders, so they have to exist before it opens.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The text goes to a temporary file that replaces the target on commit, so a failure leaves
    // the old file whole. An error in write shows up as a failed commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QString(QStringLiteral("cannot write ") + path).toStdString());
    file.write(text.toUtf8());
    if (!file.commit())
        throw std::runtime_error(QString(QStringLiteral("cannot write ") + path).toStdString());
}

// The value of `key` in `section` of a desktop-style key file; `found` false when missing.
QString KeyFileValue(const QString& text, const QString& section, const QString& key, bool& found)
{
    found = false;
    bool inSection = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // The whole header line is compared, so callers pass the section with its brackets.
            inSection = line == section;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // The line is split at its first "=", so "a=b=c" gives the value "b=c". A position of 0
        // would mean an empty key and is passed over.
        if (eq > 0 && line.left(eq).trimmed() == key) {
            found = true;
            return line.mid(eq + 1).trimmed();
        }
    }
    return {};
}

// The key file with `key` in `section` set to `value`, or removed when `remove`.
QString SetKeyFileValue(const QString& text, const QString& section, const QString& key, const QString& value,
                        bool remove)
{
    // Splitting an empty text would give one empty line, hence the separate case.
    QStringList lines = text.isEmpty() ? QStringList() : text.split(u'\n');
    // Trailing blank lines go, because the return adds exactly one line end.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    int sectionAt = -1;
    int sectionEnd = static_cast<int>(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(u'[')) {
            if (sectionAt >= 0) {
                // The section ends at the next header. For "[A]", "x=1", "[B]" and section "[A]"
                // this is 2, and a new key is inserted there, in front of "[B]".
                sectionEnd = i;
                break;
            }
            if (line == section)
                sectionAt = i;
        }
    }
    if (sectionAt >= 0)
        for (int i = sectionAt + 1; i < sectionEnd; ++i) {
            const QString line = lines[i].trimmed();
            const qsizetype eq = line.indexOf(u'=');
            // The same match as in KeyFileValue, so the line that is changed is one it would find.
            if (eq > 0 && line.left(eq).trimmed() == key) {
                if (remove)
                    lines.removeAt(i);
                else
                    lines[i] = key + u'=' + value;
                return lines.join(u'\n') + u'\n';
            }
        }
    // Nothing to remove: the text goes back as it came, trailing blank lines included.
    if (remove)
        return text;
    // The new header becomes the last line, and the key follows right after it.
    if (sectionAt < 0) {
        lines << section;
        sectionEnd = static_cast<int>(lines.size());
    }
    lines.insert(sectionEnd, key + u'=' + value);
    return lines.join(u'\n') + u'\n';
}

// Only the type name is escaped; MIME type and extension go in as they are and must hold no XML
// special characters.
QString MimePackageText(const std::vector<TFileAssociation>& associations)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    for (const TFileAssociation& a : associations)
        text += QStringLiteral("  <mime-type type=\"%1\">\n    <comment>%2</comment>\n    <glob pattern=\"*.%3\"/>\n"
                               "  </mime-type>\n")
                    .arg(a.MimeType, a.TypeName.toHtmlEscaped(), a.Extension);
    return text + QStringLiteral("</mime-info>\n");
}

// A plain text search that relies on the exact spelling MimePackageText produces. The search for
// the extension stops at the type's closing tag, so a pattern listed under another type does not
// count.
bool MimePackageHas(const QString& text, const TFileAssociation& a)
{
    const QString type = QStringLiteral("<mime-type type=\"%1\">").arg(a.MimeType);
    const qsizetype at = text.indexOf(type);
    if (at < 0)
        return false;
    const qsizetype end = text.indexOf(QStringLiteral("</mime-type>"), at);
    return text.mid(at, end - at).contains(QStringLiteral("<glob pattern=\"*.%1\"/>").arg(a.Extension));
}

} // namespace

std::vector<TFileAssociation> GetFileAssociations(const std::function<QString(const QString&)>& translate)
{
    // The calls here pass no translator, so the files written carry the English names.
    const auto name = [&](const char* text) {
        const QString english = QString::fromLatin1(text);
        return translate ? translate(english) : english;
    };
    // The type names stay the English ones so that a translation does not make new types.
    return {
        {QStringLiteral("pbf"), name("Vantilo Photobook"), QStringLiteral("application/x-vantilo-photobook")},
        {QStringLiteral("psc"), name("Vantilo Cart"), QStringLiteral("application/x-vantilo-cart")},
        {QStringLiteral("pcf"), name("Vantilo Product"), QStringLiteral("application/x-vantilo-product")},
    };
}

TFileAssociationPlaces GetFileAssociationPlaces(const QString& programPath)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Only the file name counts, not its folder: "/opt/x/My App.bin" gives "my_app". Copies of one
    // name therefore share these files, and the Exec line tells which copy they start.
    QString base = QFileInfo(programPath).completeBaseName().toLower();
    for (QChar& c : base)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
            c = u'_';
    const QString id = QStringLiteral("vantilo-") + base;
    TFileAssociationPlaces places;
    places.MimeFolder = data + QStringLiteral("/mime");
    places.ApplicationsFolder = data + QStringLiteral("/applications");
    places.MimePackage = places.MimeFolder + QStringLiteral("/packages/") + id + QStringLiteral(".xml");
    places.DesktopId = id + QStringLiteral(".desktop");
    places.DesktopEntry = places.ApplicationsFolder + u'/' + places.DesktopId;
    places.MimeAppsList = config + QStringLiteral("/mimeapps.list");
    return places;
}

QString FileAssociationExec(const QString& programPath)
{
    // The file placeholder stays outside the quotes, where the desktop replaces it with the opened
    // file. AreFileAssociationsSet compares this string exactly, so another format makes existing
    // registrations read as not set.
    return DesktopExecQuote(programPath) + QStringLiteral(" %f");
}

QStringList SplitDesktopExec(const QString& value)
{
    // First the string-value escapes of the key file, then the Exec quoting.
    QString text;
    // This pass must be finished before quotes are looked at, since an escaped backslash may
    // itself escape a character inside them. The value "/opt/a\\\\$b" in quotes becomes
    // "/opt/a\\$b" here, and the second pass makes it /opt/a\$b.
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar n = value[++i];
            text += n == u's' ? QChar(u' ') : n == u'n' ? QChar(u'\n') : n == u't' ? QChar(u'\t') : n;
            continue;
        }
        text += value[i];
    }
    QStringList words;
    QString word;
    // Kept apart from the word's text, so that an empty pair of quotes still yields an empty
    // argument.
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < text.size()) {
                word += text[++i];
            } else if (c == u'%' && i + 1 < text.size() && text[i + 1] == u'%') {
                word += u'%';
                ++i;
            } else if (c == u'"') {
                // The word goes on after the closing quote: a"b c"d is the single word "ab cd".
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == u'"') {
            quoted = true;
            inWord = true;
        } else if (c == u' ') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (c == u'%' && i + 1 < text.size() && text[i + 1] == u'%') {
            // A doubled percent sign is a literal one; a code such as %f is kept as it stands.
            word += u'%';
            ++i;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank behind it to close it.
    if (inWord)
        words << word;
    return words;
}

bool AreFileAssociationsSet(const QString& programPath)
{
    const TFileAssociationPlaces places = GetFileAssociationPlaces(programPath);
    bool mimeExists = false;
    bool entryExists = false;
    bool listExists = false;
    const QString package = ReadText(places.MimePackage, mimeExists);
    const QString entry = ReadText(places.DesktopEntry, entryExists);
    const QString list = ReadText(places.MimeAppsList, listExists);
    if (!mimeExists || !entryExists || !listExists)
        return false;
    bool found = false;
    const QString exec = KeyFileValue(entry, QStringLiteral("[Desktop Entry]"), QStringLiteral("Exec"), found);
    // A program that was moved fails here, because the entry still starts the old path.
    if (!found || exec != FileAssociationExec(programPath))
        return false;
    // A missing key gives an empty list, and the first type looked for then fails.
    const QStringList entryTypes =
        KeyFileValue(entry, QStringLiteral("[Desktop Entry]"), QStringLiteral("MimeType"), found)
            .split(u';', Qt::SkipEmptyParts);
    for (const TFileAssociation& a : GetFileAssociations()) {
        if (!MimePackageHas(package, a) || !entryTypes.contains(a.MimeType))
            return false;
        const QString handler = KeyFileValue(list, QString::fromLatin1(kDefaultsSection), a.MimeType, found);
        // Only the first handler in the list counts: "a.desktop;b.desktop;" names a.desktop. An
        // empty value gives an empty name, which never matches.
        if (!found || handler.split(u';', Qt::SkipEmptyParts).value(0) != places.DesktopId)
            return false;
    }
    return true;
}

// Writes all three files before the desktop is told, since its tools build their databases from
// them. A failed write raises and leaves the files written before it in place.
void RegisterFileAssociations(const QString& programPath)
{
    const TFileAssociationPlaces places = GetFileAssociationPlaces(programPath);
    const std::vector<TFileAssociation> associations = GetFileAssociations();
    WriteText(places.MimePackage, MimePackageText(associations));
    QString types;
    for (const TFileAssociation& a : associations)
        types += a.MimeType + u';';
    // All values are filled in by one arg call, so a percent sign in the program path or the %f
    // behind it is not taken for a placeholder.
    WriteText(places.DesktopEntry, QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                                                  "Icon=%3\nMimeType=%4\nNoDisplay=true\nTerminal=false\n")
                                       .arg(QStringLiteral("Vantilo"), FileAssociationExec(programPath),
                                            QStringLiteral("vantilo"), types));
    bool exists = false;
    // The list belongs to all programs, so it is edited rather than written anew; a missing one
    // starts as empty text.
    QString list = ReadText(places.MimeAppsList, exists);
    for (const TFileAssociation& a : associations)
        list = SetKeyFileValue(list, QString::fromLatin1(kDefaultsSection), a.MimeType, places.DesktopId + u';', false);
    WriteText(places.MimeAppsList, list);
    NotifyDesktop(places);
}

void RemoveFileAssociations(const QString& programPath)
{
    const TFileAssociationPlaces places = GetFileAssociationPlaces(programPath);
    // A file that is already gone is no error; the result is ignored.
    QFile::remove(places.MimePackage);
    QFile::remove(places.DesktopEntry);
    bool exists = false;
    QString list = ReadText(places.MimeAppsList, exists);
    // Without a list there is nothing to undo, and none is created.
    if (exists) {
        bool found = false;
        for (const TFileAssociation& a : GetFileAssociations()) {
            // Only our own defaults go; another program's choice stays.
            const QString handler = KeyFileValue(list, QString::fromLatin1(kDefaultsSection), a.MimeType, found);
            if (found && handler.split(u';', Qt::SkipEmptyParts).value(0) == places.DesktopId)
                list = SetKeyFileValue(list, QString::fromLatin1(kDefaultsSection), a.MimeType, {}, true);
        }
        WriteText(places.MimeAppsList, list);
    }
    NotifyDesktop(places);
}

bool HandleExtAssocSwitch(const QStringList& arguments, const QString& programPath)
{
    if (arguments.isEmpty())
        return false;
    // Only the first argument is looked at, in any letter case.
    const QString first = arguments.first().toUpper();
    try {
        if (first == QLatin1String("-SET_EXT_ASSOC")) {
            RegisterFileAssociations(programPath);
            return true;
        }
        if (first == QLatin1String("-REMOVE_EXT_ASSOC")) {
            // Removal needs the complete registration for this very path; otherwise nothing is
            // touched, yet the switch still counts as handled.
            if (AreFileAssociationsSet(programPath))
                RemoveFileAssociations(programPath);
            return true;
        }
    } catch (const std::exception&) {
        // A failed write is answered like an argument that is no switch.
        return false;
    }
    return false;
}

void SetAssociationChangeNotifier(TAssociationChangeNotifier notifier)
{
    // An empty function brings the desktop tools back.
    Notifier() = std::move(notifier);
}

} // namespace woc
