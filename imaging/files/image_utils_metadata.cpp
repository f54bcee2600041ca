// EXIF fields, description lines and IPTC keywords of photo files; the metadata are read and
// written by the property-item unit, the one that calls exiv2.

#include "imaging/files/image_utils.h"

#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"
#include "imaging/files/exif_helpers.h"
#include "imaging/files/property_item_io.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace woc {

namespace {

// The trimmed text of an EXIF field (ANSI), empty when the field is missing.
QString ExifFieldText(const TExifFields& fields, const QByteArray& key)
{
    QByteArray bytes = fields.Texts.value(key);
    // The text ends at the first zero byte, so "Canon" followed by two zero bytes gives "Canon".
    // The trimming below strips white space only and would leave the zeros in.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return AnsiToWide(bytes).trimmed();
}

// The value counts days, with the time of day as its fraction. The result follows the system
// locale, so the same value can read differently on another machine; use it for display only.
QString FormatDateTimeDefault(double value)
{
    QDate date;
    QTime time;
    DaysToDateAndTime(value, date, time);
    const QLocale locale = QLocale::system();
    // The long time format without its time-zone name (the letter t outside quoted text).
    QString timeFormat;
    // Each quote mark flips the state and is itself kept, because QLocale needs it to recognise
    // literal text. "HH:mm:ss t" becomes "HH:mm:ss " here, and the trimming below removes the
    // space left at the end.
    bool quoted = false;
    for (const QChar c : locale.timeFormat(QLocale::LongFormat)) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't')
            timeFormat += c;
    }
    const QString text = locale.toString(date, QLocale::ShortFormat) + u' ' + locale.toString(time, timeFormat.trimmed());
    return text.trimmed();
}

// The exiv2 key of a kind of GetEXIFText; none for other kinds.
const char* ExifTextKey(int kind)
{
    switch (kind) {
    case 1: return "Exif.Image.Make";
    case 2: return "Exif.Image.Model";
    case 4: return "Exif.Photo.DateTimeOriginal";
    case 5: return "Exif.Image.Orientation";
    default: return nullptr;
    }
}

// GetEXIFText's answer out of fields read with the kind's key.
QString ExifTextOf(const TExifFields& fields, int kind)
{
    const char* key = ExifTextKey(kind);
    if (key == nullptr || fields.Empty)
        return {};
    // Orientation comes from the numbers, not the texts. The test for presence keeps a missing
    // field (empty text) apart from a stored 0, which gives "0".
    if (kind == 5) {
        if (!fields.Numbers.contains(key))
            return {};
        return QString::number(fields.Numbers.value(key));
    }
    const QString text = ExifFieldText(fields, key);
    if (kind != 4 || text.isEmpty())
        return text;
    const double value = TImageUtils::ParseEXIFDateTime(text);
    // Only the date is reformatted. A parsed value of 0 counts as no date and gives empty text,
    // not the raw field.
    return value == 0 ? QString() : FormatDateTimeDefault(value);
}

QStringList AnsiKeywords(const QList<QByteArray>& stored)
{
    QStringList keywords;
    for (const QByteArray& keyword : stored)
        keywords << AnsiToWide(keyword);
    return keywords;
}

// The kinds of GetEXIFText the scan's metadata hold.
constexpr int kPhotoFileKinds[] = {1, 2, 4, 5};

// The texts and keywords of metadata read with the keys of PhotoFileMetadataKeys.
TPhotoFileMetadata PhotoFileMetadataOf(const TPhotoMetadata& metadata)
{
    TPhotoFileMetadata result;
    if (!metadata.Opened)
        return result;
    for (const int kind : kPhotoFileKinds)
        result.ExifTexts[kind] = ExifTextOf(metadata.Exif, kind);
    // Without IPTC keywords the member keeps its initial value, while XPKeywords below is assigned
    // either way, as an empty list if need be.
    if (metadata.IptcKeywords)
        result.IPTCKeywords = AnsiKeywords(*metadata.IptcKeywords);
    result.XPKeywords = metadata.XPKeywords ? XPKeywordsOfValue(*metadata.XPKeywords) : QStringList();
    return result;
}

