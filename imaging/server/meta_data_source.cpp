/*
 * Keeps the facts of photos (pixel size, dates, camera, orientation, keywords) in memory by folder
 * and in one binary file, so that a known photo need not be read again. A lookup searches under
 * Lock, reads a missing photo with Lock released, then locks again and files the entry unless
 * another thread was faster. Lookups go through an index built on demand from the directory lists,
 * and code that changes those lists must update or drop it. The constructor loads the file and the
 * destructor trims and saves it. The process-wide instance is made at its first use and released
 * after the servers.
 */
#include "imaging/server/meta_data_source.h"

#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "imaging/files/image_utils.h"
#include "imaging/server/file_stamp.h"
#include "imaging/server/image_server.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace woc {

namespace {

const char kDatabaseFileName[] = "mdbu.bin";

// The file's magic, the marker of the version field, and the tags.
const char kMagic[] = "MDB";
// The marker and the tags are stored in the file as they stand here: a changed number makes the
// databases already written unreadable.
constexpr int32_t kVersionMarker = 65536;
constexpr int32_t tagFolder = 1;
constexpr int32_t tagCount = 2;
constexpr int32_t tagEntry = 4;
constexpr int32_t tagSize = 16;
constexpr int32_t tagEntryTime = 32;
constexpr int32_t tagFileDate = 64;
constexpr int32_t tagExifDate = 128;
constexpr int32_t tagFileSize = 256;
constexpr int32_t tagCamera = 512;
constexpr int32_t tagName = 1024;
constexpr int32_t tagNote = 2048;
constexpr int32_t tagNumber = 4096;
constexpr int32_t tagKeywords = 8192;
constexpr int32_t tagEntryEnd = 16384;
constexpr int32_t tagFolderEnd = 32768;
constexpr int32_t tagOrientation = 131072;

// A larger file is not a database of at most 10000 entries: it is ignored rather than read.
constexpr qint64 kMaxFileBytes = 256 * 1024 * 1024;

// --- dates and picture facts --------------------------------------------------------------

double NowAsTDateTime()
{
    // Each new entry takes it: the scan's readers made one for every photo.
    return LocalDaysNow();
}


// The platform's short date and long time format, as GetEXIFText writes the capture date.
QString PlatformDateTimeFormat(const QLocale& locale)
{
    QString timeFormat;
    bool quoted = false;
    // Drops the time zone letters (t) outside quotes, and the trim removes the blank they leave:
    // "HH:mm:ss t" becomes "HH:mm:ss". Quoted text keeps its letters.
    for (const QChar c : locale.timeFormat(QLocale::LongFormat)) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't')
            timeFormat += c;
    }
    return locale.dateFormat(QLocale::ShortFormat) + u' ' + timeFormat.trimmed();
}

// True when the format writes the year with two digits only.
bool HasTwoDigitYear(const QString& format)
{
    // The first "yy" is also where a "yyyy" would begin: "dd.MM.yy" answers true, "dd.MM.yyyy"
    // false, and so does a format without a year.
    const qsizetype at = format.indexOf(QStringLiteral("yy"));
    return at >= 0 && !format.mid(at).startsWith(QStringLiteral("yyyy"));
}

