#pragma once
// The process-wide image-utility object: the interface every caller uses to open, measure,
// convert and save photo files, plus the format-independent services that all share (JPEG 2000
// working copies and converter calls, side-ratio classes, picture dates, EXIF lines, IPTC
// keywords) and the small bitmap and colour helpers.

#include <QImage>
#include <QPolygon>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace woc {

// Colours as the program stores them: red in the low byte, blue in the third (0x00BBGGRR).
using TColor = uint32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;   // nothing is drawn or filled
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clBlack = 0x00000000;

// Pixel formats of the program's bitmaps. pfCustom (8) tells InitBitmap to keep the format.
enum TPixelFormat : uint8_t {
    pfDevice = 0,
    pf1bit = 1,
    pf4bit = 2,
    pf8bit = 3,
    pf15bit = 4,
    pf16bit = 5,
    pf24bit = 6,
    pf32bit = 7,
    pfCustom = 8,
};

// The QImage format that stands for a pixel format (device and custom: 32-bit RGB).
QImage::Format PixelFormatToImageFormat(TPixelFormat format);
// The pixel format of a bitmap (pfCustom for formats without a counterpart).
TPixelFormat ImageFormatToPixelFormat(QImage::Format format);

// Parameters of LoadScaledBitmap as the thumbnail generator passes them.
struct TScaledLoadOptions {
    int32_t Width = 0;
    int32_t Height = 0;
    TColor FrameColor = clNone;
    TColor BackgroundColor = clNone;
    int32_t RatioX = 0;
    int32_t RatioY = 0;
    bool KeepRatioOrientation = false;
    TColor BorderColor = clNone;
    int32_t BorderWidth = 0;
    bool FillBox = false;
    bool FitInside = false;
};

// Clears the record and sets the three colours to clNone.
void InitScaledLoadOptions(TScaledLoadOptions& options);

// What the scan and the metadata database take from a photo file, read in one pass over its
// metadata: the EXIF texts as GetEXIFText gives them (indexed by kind: 1 make, 2 model, 4 capture
// date, 5 orientation; the others stay empty), the IPTC keywords as GetIPTCKeywords and the XP
// keywords as ReadXPKeywords gives them.
struct TPhotoFileMetadata {
    QString ExifTexts[6];
    std::optional<QStringList> IPTCKeywords;
    std::optional<QStringList> XPKeywords;
};

// What the folder scan takes from a JPEG file in one read of its head (ReadPhotoFileHead).
struct TPhotoFileHead {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;
    TPhotoFileMetadata Metadata;
    QImage Fitted; // the picture fitted into the asked square; null when none was asked
};

class TImageUtils {
public:
    TImageUtils() = default;
    virtual ~TImageUtils() = default;
    TImageUtils(const TImageUtils&) = delete;
    TImageUtils& operator=(const TImageUtils&) = delete;

    // Files the platform decoder cannot open go through the extended-format reader.
    bool ExtendedFormats = false;

    // --- The file operations. The base class implements only GetPictureDate; every other one
    // raises "ImageUtils call not implmenented.". ---

