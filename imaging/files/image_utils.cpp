#include "imaging/files/image_utils.h"

#include "foundation/files/file_utils.h"
#include "foundation/log/program_folders.h"
#include "foundation/log/log.h"
#include "foundation/text/date_format.h"
#include "imaging/files/image_utils_gdiplus.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTime>

#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace woc {

namespace {

const char* const kNotImplemented = "ImageUtils call not implmenented.";
const char* const kConverterNotFound = "The JPEG 2000 converter was not found.";
const char* const kConversionError = "The JPEG 2000 conversion failed.";

[[noreturn]] void RaiseNotImplemented()
{
    throw std::runtime_error(kNotImplemented);
}

bool TargetMissingOrEmpty(const QString& fileName)
{
    const QFileInfo info(fileName);
    return !info.exists() || info.size() <= 0;
}

// Starts the converter with an argument list (never through a shell) and waits for it. On the
// user-interface thread the event queue is served while waiting; the wait ends early when the
// application shuts down. Returns false when the program could not be started.
bool RunConverter(const QStringList& arguments)
{
    QProcess process;
    process.setProgram(TImageUtils::GetJP2ConverterFileName());
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::NotOpen);
    if (!process.waitForStarted(-1))
        return false;

    QCoreApplication* app = QCoreApplication::instance();
    const bool onUiThread = app && QThread::currentThread() == app->thread();
    if (!onUiThread) {
        process.waitForFinished(-1);
        return true;
    }
    while (!process.waitForFinished(10)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (QCoreApplication::closingDown()) {
            process.kill();
            process.waitForFinished(1000);
            break;
        }
        QCoreApplication::processEvents();
    }
    return true;
}

std::mutex g_converterLock;
QString g_converterFileName;

struct TAspectParams {
    std::atomic<uint8_t> Mode{0};
    std::atomic<float> Ratio34{0.75f};
    std::atomic<float> Tolerance34{0.004f};
    std::atomic<float> Ratio23{0.666f};
    std::atomic<float> Tolerance23{0.006f};
};
TAspectParams g_aspect;

std::mutex g_instanceLock;
std::unique_ptr<TImageUtils> g_instance;

// The unit's own instance, made when the program loads and freed when it ends.
struct TImageUtilsUnit {
    TImageUtilsUnit() { RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>()); }
    ~TImageUtilsUnit() { FreeImageUtils(); }
};
TImageUtilsUnit g_unit;

} // namespace

// ---------------------------------------------------------------------------------------------
// Pixel formats and options

QImage::Format PixelFormatToImageFormat(TPixelFormat format)
{
    switch (format) {
    case pf1bit: return QImage::Format_Mono;
    case pf4bit:
    case pf8bit: return QImage::Format_Indexed8;
    case pf15bit: return QImage::Format_RGB555;
    case pf16bit: return QImage::Format_RGB16;
    case pf24bit: return QImage::Format_RGB888;
    case pfDevice:
    case pf32bit:
    case pfCustom: break;
    }
    return QImage::Format_RGB32;
}

TPixelFormat ImageFormatToPixelFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return pf1bit;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8: return pf8bit;
    case QImage::Format_RGB555: return pf15bit;
    case QImage::Format_RGB16: return pf16bit;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888: return pf24bit;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return pf32bit;
    default: return pfCustom;
    }
}

void InitScaledLoadOptions(TScaledLoadOptions& options)
{
    options = TScaledLoadOptions{};
    options.FrameColor = clNone;
    options.BackgroundColor = clNone;
    options.BorderColor = clNone;
}

// ---------------------------------------------------------------------------------------------
// The file operations of the interface

QImage TImageUtils::LoadFittedBitmap(const QString&, int, int, int&, int&)
{
    RaiseNotImplemented();
}

bool TImageUtils::ReadPhotoFileHead(const QString&, int, TPhotoFileHead&)
{
    return false;
}

bool TImageUtils::GetImageFileSize(const QString&, int&, int&, int&)
{
    RaiseNotImplemented();
}

QImage TImageUtils::LoadScaledBitmap(const QString&, int, int, TColor, int*, int*, TColor, int, int, bool, int,
                                     TColor, bool, bool, int)
{
    RaiseNotImplemented();
}