// The date and time of a text written in a format of numbers, month names and AM/PM only (d, dd,
// M, MM, MMM, MMMM, yy, yyyy, H, HH, h, hh, m, mm, s, ss, AP, A, ap, a, and separators that are no
// letters, matched as they stand), as the locale's parser reads it; false for any other format,
// or a text it does not fit, which the locale's parser is left to. That parser makes a local
// date-time of every candidate, behind one lock for all threads: the scan's readers queued on it
// for each photo.
bool ParseFormattedDateTime(QStringView text, QStringView format, const QLocale& locale, QDate& date, QTime& time)
{
    // The second starts at 0, not -1, because a format may leave it out; the end check asks for
    // the other five fields.
    int fields[6] = {-1, -1, -1, -1, -1, 0}; // year, month, day, hour, minute, second
    bool seen[6] = {};
    bool twelveHours = false;
    int afternoon = -1; // 0 AM, 1 PM
    qsizetype at = 0;
    for (qsizetype f = 0; f < format.size();) {
        const QChar c = format[f];
        // A run of equal letters is one field, so "dd" is handled in one step; separators are
        // matched one character at a time.
        qsizetype run = 1;
        while (f + run < format.size() && format[f + run] == c)
            ++run;
        if (!c.isLetter()) {
            // A quote begins literal text, which this parser leaves to the locale's parser.
            if (c == u'\'' || at >= text.size() || text[at] != c)
                return false;
            ++at;
            ++f;
            continue;
        }
        if (c == u'A' || c == u'a') {
            const bool upper = c == u'A';
            // "AP" and "ap" take two characters of the format, a lone "A" or "a" one. The run is 1
            // in both cases, so a doubled "AA" is refused.
            const qsizetype length = f + 1 < format.size() && format[f + 1] == (upper ? u'P' : u'p') ? 2 : 1;
            if (run > 1 || afternoon >= 0)
                return false;
            // The case of the format letter decides the case of the marker in the text, so the
            // locale's own spelling is converted before it is compared.
            const QString am = upper ? locale.amText().toUpper() : locale.amText().toLower();
            const QString pm = upper ? locale.pmText().toUpper() : locale.pmText().toLower();
            if (!am.isEmpty() && text.mid(at).startsWith(am)) {
                afternoon = 0;
                at += am.size();
            } else if (!pm.isEmpty() && text.mid(at).startsWith(pm)) {
                afternoon = 1;
                at += pm.size();
            } else {
                return false;
            }
            f += length;
            continue;
        }
        if (c == u'M' && (run == 3 || run == 4)) {
            if (seen[1])
                return false;
            seen[1] = true;
            // The longest name that fits, as the locale writes it.
            qsizetype best = 0;
            for (int month = 1; month <= 12; ++month) {
                const QString name = locale.monthName(month, run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
                // A name can be the beginning of another one, so all twelve are tried and a longer
                // match replaces a shorter one; stopping at the first match could leave letters
                // over.
                if (name.size() > best && text.mid(at).startsWith(name)) {
                    best = name.size();
                    fields[1] = month;
                }
            }
            if (best == 0)
                return false;
            at += best;
            f += run;
            continue;
        }
        int field = -1;
        // h and H share one slot, so a format that has both fails the check for a repeated field
        // below.
        switch (c.unicode()) {
        case 'y': field = 0; break;
        case 'M': field = 1; break;
        case 'd': field = 2; break;
        case 'h': twelveHours = true; field = 3; break;
        case 'H': field = 3; break;
        case 'm': field = 4; break;
        case 's': field = 5; break;
        default: return false;
        }
        // A year has two or four letters, the other numbers one or two; a longer run such as "ddd"
        // is a weekday name, which this parser does not read.
        if (field == 0 ? run != 2 && run != 4 : run > 2)
            return false;
        if (seen[field])
            return false;
        seen[field] = true;
        const qsizetype least = run;
        // A single letter takes one or two digits, a longer run exactly its length: "d" reads both
        // 7 and 17, while "dd" needs 07.
        const qsizetype most = run == 1 ? 2 : run;
        int value = 0;
        qsizetype digits = 0;
        // isDigit also accepts the digits of other scripts, for which subtracting '0' would give a
        // wrong value, hence the limit to ASCII.
        while (digits < most && at < text.size() && text[at].isDigit() && text[at].unicode() < 128) {
            value = value * 10 + (text[at].unicode() - '0');
            ++at;
            ++digits;
        }
        if (digits < least)
            return false;
        // Two digits get 1900 for the moment; ParsePlatformDateTime moves the year into its
        // 100-year window afterwards.
        fields[field] = field == 0 && run == 2 ? 1900 + value : value;
        f += run;
    }
    // Text left over after the last field means that the format did not fit. Date, hour and minute
    // must have been seen, the second may be missing.
    if (at != text.size() || !seen[0] || !seen[1] || !seen[2] || !seen[3] || !seen[4])
        return false;
    if (afternoon >= 0) {
        // h counts 1 to 12 beside AM/PM.
        if (!twelveHours || fields[3] < 1 || fields[3] > 12)
            return false;
        // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM gives
        // 12 and 3 PM gives 15.
        fields[3] = fields[3] % 12 + (afternoon == 1 ? 12 : 0);
    }
    date = QDate(fields[0], fields[1], fields[2]);
    time = QTime(fields[3], fields[4], fields[5]);
    // The fields were read without range checks; a 31 February or a minute 75 is caught here.
    return date.isValid() && time.isValid();
}

// A date and time in the platform's format (GetEXIFText's kind 4) as days since 1899-12-30; 0
// when it does not parse. A two-digit year falls into the 100 years that begin 50 years ago.
double ParsePlatformDateTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    const QLocale locale = QLocale::system();
    const QString format = PlatformDateTimeFormat(locale);
    QDate date;
    QTime time;
    // The quick parser goes first; the locale's parser gets the texts it refused, and its answer
    // is final.
    if (!ParseFormattedDateTime(trimmed, format, locale, date, time)) {
        const QDateTime value = locale.toDateTime(trimmed, format);
        if (!value.isValid())
            return 0;
        date = value.date();
        time = value.time();
    }
    if (HasTwoDigitYear(format)) {
        constexpr int kCenturyWindow = 50;
        const int threshold = QDate::currentDate().year() - kCenturyWindow;
        // Takes the last two digits into the century of the threshold and moves on 100 years when
        // that is too early. In 2024 the threshold is 1974: 75 becomes 1975, while 10 becomes 1910
        // and then 2010.
        int year = date.year() % 100 + threshold / 100 * 100;
        if (year < threshold)
            year += 100;
        date = QDate(year, date.month(), date.day());
    }
    return DateAndTimeToDays(date, time);
}

// A 0 in either number means that the photo gave no usable value; GetImageDate tests ExifDate for
// it before falling back to the file date.
struct TExifFacts {
    double ExifDate = 0;
    int32_t Orientation = 0;
    QByteArray Camera;
};

// The capture date, orientation and camera out of the image utility's EXIF texts.
TExifFacts ExifFactsOf(const TPhotoFileMetadata& metadata)
{
    TExifFacts facts;
    facts.ExifDate = ParsePlatformDateTime(metadata.ExifTexts[4]);
    bool ok = false;
    const int orientation = metadata.ExifTexts[5].trimmed().toInt(&ok);
    // A text that is not a whole number counts as no orientation.
    facts.Orientation = ok ? orientation : 0;
    // Trimming the joined text removes the blank that is left over when one of the two parts is
    // empty.
    const QString camera = metadata.ExifTexts[1] + u' ' + metadata.ExifTexts[2];
    facts.Camera = WideToAnsi(camera.trimmed());
    return facts;
}

// --- names ---------------------------------------------------------------------------------

// The folder part with its trailing '/', trimmed; empty when the path has no folder.
QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1).trimmed();
}

