// EXIF fields, description lines and IPTC keywords of photo files, read and written with exiv2.

#include "imaging/files/image_utils.h"

#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"
#include "imaging/files/property_item_io.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTime>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace woc {

namespace {

const int kKeywordsRecord = Exiv2::IptcDataSets::application2;
const int kKeywordsTag = Exiv2::IptcDataSets::Keywords;   // 25

Exiv2::Image::AutoPtr OpenImage(const QString& fileName)
{
    InitExiv2Library();
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(fileName).toStdString());
    if (image.get() == nullptr)
        throw std::runtime_error("cannot open image");
    image->readMetadata();
    return image;
}

// The trimmed text of an EXIF field (ANSI), empty when the field is missing.
QString ExifFieldText(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end())
        return {};
    QByteArray bytes = QByteArray::fromStdString(it->toString());
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return AnsiToWide(bytes).trimmed();
}

QString FormatDateTimeDefault(double value)
{
    const QDateTime dateTime = DaysToDateTime(value);
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    const QLocale locale = QLocale::system();
    // The long time format without its time-zone name (the letter t outside quoted text).
    QString timeFormat;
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

} // namespace

QString TImageUtils::GetEXIFText(const QString& fileName, int kind)
{
    try {
        const char* key = nullptr;
        switch (kind) {
        case 1: key = "Exif.Image.Make"; break;
        case 2: key = "Exif.Image.Model"; break;
        case 4: key = "Exif.Photo.DateTimeOriginal"; break;
        case 5: key = "Exif.Image.Orientation"; break;
        default: return {};
        }
        Exiv2::Image::AutoPtr image = OpenImage(fileName);
        const Exiv2::ExifData& exif = image->exifData();
        if (exif.empty())
            return {};
        if (kind == 5) {
            const auto it = exif.findKey(Exiv2::ExifKey(key));
            if (it == exif.end() || it->count() == 0)
                return {};
            return QString::number(it->toLong());
        }
        const QString text = ExifFieldText(exif, key);
        if (kind != 4 || text.isEmpty())
            return text;
        const double value = ParseEXIFDateTime(text);
        return value == 0 ? QString() : FormatDateTimeDefault(value);
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<QStringList> TImageUtils::GetImageInfoLines(const QString& fileName)
{
    try {
        Exiv2::Image::AutoPtr image = OpenImage(fileName);
        const QString separator = QStringLiteral(": ");
        QStringList lines;
        const Exiv2::ExifData& exif = image->exifData();
        if (!exif.empty()) {
            const struct {
                QString Label;
                const char* Key;
            } fields[] = {
                {QStringLiteral("Hersteller"), "Exif.Image.Make"},
                {QStringLiteral("Kameramodell"), "Exif.Image.Model"},
                {QStringLiteral("Aufgenommen am"), "Exif.Photo.DateTimeOriginal"},
            };
            for (const auto& field : fields) {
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
            QString line = QStringLiteral("Stichworte") + separator;
            for (qsizetype i = 0; i < keywords->size(); ++i) {
                if (i > 0)
                    line += QStringLiteral(", ");
                if (line.size() > 40) {
                    lines << line;
                    line = QStringLiteral("   ");
                }
                line += keywords->at(i);
            }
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
        Exiv2::Image::AutoPtr image = OpenImage(fileName);
        const Exiv2::IptcData& iptc = image->iptcData();
        if (iptc.empty())
            return std::nullopt;
        QStringList keywords;
        for (const Exiv2::Iptcdatum& datum : iptc) {
            if (datum.record() != kKeywordsRecord || datum.tag() != kKeywordsTag || datum.size() == 0)
                continue;
            keywords << AnsiToWide(QByteArray::fromStdString(datum.toString()));
        }
        return keywords;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void TImageUtils::SetIPTCKeywords(const QString& fileName, const QStringList& keywords)
{
    try {
        Exiv2::Image::AutoPtr image = OpenImage(fileName);
        Exiv2::IptcData iptc = image->iptcData();
        for (long i = iptc.count() - 1; i >= 0; --i) {
            auto it = iptc.begin() + i;
            if (it->record() == kKeywordsRecord && it->tag() == kKeywordsTag)
                iptc.erase(it);
        }
        const Exiv2::IptcKey key(kKeywordsTag, kKeywordsRecord);
        for (const QString& keyword : keywords) {
            if (keyword.isEmpty() || !IsAnsiCodePageText(keyword))
                continue;
            Exiv2::Iptcdatum datum(key);
            datum.setValue(WideToAnsi(keyword).toStdString());
            iptc.add(datum);
        }
        image->setIptcData(iptc);
        image->writeMetadata();
    } catch (const Exiv2::AnyError& error) {
        throw std::runtime_error(std::string("SetIPTCKeywords: ") + error.what());
    }
}

} // namespace woc