    // A 24-bit bitmap of the picture fitted into the limits (-1 = no limit), aspect kept; null
    // when the file cannot be read. width/height receive the picture's own size.
    virtual QImage LoadFittedBitmap(const QString& fileName, int maxWidth, int maxHeight, int& width,
                                    int& height);
    // True when both sides are known (above 0).
    virtual bool GetImageFileSize(const QString& fileName, int& width, int& height, int& bitsPerPixel);
    // The picture's size as GetImageFileSize gives it, its metadata as ReadPhotoFileMetadata
    // gives them and, with `fittedEdge` above 0, the picture as LoadFittedBitmap fits it into a
    // square of that edge, out of one read of the file's head: a folder of thousands of photos
    // opens each once. False (nothing is read here) when the file is no JPEG whose size can be
    // read so: the caller then asks the three calls.
    virtual bool ReadPhotoFileHead(const QString& fileName, int fittedEdge, TPhotoFileHead& head);
    // The picture composed into a width x height box; null when the box is empty or the file
    // cannot be read.
    virtual QImage LoadScaledBitmap(const QString& fileName, int width, int height, TColor frameColor,
                                    int* originalWidth, int* bitsPerPixel, TColor backgroundColor, int ratioX,
                                    int ratioY, bool keepRatioOrientation, int borderWidth, TColor borderColor,
                                    bool fillBox, bool fitInside, int margin);
    // Rate 0 or below: chosen by the picture's size. Failures raise.
    virtual void SaveBitmapAsJPG2000(const QImage& bitmap, const QString& fileName, int rate);
    // Date-time value (days since 1899-12-30), -1 when the file has none.
    virtual double GetEXIFDateTime(const QString& fileName, bool preferOriginal);
    // The EXIF date (original preferred); the file's modification time when that is -1.
    virtual double GetPictureDate(const QString& fileName);
    // Width/height 0 or below save unscaled. True when the file was saved.
    virtual bool SaveBitmapAsJPG(const QImage& bitmap, const QString& fileName, int quality, int width,
                                 int height);
    // The straightened selection given by four corners in a referenceWidth x referenceHeight space.
    virtual QImage CropRotatedSelection(const QImage& bitmap, const QPolygon& corners, int referenceWidth,
                                        int referenceHeight);
    // A 32-bit bitmap of the whole picture.
    virtual QImage LoadFileAsBitmap(const QString& fileName);
    // The picture turned by angle degrees on an enlarged canvas; background is 0xRRGGBB.
    virtual QImage RotateBitmap(const QImage& bitmap, uint32_t background, double angle);

    // LoadScaledBitmap with the fields of an options record.
    QImage LoadScaledBitmapWithOptions(const QString& fileName, const TScaledLoadOptions& options,
                                       int* originalWidth = nullptr, int* bitsPerPixel = nullptr, int margin = 0);

    // --- JPEG 2000 working copies and the converter program ---

    // For a ".jp2" file (any letter case) a JPEG copy is made in the temporary folder and named in
    // workingFileName (result True); any other file is its own working file (result False).
    static bool PrepareWorkingFile(const QString& fileName, QString& workingFileName);
    // Runs the converter to make a JPEG of a JPEG 2000 file.
    static void ConvertJP2ToJPG(const QString& source, const QString& target, int quality);
    // Runs the converter to make a JPEG 2000 file of a JPEG file.
    static void ConvertToJPG2000(const QString& source, const QString& target, int rate);
    // The converter program; by default "opd_jp2" in the program folder.
    static QString GetJP2ConverterFileName();
    static void SetJP2ConverterFileName(const QString& fileName);

    // --- Side ratios ---

    // GetSideRatio of the file's width and height; 0 when they cannot be read.
    double GetImageSideRatio(const QString& fileName);
    // Class 0 (3:4), 1 (2:3) or 4 by a tolerance in pixels; the 2:3 test comes first.
    static int ClassifyPixelAspect(double tolerance, double a, double b);
    static void SetAspectFormatParams(uint8_t mode, float tolerance23, float ratio23, float tolerance34,
                                      float ratio34);

    // --- Picture dates and metadata (the readers never raise) ---

    // "YYYY:MM:DD hh:mm:ss" as a date-time value; 0 when empty or malformed.
    static double ParseEXIFDateTime(const QString& text);
    // One trimmed EXIF field: 1 make, 2 model, 4 DateTimeOriginal formatted with the locale's
    // short date and long time, 5 orientation; empty for anything else or an unreadable file.
    static QString GetEXIFText(const QString& fileName, int kind);
    // The metadata of the file in one read (see TPhotoFileMetadata); everything empty for a file
    // that cannot be read.
    static TPhotoFileMetadata ReadPhotoFileMetadata(const QString& fileName);
    // The same out of a JPEG file's head in memory (its segments up to the scan).
    static TPhotoFileMetadata PhotoFileMetadataOfHead(const QByteArray& head);
    // Description lines (make, model, date, keywords wrapped after 40 characters), or none.
    static std::optional<QStringList> GetImageInfoLines(const QString& fileName);
    // The IPTC keywords in stored order, or none when the file has no IPTC data.
    static std::optional<QStringList> GetIPTCKeywords(const QString& fileName);
    // Replaces the IPTC keywords of the file; keywords outside Windows-1252 are skipped.
    // Raises std::runtime_error when the file cannot be read or written.
    static void SetIPTCKeywords(const QString& fileName, const QStringList& keywords);