QString NameOf(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole text is the name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// --- the file's byte layout ----------------------------------------------------------------

class TByteReader {
public:
    // Holds a reference, not a copy, so the bytes must outlive the reader.
    explicit TByteReader(const QByteArray& data) : m_data(data) {}

    qsizetype Remaining() const { return m_data.size() - m_pos; }
    // Takes negative counts too: the tag readers step back 4 bytes to have a tag read again. The
    // position stays within the data.
    void Skip(qsizetype bytes) { m_pos = std::clamp<qsizetype>(m_pos + bytes, 0, m_data.size()); }

    bool ReadBytes(void* target, qsizetype count)
    {
        // A read that does not fit leaves both the position and the target as they were.
        if (count < 0 || count > Remaining())
            return false;
        std::memcpy(target, m_data.constData() + m_pos, static_cast<size_t>(count));
        m_pos += count;
        return true;
    }
    bool ReadInt32(int32_t& value)
    {
        uchar raw[4];
        if (!ReadBytes(raw, 4))
            return false;
        // Numbers are stored little-endian and converted here, so the file does not depend on the
        // byte order of the machine.
        value = qFromLittleEndian<qint32>(raw);
        return true;
    }
    bool PeekInt32(int32_t& value) const
    {
        if (Remaining() < 4)
            return false;
        value = qFromLittleEndian<qint32>(m_data.constData() + m_pos);
        return true;
    }
    bool ReadInt64(int64_t& value)
    {
        uchar raw[8];
        if (!ReadBytes(raw, 8))
            return false;
        value = qFromLittleEndian<qint64>(raw);
        return true;
    }
    bool ReadFloat(float& value)
    {
        int32_t bits = 0;
        if (!ReadInt32(bits))
            return false;
        // The stored bits are copied, not converted: a cast of the integer would give its numeric
        // value instead of the float it encodes.
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    // A double that is not a finite number reads as 0.
    bool ReadDouble(double& value)
    {
        int64_t bits = 0;
        if (!ReadInt64(bits))
            return false;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            value = 0;
        return true;
    }
    bool ReadWideText(QString& text)
    {
        int32_t count = 0;
        // The count is checked before the text is allocated, so a damaged one cannot ask for more
        // memory than the file's size justifies. It counts UTF-16 units of two bytes; halving the
        // rest avoids a product that could overflow.
        if (!ReadInt32(count) || count < 0 || count > Remaining() / 2)
            return false;
        // The characters may start out uninitialized because the loop writes each of them.
        text = QString(count, Qt::Uninitialized);
        const char* p = m_data.constData() + m_pos;
        for (int32_t i = 0; i < count; ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(p + 2 * i));
        m_pos += 2 * static_cast<qsizetype>(count);
        return true;
    }
    bool ReadByteText(QByteArray& text)
    {
        int32_t count = 0;
        if (!ReadInt32(count) || count < 0 || count > Remaining())
            return false;
        text = m_data.mid(m_pos, count);
        m_pos += count;
        return true;
    }

private:
    const QByteArray& m_data;
    qsizetype m_pos = 0;
};

void AppendInt32(QByteArray& out, int32_t value)
{
    char raw[4];
    qToLittleEndian<qint32>(value, raw);
    out.append(raw, 4);
}

void AppendInt64(QByteArray& out, int64_t value)
{
    char raw[8];
    qToLittleEndian<qint64>(value, raw);
    out.append(raw, 8);
}

void AppendDouble(QByteArray& out, double value)
{
    int64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    AppendInt64(out, bits);
}

void AppendFloat(QByteArray& out, float value)
{
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    AppendInt32(out, bits);
}

void AppendWideText(QByteArray& out, int32_t tag, const QString& text)
{
    // An empty text writes no tag at all, and ReadEntry then keeps its empty default. The text
    // "ab" takes 12 bytes: tag, count 2 and two units of 2 bytes.
    if (text.isEmpty())
        return;
    AppendInt32(out, tag);
    AppendInt32(out, static_cast<int32_t>(text.size()));
    for (QChar c : text) {
        char raw[2];
        qToLittleEndian<quint16>(c.unicode(), raw);
        out.append(raw, 2);
    }
}

void AppendByteText(QByteArray& out, int32_t tag, const QByteArray& text)
{
    if (text.isEmpty())
        return;
    AppendInt32(out, tag);
    AppendInt32(out, static_cast<int32_t>(text.size()));
    out.append(text);
}

// ReadEntry goes by the tags, so the fields may come in a different order, but tagEntryEnd must be
// last: it is what makes the reader build the entry. A new field needs its case in ReadEntry too,
// since an unknown tag ends the record there.
void AppendEntry(QByteArray& out, const TMetaData& entry)
{
    AppendInt32(out, tagEntry);
    AppendInt32(out, tagEntryTime);
    AppendDouble(out, entry.EntryTime);
    AppendWideText(out, tagName, entry.FileName);
    AppendInt32(out, tagFileSize);
    AppendInt64(out, entry.FileSize);
    AppendInt32(out, tagSize);
    AppendInt32(out, entry.Width);
    AppendInt32(out, entry.Height);
    AppendInt32(out, tagFileDate);
    AppendDouble(out, entry.FileDate);
    AppendInt32(out, tagExifDate);
    AppendDouble(out, entry.ExifDate);
    AppendByteText(out, tagCamera, entry.Camera);
    AppendByteText(out, tagNote, entry.Note);
    AppendInt32(out, tagNumber);
    AppendInt32(out, entry.Number);
    AppendInt32(out, tagOrientation);
    AppendInt32(out, entry.Orientation);
    if (entry.Keywords)
        AppendWideText(out, tagKeywords, entry.Keywords->GetCommaText());
    AppendInt32(out, tagEntryEnd);
}

// Reads one entry record after its start tag. None when the record is damaged, ends with the
// file, or meets a tag it does not know; an unknown tag is left for the folder level to read.
std::shared_ptr<TMetaData> ReadEntry(TByteReader& reader)
{
    QString fileName;
    QString keywordText;
    QByteArray camera;
    QByteArray note;
    int64_t fileSize = 0;
    double fileDate = 0;
    double exifDate = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t number = 0;
    int32_t orientation = 0;
    // Fields may come in any order and may be missing; the defaults above stand in for those that
    // are. The loop is left at the end tag, at an unknown tag or when a value cannot be read.
    for (;;) {
        int32_t tag = 0;
        if (!reader.ReadInt32(tag))
            return nullptr;
        bool ok = true;
        switch (tag) {
        case tagSize:
            ok = reader.ReadInt32(width) && reader.ReadInt32(height);
            break;
        case tagEntryTime: {
            double ignored = 0; // the entry gets the time of loading
            ok = reader.ReadDouble(ignored);
            break;
        }
        case tagFileDate:
            ok = reader.ReadDouble(fileDate);
            break;
        case tagExifDate:
            ok = reader.ReadDouble(exifDate);
            break;
        case tagFileSize:
            ok = reader.ReadInt64(fileSize);
            // A negative size in a damaged file counts as 0.
            fileSize = std::max<int64_t>(fileSize, 0);
            break;
        case tagNumber:
            ok = reader.ReadInt32(number);
            break;
        case tagOrientation:
            ok = reader.ReadInt32(orientation);
            break;
        case tagCamera:
            ok = reader.ReadByteText(camera);
            break;
        case tagNote:
            ok = reader.ReadByteText(note);
            break;
        case tagName:
            ok = reader.ReadWideText(fileName);
            break;
        case tagKeywords:
            ok = reader.ReadWideText(keywordText);
            break;
        case tagEntryEnd: {
            // Entries are looked up by name, so one without a name could not be found again.
            if (fileName.trimmed().isEmpty())
                return nullptr;
            // Width and height belong together: 800 by 0 becomes 0 by 0 rather than half a size.
            if (width <= 0 || height <= 0)
                width = height = 0;
            TKeywords keywords;
            const QStringList list = CommaTextToKeywords(keywordText);
            // Goes into the edited list, the one GetCommaText asks first when the constructor of
            // TMetaData copies the keywords.
            if (!list.isEmpty())
                keywords.EditedKeywords = list;
            return std::make_shared<TMetaData>(fileName, fileSize, fileDate, exifDate, width, height,
                                               list.isEmpty() ? nullptr : &keywords, camera, note, number,
                                               orientation);
        }
        default:
            // For example, when tagFolderEnd turns up before tagEntryEnd, the unfinished entry is
            // dropped but the folder level still sees the end of its block.
            reader.Skip(-4);
            return nullptr;
        }
        if (!ok)
            return nullptr;
    }
}

// The process-wide database and where its file lives.
std::mutex g_sourceLock;
// The database pointer and the folder below are used under g_sourceLock; the entries have the
// database's own Lock.
std::unique_ptr<TMetaDataSource> g_source;
QString g_fileFolder;

QString StopwatchText(const QElapsedTimer& timer)
{
    return QString::number(timer.nsecsElapsed() / 1e9, 'f', 3);
}

} // namespace

// --- TMetaData -----------------------------------------------------------------------------

TMetaData::TMetaData(const QString& fileName, int64_t fileSize, double fileDate, double exifDate, int32_t width,
                     int32_t height, const TKeywords* keywords, const QByteArray& camera, const QByteArray& note,
                     int32_t number, int32_t orientation)
    : FileName(NameOf(fileName)),
      FileSize(fileSize),
      EntryTime(NowAsTDateTime()),
      FileDate(fileDate),
      ExifDate(exifDate),
      Width(width),
      Height(height),
      Camera(camera),
      Note(note),
      Number(number),
      Orientation(orientation)
{
    // The entry gets keywords of its own, so later edits of the caller's object do not reach it.
    // An object given without keywords still makes an empty one: RecordCopy takes a missing object
    // as a reason to refuse.
    if (keywords) {
        Keywords = std::make_unique<TKeywords>();
        Keywords->EditedKeywords = CommaTextToKeywords(keywords->GetCommaText());
    }
}

// --- TMetaDataSource -----------------------------------------------------------------------

TMetaDataSource::TMetaDataSource(const QString& fileName, const QString& dataFolder) : m_fileName(fileName)
{
    // Must be set before Load, which asks for it with every folder it reads and leaves the data
    // folder's out.
    if (!dataFolder.isEmpty())
        m_dataFolder = QDir::cleanPath(dataFolder) + u'/';
    Load();
}

TMetaDataSource::~TMetaDataSource()
{
    Save();
}

bool TMetaDataSource::IsOutsideDataFolderLocked(const QString& path) const
{
    if (m_dataFolder.isEmpty())
        return true;
    // The slash added to both sides makes whole folder names match: with the data folder
    // "/a/data/", the path "/a/data" lies inside and "/a/data2/x.jpg" outside.
    const QString cleaned = QDir::cleanPath(path) + u'/';
    return !cleaned.contains(m_dataFolder);
}

bool TMetaDataSource::IsOutsideDataFolder(const QString& path) const
{
    std::lock_guard guard(Lock);
    return IsOutsideDataFolderLocked(path);
}

void TMetaDataSource::SetDataFolder(const QString& dataFolder)
{
    std::lock_guard guard(Lock);
    m_dataFolder = dataFolder.isEmpty() ? QString() : QDir::cleanPath(dataFolder) + u'/';
    // Entries filed before the folder was known are removed at once, so lookups do not find them
    // any more.
    DropDataFolderDirectoriesLocked();
}

QString TMetaDataSource::GetDataFolder() const
{
    std::lock_guard guard(Lock);
    return m_dataFolder;
}

// Answers null for an empty folder name, for an unknown folder unless it may be created, and for a
// new folder inside the data folder. Folder names are compared exactly, with their trailing slash.
TMetaDirectory* TMetaDataSource::FindDirectoryLocked(const QString& folder, bool create)
{
    if (folder.isEmpty())
        return nullptr;
    for (const auto& directory : Directories)
        if (directory->Folder == folder)
            return directory.get();
    if (!create || !IsOutsideDataFolderLocked(folder))
        return nullptr;
    // Each directory is an allocation of its own, so pointers handed out earlier stay valid when
    // the list grows. The index needs no change: a folder it does not know is answered like one
    // without entries.
    Directories.push_back(std::make_unique<TMetaDirectory>());
    Directories.back()->Folder = folder;
    return Directories.back().get();
}

std::shared_ptr<TMetaData> TMetaDataSource::FindEntryLocked(const QString& folder, const QString& name) const
{
    if (folder.isEmpty())
        return nullptr;
    // Built at the first lookup after a drop, so loading or trimming many entries costs one
    // rebuild instead of an update for each.
    if (!m_indexValid) {
        m_index.clear();
        for (const auto& directory : Directories) {
            auto& names = m_index[directory->Folder];
            // Of several entries with one name the first one counts, here as in IndexEntryLocked
            // and in the search of Invalidate; the three must agree.
            for (const auto& entry : directory->Entries)
                if (!names.contains(entry->FileName))
                    names.insert(entry->FileName, entry);
        }
        m_indexValid = true;
    }
    const auto names = m_index.constFind(folder);
    if (names == m_index.cend())
        return nullptr;
    // A name that is not there gives an empty pointer.
    return names->value(name);
}

// Call it right after the entry was appended to its directory. With a dropped index there is
// nothing to do, as the rebuild picks the entry up from the list.
void TMetaDataSource::IndexEntryLocked(const QString& folder, const std::shared_ptr<TMetaData>& entry)
{
    if (!m_indexValid)
        return;
    auto& names = m_index[folder];
    if (!names.contains(entry->FileName))
        names.insert(entry->FileName, entry);
}

void TMetaDataSource::DropIndexLocked()
{
    m_indexValid = false;
    m_index.clear();
}

TPhotoFileFacts ReadPhotoFileFacts(const QString& path, int fittedEdge)
{
    TPhotoFileFacts facts;
    // Taken before the contents: when the file is rewritten during the read, the entry keeps the
    // earlier date, and GetValidMetaData sees the difference when it is given the new one.
    facts.Stamp = GetFileStamp(path);
    TPhotoFileHead head;
    bool fromHead = false;
    try {
        // One read that gives size, metadata and, if asked for, the fitted picture. A refusal or
        // an exception leads to the separate reads below.
        fromHead = GetImageUtils().ReadPhotoFileHead(path, fittedEdge, head);
    } catch (const std::exception&) {
        fromHead = false;
    }
    if (fromHead) {
        facts.SizeRead = true;
        facts.Width = head.Width;
        facts.Height = head.Height;
        facts.BitsPerPixel = head.BitsPerPixel;
        facts.Metadata = std::move(head.Metadata);
        facts.Fitted = std::move(head.Fitted);
    } else {
        // Locals take the answer, so values left by a failed call do not get into the facts.
        int width = 0;
        int height = 0;
        int bitsPerPixel = 0;
        try {
            facts.SizeRead = GetImageUtils().GetImageFileSize(path, width, height, bitsPerPixel);
        } catch (const std::exception&) {
            facts.SizeRead = false;
        }
        if (facts.SizeRead) {
            facts.Width = width;
            facts.Height = height;
            facts.BitsPerPixel = bitsPerPixel;
        }
        facts.Metadata = TImageUtils::ReadPhotoFileMetadata(path);
    }
    TKeywords keywords;
    // A temporary keywords object does the merging of the IPTC and XP lists; its file list is then
    // moved out.
    keywords.LoadFromMetadata(path, facts.Metadata);
    facts.FileKeywords = std::move(keywords.FileKeywords);
    return facts;
}

TMetaDataRef TMetaDataSource::GetMetaData(const QString& path, bool store, bool reload)
{
    return GetMetaData(path, store, reload, nullptr);
}

// Null means that a stored entry was wanted for the data folder, or that the picture size could
// not be read. Facts passed in replace the reading of the file and are not consulted when a usable
// entry exists.
TMetaDataRef TMetaDataSource::GetMetaData(const QString& path, bool store, bool reload, const TPhotoFileFacts* given)
{
    const QString folder = FolderOf(path);
    const QString name = NameOf(path);
    bool found = false;
    {
        std::lock_guard guard(Lock);
        if (store && !IsOutsideDataFolderLocked(path))
            return nullptr;
        if (auto entry = FindEntryLocked(folder, name)) {
            // A reload reads again unless the entry never had a file date to compare.
            if (!reload || entry->FileDate == 0)
                return entry;
            // Remembered for after the block, because Invalidate takes Lock itself.
            found = true;
        }
    }
    if (found)
        Invalidate(path);

    // Reading the file is slow: the other threads go on meanwhile. One read gives everything.
    const TPhotoFileFacts read = given ? TPhotoFileFacts() : ReadPhotoFileFacts(path);
    // Binds to the caller's facts without copying them; the local object is filled when none were
    // given.
    const TPhotoFileFacts& facts = given ? *given : read;
    // Nothing is filed for an unreadable picture, so the next request tries the file again.
    if (!facts.SizeRead)
        return nullptr;
    TKeywords keywords;
    keywords.FileKeywords = facts.FileKeywords;
    // Facts passed in may lack a stamp; the file is asked for it then.
    const TFileStamp stamp = facts.Stamp.Exists ? facts.Stamp : GetFileStamp(path);
    const double fileDate = stamp.Time;
    const int64_t fileSize = stamp.Size;
    const TExifFacts exif = ExifFactsOf(facts.Metadata);
    auto entry = std::make_shared<TMetaData>(path, fileSize, fileDate, exif.ExifDate, facts.Width, facts.Height,
                                             &keywords, exif.Camera, QByteArray(), 0, exif.Orientation);
    if (!store) {
        // Marks an entry that the directory lists do not hold, so it is neither found again nor
        // saved.
        entry->Stored = false;
        return entry;
    }

    std::lock_guard guard(Lock);
    // Asked a second time because SetDataFolder may have run while the file was being read without
    // Lock.
    if (!IsOutsideDataFolderLocked(path))
        return nullptr;
    TMetaDirectory* directory = FindDirectoryLocked(folder, true);
    if (!directory) {
        entry->Stored = false; // a bare name without folder cannot be filed
        return entry;
    }
    // Returning the entry that came first lets all callers share one object and keeps the folder
    // free of a second entry for the name.
    if (auto existing = FindEntryLocked(folder, name))
        return existing; // another thread read it meanwhile
    directory->Entries.push_back(entry);
    IndexEntryLocked(folder, entry);
    return entry;
}

// Files an entry for a fresh copy out of its original's entry, without opening either picture.
// Null means that the facts cannot be taken over and the copy has to be read the usual way.
TMetaDataRef TMetaDataSource::RecordCopy(const QString& source, const QString& target)
{
    const TFileStamp original = GetFileStamp(source);
    const TFileStamp copy = GetFileStamp(target);
    // Different sizes show that the target is not a plain copy, or not a complete one.
    if (!original.Exists || !copy.Exists || copy.Size != original.Size)
        return nullptr;
    const QString folder = FolderOf(target);
    const QString name = NameOf(target);
    std::lock_guard guard(Lock);
    if (!IsOutsideDataFolderLocked(target))
        return nullptr;
    const auto from = FindEntryLocked(FolderOf(source), NameOf(source));
    // The original's entry must still describe the file on disk, so its date and size are compared
    // exactly; facts gone stale would otherwise be passed on to the copy.
    if (!from || !from->Keywords || from->FileDate != original.Time || from->FileSize != original.Size)
        return nullptr;
    if (auto existing = FindEntryLocked(folder, name))
        return existing;
    TMetaDirectory* directory = FindDirectoryLocked(folder, true);
    if (!directory)
        return nullptr;
    // Size and date are the copy's own, so later date checks match the new file. Note and number
    // are not taken over.
    auto entry = std::make_shared<TMetaData>(target, copy.Size, copy.Time, from->ExifDate, from->Width, from->Height,
                                             from->Keywords.get(), from->Camera, QByteArray(), 0, from->Orientation);
    directory->Entries.push_back(entry);
    IndexEntryLocked(folder, entry);
    return entry;
}

// Looks into the database and reads no photo; null when there is no entry.
TMetaDataRef TMetaDataSource::FindMetaData(const QString& path) const
{
    std::lock_guard guard(Lock);
    return FindEntryLocked(FolderOf(path), NameOf(path));
}

TMetaDataRef TMetaDataSource::GetValidMetaData(const QString& path, bool store, double fileDate)
{
    if (store && !IsOutsideDataFolder(path))
        return nullptr;
    TMetaDataRef entry = GetMetaData(path, store, false);
    // A different date, older or newer, means that the file was replaced since. The second answer
    // is returned without another comparison, so a date that does not match the file costs one
    // more read and no endless loop.
    if (entry && entry->FileName == NameOf(path) && entry->FileDate != fileDate) {
        Invalidate(path);
        entry = GetMetaData(path, store, false);
    }
    return entry;
}

TMetaDataRef TMetaDataSource::GetValidMetaData(const QString& path, bool store, double fileDate,
                                               const TPhotoFileFacts& facts)
{
    if (store && !IsOutsideDataFolder(path))
        return nullptr;
    TMetaDataRef entry = GetMetaData(path, store, false, &facts);
    if (entry && entry->FileName == NameOf(path) && entry->FileDate != fileDate) {
        Invalidate(path);
        // With the old entry gone, this call builds the new one from the given facts instead of
        // reading the picture again.
        entry = GetMetaData(path, store, false, &facts);
    }
    return entry;
}

// Prefers the capture date, then the file date of the entry, then the file's present date when
// there is no entry. fromExif becomes true in the first case alone.
double TMetaDataSource::GetImageDate(const QString& path, bool& fromExif, bool store)
{
    fromExif = false;
    TMetaDataRef entry = GetMetaData(path, store, false);
    if (!entry && store && !IsOutsideDataFolder(path))
        entry = GetMetaData(path, false, false); // the data folder's photos have dates too
    if (!entry)
        return GetFileStamp(path).Time;
    if (entry->ExifDate != 0) {
        fromExif = true;
        return entry->ExifDate;
    }
    return entry->FileDate;
}

double TMetaDataSource::GetImageDateStored(const QString& path)
{
    bool fromExif = false;
    return GetImageDate(path, fromExif, true);
}

void TMetaDataSource::Invalidate(const QString& path)
{
    LogWide(QStringLiteral("Invalidating ") + path);
    const QString folder = FolderOf(path);
    const QString name = NameOf(path);
    std::lock_guard guard(Lock);
    TMetaDirectory* directory = FindDirectoryLocked(folder, false);
    if (!directory)
        return;
    auto& entries = directory->Entries;
    const auto it = std::find_if(entries.begin(), entries.end(), [&name](const auto& e) { return e->FileName == name; });
    if (it == entries.end())
        return;
    // Entries are shared, so a caller that still holds this one can go on using it.
    entries.erase(it);
    if (!m_indexValid)
        return;
    // A later entry of the same name, if the file held one, is found from now on.
    const auto next = std::find_if(entries.begin(), entries.end(), [&name](const auto& e) { return e->FileName == name; });
    if (next != entries.end())
        m_index[folder].insert(name, *next);
    else
        m_index[folder].remove(name);
}

int32_t TMetaDataSource::TotalEntriesLocked() const
{
    qsizetype total = 0;
    for (const auto& directory : Directories)
        total += static_cast<qsizetype>(directory->Entries.size());
    return static_cast<int32_t>(std::min<qsizetype>(total, INT32_MAX));
}

int32_t TMetaDataSource::TotalEntries() const
{
    std::lock_guard guard(Lock);
    return TotalEntriesLocked();
}

void TMetaDataSource::DropEmptyDirectoriesLocked()
{
    // Needs no change of the index: a directory without entries has nothing in it that a lookup
    // could find.
    std::erase_if(Directories, [](const auto& directory) { return directory->Entries.empty(); });
}

void TMetaDataSource::DropDataFolderDirectoriesLocked()
{
    std::erase_if(Directories, [this](const auto& directory) { return !IsOutsideDataFolderLocked(directory->Folder); });
    // The index may still hold entries of the removed folders, so it is dropped with them.
    DropIndexLocked();
}

bool TMetaDataSource::CompactLocked()
{
    if (Directories.empty())
        return false;
    // Signed, because below the limit the difference is negative and the loop ends at once.
    qsizetype excess = static_cast<qsizetype>(TotalEntriesLocked()) - kMaxEntries;
    bool deleted = false;
    for (const auto& directory : Directories) {
        if (excess <= 0)
            break;
        auto& entries = directory->Entries;
        const qsizetype count = std::min<qsizetype>(excess, static_cast<qsizetype>(entries.size()));
        if (count == 0)
            continue;
        // New entries are appended, so those at the front were filed first. With 50 too many and
        // 30 in the first directory, all 30 go and then 20 from the front of the next one.
        entries.erase(entries.begin(), entries.begin() + count);
        excess -= count;
        deleted = true;
    }
    if (deleted)
        DropIndexLocked();
    DropEmptyDirectoriesLocked();
    return deleted;
}

bool TMetaDataSource::Compact()
{
    std::lock_guard guard(Lock);
    return CompactLocked();
}

std::vector<TMetaDirectory> TMetaDataSource::GetDirectories() const
{
    std::lock_guard guard(Lock);
    std::vector<TMetaDirectory> result;
    result.reserve(Directories.size());
    // Copies the lists while Lock is held, so the caller can walk them without it. The entries
    // themselves are shared with the database, not duplicated.
    for (const auto& directory : Directories)
        result.push_back(*directory);
    return result;
}

// Adds to the directory lists without touching the index, so the caller must have dropped that
// first, as Load does. A header that does not fit leaves the database empty; damage further on
// costs the entries it hits.
void TMetaDataSource::ReadFileLocked(const QByteArray& data)
{
    if (!data.startsWith(kMagic))
        return;
    TByteReader reader(data);
    reader.Skip(3);
    int32_t marker = 0;
    float version = 0;
    int32_t tag = 0;
    int32_t folderCount = 0;
    if (!reader.ReadInt32(marker) || marker != kVersionMarker)
        return;
    // Exact comparison: a file of another version is ignored as a whole, not converted.
    if (!reader.ReadFloat(version) || version != Version)
        return;
    // The count matters for being 0 or not; the loop below runs to the end of the data whatever it
    // says.
    if (!reader.ReadInt32(tag) || !reader.ReadInt32(folderCount) || folderCount == 0)
        return;

    // The folder whose block is being read; none before its name, or when it is not kept.
    TMetaDirectory* current = nullptr;
    while (reader.ReadInt32(tag)) {
        switch (tag) {
        case tagFolder: {
            current = nullptr;
            int32_t next = 0;
            if (!reader.ReadInt32(next))
                break;
            if (next != tagName) {
                reader.Skip(-4); // a block without a name: its tags are read one by one
                break;
            }
            QString folder;
            // After an unreadable name no folder is current, so the entries that follow are not
            // filed under the previous one.
            if (!reader.ReadWideText(folder))
                break;
            if (!folder.isEmpty())
                current = FindDirectoryLocked(folder, true);
            // The entry count may be missing and is not relied on; the block ends at its end tag
            // or at the next folder.
            if (reader.PeekInt32(next) && next == tagCount) {
                int32_t unused = 0;
                reader.Skip(4);
                reader.ReadInt32(unused);
            }
            break;
        }
        case tagEntry: {
            // Entries of a folder that is not kept are still read, to get past them.
            auto entry = ReadEntry(reader);
            if (entry && current)
                current->Entries.push_back(std::move(entry));
            break;
        }
        case tagFolderEnd:
            current = nullptr;
            break;
        // A number that is no known tag is passed over, and reading goes on with the next four
        // bytes until a tag fits again.
        default:
            break;
        }
    }
}

QByteArray TMetaDataSource::WriteFileLocked() const
{
    // Collected first because the number of folders stands ahead of them in the file; it has to
    // match the blocks written below.
    std::vector<const TMetaDirectory*> written;
    for (const auto& directory : Directories)
        if (!directory->Folder.isEmpty() && !directory->Entries.empty() && IsOutsideDataFolderLocked(directory->Folder))
            written.push_back(directory.get());

    QByteArray out;
    // Three bytes, without the terminating zero, which is what the reader skips. With marker,
    // version, tag and count the header comes to 19 bytes.
    out.append(kMagic, 3);
    AppendInt32(out, kVersionMarker);
    AppendFloat(out, Version);
    AppendInt32(out, tagCount);
    AppendInt32(out, static_cast<int32_t>(written.size()));
    for (const TMetaDirectory* directory : written) {
        AppendInt32(out, tagFolder);
        AppendWideText(out, tagName, directory->Folder);
        AppendInt32(out, tagCount);
        AppendInt32(out, static_cast<int32_t>(directory->Entries.size()));
        for (const auto& entry : directory->Entries)
            AppendEntry(out, *entry);
        AppendInt32(out, tagFolderEnd);
    }
    return out;
}

void TMetaDataSource::Load()
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    int32_t total = 0;
    {
        std::lock_guard guard(Lock);
        Directories.clear();
        // ReadFileLocked appends entries without indexing them, so an index kept from before would
        // hide them.
        DropIndexLocked();
        QFile file(m_fileName);
        if (file.exists()) {
            if (file.size() > kMaxFileBytes)
                LogWide(QStringLiteral("Ignoring the oversized MetaDB-File ") + m_fileName);
            else if (file.open(QIODevice::ReadOnly))
                ReadFileLocked(file.readAll());
        }
        total = TotalEntriesLocked();
        // A folder block whose entries were all damaged leaves an empty directory behind.
        DropEmptyDirectoriesLocked();
    }
    LogMessage(QString::asprintf("Loading the MetaDB-File took %s s, Number of Entries: %d",
                                 qPrintable(StopwatchText(stopwatch)), total)
                   .toLatin1());
}