// Built from the same array that PhotoFileMetadataOf walks, so the keys requested and the texts
// extracted stay in step. A kind added there also needs a case in ExifTextKey, whose null result
// is not checked here.
QList<QByteArray> PhotoFileMetadataKeys()
{
    QList<QByteArray> keys;
    for (const int kind : kPhotoFileKinds)
        keys << QByteArray(ExifTextKey(kind));
    return keys;
}

} // namespace

QString TImageUtils::GetEXIFText(const QString& fileName, int kind)
{
    try {
        const char* key = ExifTextKey(kind);
        if (key == nullptr)
            return {};
        // Only the one key is requested. A read that throws ends as empty text, which callers
        // cannot tell from a missing field.
        return ExifTextOf(ReadExifFields(fileName, {QByteArray(key)}), kind);
    } catch (const std::exception&) {
        return {};
    }
}

TPhotoFileMetadata TImageUtils::ReadPhotoFileMetadata(const QString& fileName)
{
    try {
        return PhotoFileMetadataOf(ReadPhotoMetadata(fileName, PhotoFileMetadataKeys()));
    } catch (const std::exception&) {
        return {};
    }
}

TPhotoFileMetadata TImageUtils::PhotoFileMetadataOfHead(const QByteArray& head)
{
    try {
        return PhotoFileMetadataOf(ReadPhotoMetadataFromHead(head, PhotoFileMetadataKeys()));
    } catch (const std::exception&) {
        return {};
    }
}

// An empty list means there was nothing to tell; no value means an exception was caught. A failed
// keyword read does not get that far: GetIPTCKeywords catches it, and the camera lines are still
// returned.
std::optional<QStringList> TImageUtils::GetImageInfoLines(const QString& fileName)
{
    try {
        const QString separator = QStringLiteral(": ");
        QStringList lines;
        const TExifFields exif =
            ReadExifFields(fileName, {"Exif.Image.Make", "Exif.Image.Model", "Exif.Photo.DateTimeOriginal"});
        if (!exif.Empty) {
            const struct {
                QString Label;
                const char* Key;
            } fields[] = {
                {QStringLiteral("Make"), "Exif.Image.Make"},
                {QStringLiteral("Camera model"), "Exif.Image.Model"},
                {QStringLiteral("Taken on"), "Exif.Photo.DateTimeOriginal"},
            };
            for (const auto& field : fields) {
                // The date is shown as stored, without the locale formatting that GetEXIFText
                // applies.
                const QString value = ExifFieldText(exif, field.Key);
                if (!value.isEmpty())
                    lines << field.Label + separator + value;
            }
        }

        std::optional<QStringList> keywords = GetIPTCKeywords(fileName);
        if (keywords && !keywords->isEmpty()) {
            std::sort(keywords->begin(), keywords->end(), [](const QString& a, const QString& b) {
                return QString::compare(a, b, Qt::CaseInsensitive) < 0;
            });
            QString line = QStringLiteral("Keywords") + separator;
            for (qsizetype i = 0; i < keywords->size(); ++i) {
                if (i > 0)
                    line += QStringLiteral(", ");
                // The length is tested before the keyword is added, so a line can run past 40.
                // With 15-letter keywords, "Keywords: " grows from 10 to 25, then 42; the third
                // finds 44 with its comma and starts a new, indented line.
                if (line.size() > 40) {
                    lines << line;
                    line = QStringLiteral("   ");
                }
                line += keywords->at(i);
            }
            // Writes out the last line, unless a blank keyword left it with nothing but the
            // indent.
            if (!line.trimmed().isEmpty())
                lines << line;
        }
        return lines;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QStringList> TImageUtils::GetIPTCKeywords(const QString& fileName)
{
    try {
        const std::optional<QList<QByteArray>> stored = ReadIptcKeywords(fileName);
        if (!stored)
            return std::nullopt;
        return AnsiKeywords(*stored);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Unlike the readers above, this catches nothing, so a failed write reaches the caller.
void TImageUtils::SetIPTCKeywords(const QString& fileName, const QStringList& keywords)
{
    QList<QByteArray> stored;
    for (const QString& keyword : keywords) {
        // Keywords that are empty or do not fit the ANSI code page are dropped without notice. If
        // none remain, the empty list is still passed on to be written.
        if (keyword.isEmpty() || !IsAnsiCodePageText(keyword))
            continue;
        stored << WideToAnsi(keyword);
    }
    WriteIptcKeywords(fileName, stored);
}

} // namespace woc