void TImageUtils::SaveBitmapAsJPG2000(const QImage&, const QString&, int)
{
    RaiseNotImplemented();
}

double TImageUtils::GetEXIFDateTime(const QString&, bool)
{
    RaiseNotImplemented();
}

double TImageUtils::GetPictureDate(const QString& fileName)
{
    const double exifDate = GetEXIFDateTime(fileName, true);
    if (exifDate != -1)
        return exifDate;
    const QFileInfo info(fileName);
    if (!info.exists())
        return -1;
    const QDateTime modified = info.lastModified();
    return DateTimeToDays(modified);
}

bool TImageUtils::SaveBitmapAsJPG(const QImage&, const QString&, int, int, int)
{
    RaiseNotImplemented();
}

QImage TImageUtils::CropRotatedSelection(const QImage&, const QPolygon&, int, int)
{
    RaiseNotImplemented();
}

QImage TImageUtils::LoadFileAsBitmap(const QString&)
{
    RaiseNotImplemented();
}

QImage TImageUtils::RotateBitmap(const QImage&, uint32_t, double)
{
    RaiseNotImplemented();
}

QImage TImageUtils::LoadScaledBitmapWithOptions(const QString& fileName, const TScaledLoadOptions& options,
                                                int* originalWidth, int* bitsPerPixel, int margin)
{
    return LoadScaledBitmap(fileName, options.Width, options.Height, options.FrameColor, originalWidth,
                            bitsPerPixel, options.BackgroundColor, options.RatioX, options.RatioY,
                            options.KeepRatioOrientation, options.BorderWidth, options.BorderColor,
                            options.FillBox, options.FitInside, margin);
}

// ---------------------------------------------------------------------------------------------
// JPEG 2000 working copies and the converter

bool TImageUtils::PrepareWorkingFile(const QString& fileName, QString& workingFileName)
{
    if (QFileInfo(fileName).suffix().compare(QLatin1String("jp2"), Qt::CaseInsensitive) != 0) {
        workingFileName = fileName;
        return false;
    }
    const QString pattern =
        QStringLiteral("jp2_") + QTime::currentTime().toString(QStringLiteral("hh_mm_ss_zzz")) + QStringLiteral("_*.jpg");
    const QString target = MakeUniqueFileName(GetTempFolder(), pattern);
    ConvertJP2ToJPG(fileName, target, 90);
    workingFileName = target;
    return true;
}

void TImageUtils::ConvertJP2ToJPG(const QString& source, const QString& target, int quality)
{
    if (!QFileInfo::exists(GetJP2ConverterFileName()))
        throw std::runtime_error(kConverterNotFound);
    // A converter that cannot be started leaves no target and so ends in the conversion error.
    RunConverter({QStringLiteral("-i"), source, QStringLiteral("-o"), target, QStringLiteral("-q"),
                  QString::number(quality)});
    if (TargetMissingOrEmpty(target))
        throw std::runtime_error(kConversionError);
}

void TImageUtils::ConvertToJPG2000(const QString& source, const QString& target, int rate)
{
    if (!RunConverter({QStringLiteral("-i"), source, QStringLiteral("-o"), target, QStringLiteral("-r"),
                       QString::number(rate)}))
        throw std::runtime_error(kConverterNotFound);
    if (TargetMissingOrEmpty(target)) {
        if (QFileInfo::exists(target))
            QFile::remove(target);
        throw std::runtime_error(kConversionError);
    }
}

QString TImageUtils::GetJP2ConverterFileName()
{
    std::lock_guard guard(g_converterLock);
    if (!g_converterFileName.isEmpty())
        return g_converterFileName;
    return GetExeFolder() + QStringLiteral("opd_jp2");
}

void TImageUtils::SetJP2ConverterFileName(const QString& fileName)
{
    std::lock_guard guard(g_converterLock);
    g_converterFileName = fileName;
}

TFileWrapper::TFileWrapper(const QString& fileName) : FileName(fileName)
{
    IsTemporary = TImageUtils::PrepareWorkingFile(fileName, WorkFileName);
    if (IsTemporary)
        LogWide(QStringLiteral("temporary file notification: ") + WorkFileName);
}