bool TMetaDataSource::Save()
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    // Trims to the entry limit before anything is written; it takes Lock itself and so stands
    // ahead of the block.
    Compact();
    bool saved = false;
    int32_t total = 0;
    {
        std::lock_guard guard(Lock);
        total = TotalEntriesLocked();
        const QByteArray data = WriteFileLocked();
        // QSaveFile does not create folders, and at the first start the database's folder may not
        // exist yet.
        QDir().mkpath(QFileInfo(m_fileName).absolutePath());
        QSaveFile file(m_fileName);
        // The data goes to a temporary file that replaces the old database in commit; if a step
        // before that fails, the previous file stays as it was.
        saved = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
        if (!saved)
            LogWide(QStringLiteral("Saving the MetaDB-File failed: ") + file.errorString());
    }
    LogMessage(QString::asprintf("Saving the MetaDB-File took %s s, Number of Entries: %d",
                                 qPrintable(StopwatchText(stopwatch)), total)
                   .toLatin1());
    return saved;
}

// --- the process-wide database -------------------------------------------------------------

void SetMetaDataFolder(const QString& folder)
{
    std::lock_guard guard(g_sourceLock);
    // Has to be set before the first GetMetaDataSource: a database that exists already keeps the
    // file name it was made with.
    g_fileFolder = folder;
}