    // --- Bitmap helpers ---

    // Sets the format (unless pfCustom), empties the bitmap and gives it the size (white).
    static void InitBitmap(QImage& bitmap, int width, int height, TPixelFormat format);
    static void FillBitmap(QImage& bitmap, TColor color);
    // A one-pixel line along the bitmap's edge; nothing for clNone.
    static void DrawFrameLine(QImage& bitmap, TColor color);
    // Copies the source unscaled into the target at (0, 0), or centred where the target is larger.
    static void CopyBitmapInto(const QImage& source, QImage& target, bool forcePlainCopy, bool centre);
    static QImage CloneBitmap(const QImage& bitmap);
    // The whole source smoothly stretched to width x height, in the source's format.
    static QImage StretchedCopy(const QImage& bitmap, int width, int height);
    // Replaces the bitmap by its StretchedCopy unless it already has the size.
    static void ResizeBitmap(QImage& bitmap, int width, int height);
    // Blends the source, stretched to the target's size, over the target with constant alpha
    // round(percent * 255 / 100).
    static bool AlphaBlendBitmap(const QImage& source, QImage& target, int percent);
    // The bitmap centred on white with a border of ceil(ratio * min(width, height) / 2) pixels.
    static QImage AddBorderByRatio(const QImage& bitmap, double ratio);
    // The largest size of the picture's proportion (shortSide / longSide) and orientation (a x b)
    // that fits the box given in boxWidth x boxHeight.
    static void FitBoxToRatio(int a, int b, int& boxWidth, int& boxHeight, int longSide, int shortSide);
    // The fanned stack of pictures shown while several photos are dragged; null for none.
    static QImage BuildPhotoStack(const std::vector<QImage>& bitmaps, int boxSize, int firstStep,
                                  int stepDecrement, TPixelFormat format);

    // --- Colour conversions ---

    static void RGBToHSL(uint8_t red, uint8_t green, uint8_t blue, double& hue, double& saturation,
                         double& lightness);
    static void RGBToHSLBytes(uint8_t red, uint8_t green, uint8_t blue, uint8_t& hue, uint8_t& saturation,
                              uint8_t& lightness);
    static TColor HSLToRGBColor(double hue, double saturation, double lightness);
    // Hue is divided by 254 here (by 255 in HSLBytesToRGBBytes).
    static TColor HSLBytesToColor(uint8_t hue, uint8_t saturation, uint8_t lightness);
    static void HSLBytesToRGBBytes(uint8_t hue, uint8_t saturation, uint8_t lightness, uint8_t& red,
                                   uint8_t& green, uint8_t& blue);
};

// Shorter side divided by longer side, rounded to three decimals (halves away from zero); 0 when
// either side is 0.
double GetSideRatio(float a, float b);
// 0 = 3:4, 1 = 2:3, 2/3 = nearer to 3:4 / 2:3 (mode 1), 4 = neither.
int GetAspectFormatClass(float a, float b);

// The process-wide instance. A second registration raises "ImageUtils initialized twice.",
// GetImageUtils without one raises "No ImageUtils present." (std::runtime_error).
void RegisterImageUtils(std::unique_ptr<TImageUtils> instance);
TImageUtils& GetImageUtils();
void FreeImageUtils();

// Hands a caller a file the decoder can open: the file itself, or a JPEG copy of a JPEG 2000
// file that the wrapper deletes when it goes.
class TFileWrapper {
public:
    explicit TFileWrapper(const QString& fileName);
    ~TFileWrapper();
    TFileWrapper(const TFileWrapper&) = delete;
    TFileWrapper& operator=(const TFileWrapper&) = delete;

    bool IsTemporary = false;
    QString FileName;
    QString WorkFileName;
};

} // namespace woc