TFileWrapper::~TFileWrapper()
{
    if (IsTemporary)
        QFile::remove(WorkFileName);
}

// ---------------------------------------------------------------------------------------------
// Side ratios

double GetSideRatio(float a, float b)
{
    if (a == 0 || b == 0)
        return 0;
    const double shorter = std::min(std::fabs(double(a)), std::fabs(double(b)));
    const double longer = std::max(std::fabs(double(a)), std::fabs(double(b)));
    return std::round(shorter / longer * 1000.0) / 1000.0;
}

int GetAspectFormatClass(float a, float b)
{
    const double r = GetSideRatio(a, b);
    const double ratio34 = g_aspect.Ratio34.load();
    const double ratio23 = g_aspect.Ratio23.load();
    const double distance34 = std::fabs(ratio34 - r);
    const double distance23 = std::fabs(ratio23 - r);
    if (distance34 <= double(g_aspect.Tolerance34.load()) && distance34 < distance23)
        return 0;
    if (distance23 <= double(g_aspect.Tolerance23.load()))
        return 1;
    const double middle = (ratio34 + ratio23) / 2;
    switch (g_aspect.Mode.load()) {
    case 1: return r <= middle ? 3 : 2;
    case 2: return r <= middle ? 1 : 0;
    default: return 4;
    }
}

double TImageUtils::GetImageSideRatio(const QString& fileName)
{
    try {
        int width = 0;
        int height = 0;
        int bitsPerPixel = 0;
        if (!GetImageFileSize(fileName, width, height, bitsPerPixel))
            return 0;
        return GetSideRatio(float(width), float(height));
    } catch (const std::exception&) {
        return 0;
    }
}

int TImageUtils::ClassifyPixelAspect(double tolerance, double a, double b)
{
    const double longer = std::max(a, b);
    const double shorter = std::min(a, b);
    if (tolerance > std::fabs(longer * double(g_aspect.Ratio23.load()) - shorter))
        return 1;
    if (tolerance > std::fabs(longer * double(g_aspect.Ratio34.load()) - shorter))
        return 0;
    return 4;
}

void TImageUtils::SetAspectFormatParams(uint8_t mode, float tolerance23, float ratio23, float tolerance34,
                                        float ratio34)
{
    g_aspect.Mode = mode;
    g_aspect.Tolerance23 = tolerance23;
    g_aspect.Ratio23 = ratio23;
    g_aspect.Tolerance34 = tolerance34;
    g_aspect.Ratio34 = ratio34;
}

// ---------------------------------------------------------------------------------------------
// EXIF date text

double TImageUtils::ParseEXIFDateTime(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // Fields at 1-based positions 1-4, 6-7, 9-10, 12-13, 15-16 and 18-19.
    auto field = [&text](int position, int length, bool& ok) {
        const QString part = text.mid(position - 1, length);
        bool converted = false;
        const int value = part.toInt(&converted);
        ok = ok && converted;
        return value;
    };
    bool ok = true;
    const int year = field(1, 4, ok);
    const int month = field(6, 2, ok);
    const int day = field(9, 2, ok);
    const int hour = field(12, 2, ok);
    const int minute = field(15, 2, ok);
    const int second = field(18, 2, ok);
    if (!ok)
        return 0;
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return 0;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return 0;
    // A camera's clock reading, taken as it stands.
    return DateAndTimeToDays(QDate(year, month, day), QTime(hour, minute, second));
}

// ---------------------------------------------------------------------------------------------
// The process-wide instance

void RegisterImageUtils(std::unique_ptr<TImageUtils> instance)
{
    std::lock_guard guard(g_instanceLock);
    if (g_instance)
        throw std::runtime_error("ImageUtils initialized twice.");
    g_instance = std::move(instance);
}

TImageUtils& GetImageUtils()
{
    std::lock_guard guard(g_instanceLock);
    if (!g_instance)
        throw std::runtime_error("No ImageUtils present.");
    return *g_instance;
}

void FreeImageUtils()
{
    std::unique_ptr<TImageUtils> instance;
    {
        std::lock_guard guard(g_instanceLock);
        instance = std::move(g_instance);
    }
}

} // namespace woc