QString GetMetaDataFileName()
{
    QString folder;
    {
        std::lock_guard guard(g_sourceLock);
        folder = g_fileFolder;
    }
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QString::fromLatin1(kDatabaseFileName));
}

TMetaDataSource* GetMetaDataSource()
{
    // Asked for before the lock is taken, because GetMetaDataFileName locks the same mutex, which
    // is not recursive.
    const QString fileName = GetMetaDataFileName();
    std::lock_guard guard(g_sourceLock);
    if (!g_source) {
        g_source = std::make_unique<TMetaDataSource>(fileName);
        // An exit that never frees the database still saves it, and before the statics its
        // saving and logging use are gone: those made so far are destroyed after this handler,
        // the loading above made the log's.
        static std::once_flag atExit;
        // The flag keeps the handler to one registration even when the database is freed and made
        // again.
        std::call_once(atExit, [] { std::atexit(FreeMetaDataSource); });
    }
    return g_source.get();
}

void FreeMetaDataSource()
{
    FreeServers(); // the servers' scans look entries up until they end
    std::unique_ptr<TMetaDataSource> source;
    {
        std::lock_guard guard(g_sourceLock);
        // Taken out under the lock and destroyed after it, so the saving does not hold up
        // g_sourceLock. A second call, such as the exit handler after an explicit one, finds no
        // database and saves nothing.
        source = std::move(g_source);
    }
    source.reset(); // saves
}

} // namespace woc
