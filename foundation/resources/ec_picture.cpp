/*
 * Decodes JPEG, PNG and BMP data into images and draws them, with its own alpha blending for
 * true-colour PNGs. TECPicture picks the decoder from the first bytes and hands PNG data to
 * TPNGObjectEx, which reads the chunk headers before Qt decodes the pixels, because the kind of
 * transparency decides how the picture may be drawn. Blending happens on TMemCanvas, a 24-bit
 * surface; a painter on an image gets its pixels copied to such a canvas, blended there and put
 * back. Data that cannot be decoded leaves an empty picture, which draws nothing.
 */
#include "foundation/resources/ec_picture.h"

#include <QIODevice>
#include <QPainter>
#include <QPaintDevice>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace woc {

namespace {

// Larger surfaces are refused instead of asking the allocator for them.
constexpr int64_t kMaxCanvasBytes = int64_t(1) << 31;

[[noreturn]] void RaiseOutOfMemory()
{
    throw std::runtime_error("Out of memory");
}

// PNG stores its numbers with the highest byte first: 00 00 00 0D gives 13. Reading through
// uint8_t keeps bytes from 0x80 up from being sign-extended. Four readable bytes are the caller's
// duty.
uint32_t ReadBigEndian32(const char* p)
{
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

// The fields of a PNG's header chunk and its tRNS chunk, read from the file's bytes (the image
// decoder hides them: it turns every kind of transparency into an alpha channel).
struct TPNGHeaderInfo {
    bool Valid = false;
    uint8_t BitDepth = 0;
    uint8_t ColorType = 0;
    bool HasTRNS = false;
    QByteArray TRNS;
    bool Damaged = false; // a chunk runs past the end of the data
};

// Walks the chunks, each made of a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The
// CRC is stepped over, not checked. Valid needs a header chunk in first place and is withdrawn
// again when a later chunk turns out damaged.
TPNGHeaderInfo ReadPNGHeaderInfo(const QByteArray& data)
{
    static const char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
    TPNGHeaderInfo info;
    if (data.size() < 8 || std::memcmp(data.constData(), kSignature, 8) != 0)
        return info;
    qsizetype pos = 8;
    bool first = true;
    bool imageData = false;
    while (pos + 8 <= data.size()) {
        const uint32_t length = ReadBigEndian32(data.constData() + pos);
        const QByteArray type = data.mid(pos + 4, 4);
        const qsizetype body = pos + 8;
        // The length is compared on its own first, so that a huge value is turned away before it
        // is added to the position.
        if (length > uint32_t(data.size()) || body + qsizetype(length) > data.size()) {
            // A chunk that claims more than the file holds is damage, and the image decoder
            // would reserve what it claims: the file is refused before any decoder sees it.
            info.Valid = false;
            info.Damaged = true;
            return info;
        }
        if (type == "IEND")
            break;
        if (imageData) {
            // Past the image data only the chunk lengths are checked.
            pos = body + qsizetype(length) + 4;
            continue;
        }
        if (first) {
            // The header must come first.
            if (type != "IHDR" || length < 13)
                return info;
            // The header's data starts with width and height, 4 bytes each, so depth and colour
            // type are its bytes 8 and 9. With the 8-byte signature and the 8-byte chunk head
            // before them, these are bytes 24 and 25 of the file.
            info.BitDepth = uint8_t(data[body + 8]);
            info.ColorType = uint8_t(data[body + 9]);
            info.Valid = true;
            first = false;
        } else if (type == "tRNS") {
            info.HasTRNS = true;
            info.TRNS = data.mid(body, length);
        } else if (type == "IDAT") {
            imageData = true; // tRNS stands before the image data
        }
        pos = body + qsizetype(length) + 4; // data and CRC
    }
    return info;
}

// Judges by the header alone, not by the pixels: colour type 6 counts as Partial even when every
// pixel is opaque.
TPNGTransparency TransparencyOf(const TPNGHeaderInfo& info)
{
    switch (info.ColorType) {
    case 4: // grey with alpha
    case 6: // RGB with alpha
        return TPNGTransparency::Partial;
    case 3: { // palette
        if (!info.HasTRNS)
            return TPNGTransparency::None;
        // A palette's tRNS holds one alpha per entry. 255, 0, 255 gives Bit, since each entry is
        // fully visible or fully hidden; 0, 128 gives Partial.
        for (char alpha : info.TRNS) {
            const auto a = uint8_t(alpha);
            if (a != 0 && a != 255)
                return TPNGTransparency::Partial;
        }
        return TPNGTransparency::Bit;
    }
    default: // grey, RGB
        return info.HasTRNS ? TPNGTransparency::Bit : TPNGTransparency::None;
    }
}

// The area that a draw touches, after the clipping rules: negative source offsets move the
// destination, negative destination edges move the source, and the size is what is left of the
// destination rectangle and of the image. A target size >= 0 also clips at the target's right
// and bottom edges.
struct TDrawArea {
    int DestLeft = 0;
    int DestTop = 0;
    int SourceLeft = 0;
    int SourceTop = 0;
    int Width = 0;
    int Height = 0;
};

// Gives false when nothing is left to draw. The destination size only cuts, it never scales. Mind
// the parameter order: sourceTop stands before sourceLeft.
bool ClipDrawArea(const QRect& destination, int sourceTop, int sourceLeft, int imageWidth, int imageHeight,
                  int targetWidth, int targetHeight, TDrawArea& area)
{
    int left = destination.x();
    int top = destination.y();
    // The right and bottom edges are fixed before the left and top move, so shifting the start
    // shortens the area instead of moving it.
    const int right = destination.x() + destination.width();
    const int bottom = destination.y() + destination.height();
    if (sourceLeft < 0) {
        left -= sourceLeft;
        sourceLeft = 0;
    }
    // Runs after the source correction, which may already have pushed the edge inwards. Example: x
    // = -10, width 50, image width 40, source 0 gives left 0, source 10 and a width of min(40, 30)
    // = 30.
    if (left < 0) {
        sourceLeft -= left;
        left = 0;
    }
    if (sourceTop < 0) {
        top -= sourceTop;
        sourceTop = 0;
    }
    if (top < 0) {
        sourceTop -= top;
        top = 0;
    }
    int width = std::min(right - left, imageWidth - sourceLeft);
    int height = std::min(bottom - top, imageHeight - sourceTop);
    if (targetWidth >= 0)
        width = std::min(width, targetWidth - left);
    if (targetHeight >= 0)
        height = std::min(height, targetHeight - top);
    area = {left, top, sourceLeft, sourceTop, width, height};
    return width > 0 && height > 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TMemCanvas

TMemCanvas::TMemCanvas(int width, int height)
{
    SetSize(width, height);
}

// The same size again keeps the pixels; another size drops them, and the new ones are not
// initialised. Negative sizes count as 0.
void TMemCanvas::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
        return;
    // The old surface is freed and the sizes are zeroed before anything can throw, so a failed
    // call leaves an empty canvas and not sizes without memory behind them.
    m_image = QImage();
    m_width = 0;
    m_height = 0;
    m_stride = 0;
    // Rows are padded to a multiple of 4 bytes: width 5 needs 120 bits, and (120 + 31) / 32 = 4
    // words make 16 bytes.
    const int64_t stride = ((int64_t(width) * 24 + 31) / 32) * 4;
    if (stride * height > kMaxCanvasBytes)
        RaiseOutOfMemory();
    // With one side 0 the sizes are still stored but no image exists, so the pixel accessors give
    // nullptr.
    if (width > 0 && height > 0) {
        QImage image(width, height, QImage::Format_BGR888);
        if (image.isNull() || image.bytesPerLine() != stride)
            RaiseOutOfMemory();
        m_image = std::move(image);
    }
    m_width = width;
    m_height = height;
    m_stride = int(stride);
}

// Write access makes QImage detach when its pixels are shared, so an image copied from the canvas
// earlier keeps its content.
uint8_t* TMemCanvas::Bits()
{
    return m_image.isNull() ? nullptr : m_image.bits();
}

uint8_t* TMemCanvas::ScanLine(int row)
{
    return m_image.isNull() ? nullptr : m_image.scanLine(row);
}

// Three bytes for each pixel, in the order blue, green, red: x = 10 lies 30 bytes into the row.
// Neither coordinate is checked here; callers clip first.
uint8_t* TMemCanvas::PixelAddress(int x, int y)
{
    uint8_t* line = ScanLine(y);
    return line ? line + 3 * x : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TPNGObjectEx

TPNGObjectEx::TPNGObjectEx() = default;
TPNGObjectEx::~TPNGObjectEx() = default;
TPNGObjectEx::TPNGObjectEx(const TPNGObjectEx&) = default;
TPNGObjectEx& TPNGObjectEx::operator=(const TPNGObjectEx&) = default;

// Starts by resetting the object, so a failure leaves it empty and not with the previous picture.
bool TPNGObjectEx::LoadFromData(const QByteArray& data)
{
    *this = TPNGObjectEx();
    const TPNGHeaderInfo info = ReadPNGHeaderInfo(data);
    if (!info.Valid)
        return false;
    QImage image;
    if (!image.loadFromData(data, "PNG") || image.isNull())
        return false;
    m_transparency = TransparencyOf(info);
    // Both formats hold 32 bits for each pixel, which lets the drawing code read a row as QRgb
    // values. Without transparency the alpha is dropped here.
    m_image = image.convertToFormat(m_transparency == TPNGTransparency::None ? QImage::Format_RGB32
                                                                             : QImage::Format_ARGB32);
    m_colorType = info.ColorType;
    m_bitDepth = info.BitDepth;
    m_hasHeader = true;
    return true;
}

// An object that was never loaded returns quietly, before the checks that throw. Opaque pictures
// are copied, true-colour ones with alpha are blended, and other transparent ones raise an
// exception.
void TPNGObjectEx::DrawBlendedOnCanvas(TMemCanvas& canvas, const QRect& destination, int sourceTop,
                                       int sourceLeft) const
{
    if (!m_hasHeader || m_image.isNull())
        return;
    if (m_transparency == TPNGTransparency::Bit)
        throw std::runtime_error("PNGObjectEx doesn´t support bitwise transparency");
    // Reached by grey with alpha and by palettes with intermediate alpha values.
    if (m_transparency == TPNGTransparency::Partial && m_colorType != 6)
        throw std::runtime_error("PNGObjectEx supports only true color alphatransparency");
    // The canvas's own edges clip too: writing past them would leave its memory.
    TDrawArea area;
    if (!ClipDrawArea(destination, sourceTop, sourceLeft, m_image.width(), m_image.height(), canvas.Width(),
                      canvas.Height(), area))
        return;
    const bool blend = m_transparency == TPNGTransparency::Partial;
    for (int y = 0; y < area.Height; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(m_image.constScanLine(area.SourceTop + y)) + area.SourceLeft;
        uint8_t* target = canvas.PixelAddress(area.DestLeft, area.DestTop + y);
        for (int x = 0; x < area.Width; ++x, target += 3) {
            const QRgb pixel = source[x];
            if (!blend) {
                target[0] = uint8_t(qBlue(pixel));
                target[1] = uint8_t(qGreen(pixel));
                target[2] = uint8_t(qRed(pixel));
                continue;
            }
            const uint32_t a = uint32_t(qAlpha(pixel));
            const uint32_t na = 255 - a;
            // Adding 255 before the shift makes both ends exact: alpha 0 gives (255 * t + 255) >>
            // 8 = t, alpha 255 gives the source value. In between it rounds down: source 200 over
            // 100 at alpha 128 gives 38555 >> 8 = 150.
            target[0] = uint8_t((uint32_t(qBlue(pixel)) * a + 255 + na * target[0]) >> 8);
            target[1] = uint8_t((uint32_t(qGreen(pixel)) * a + 255 + na * target[1]) >> 8);
            target[2] = uint8_t((uint32_t(qRed(pixel)) * a + 255 + na * target[2]) >> 8);
        }
    }
}

// Clips without a target size, since the painter's device cuts off the rest itself.
void TPNGObjectEx::DrawBlended(QPainter& painter, const QRect& destination, int sourceTop, int sourceLeft) const
{
    if (!m_hasHeader || m_image.isNull())
        return;
    if (m_transparency == TPNGTransparency::Bit)
        throw std::runtime_error("PNGObjectEx doesn´t support bitwise transparency");
    if (m_transparency == TPNGTransparency::Partial && m_colorType != 6)
        throw std::runtime_error("PNGObjectEx supports only true color alphatransparency");
    TDrawArea area;
    if (!ClipDrawArea(destination, sourceTop, sourceLeft, m_image.width(), m_image.height(), -1, -1, area))
        return;
    if (m_transparency == TPNGTransparency::None) {
        painter.drawImage(QPoint(area.DestLeft, area.DestTop), m_image,
                          QRect(area.SourceLeft, area.SourceTop, area.Width, area.Height));
        return;
    }

    QPaintDevice* device = painter.device();
    const QTransform transform = painter.worldTransform();
    // Reading back works only while painter units match device pixels one to one, so scaling and
    // rotation go to the last branch.
    if (device && device->devType() == QInternal::Image && transform.type() <= QTransform::TxTranslate) {
        // The target's pixels can be read: blend them exactly as on a memory canvas.
        const auto* target = static_cast<const QImage*>(device);
        // The translation is rounded to whole pixels, because the target is read and written in
        // whole pixels.
        const int offsetX = int(std::lround(transform.dx()));
        const int offsetY = int(std::lround(transform.dy()));
        const QRect wanted(area.DestLeft + offsetX, area.DestTop + offsetY, area.Width, area.Height);
        // Only the part that lies on the image can be copied. Example: wanted x = -20 and width 50
        // leaves x = 0 and width 30, and the source then starts 0 - (-20) = 20 columns further
        // right.
        const QRect onTarget = wanted.intersected(target->rect());
        if (onTarget.isEmpty())
            return;
        TMemCanvas temp(onTarget.width(), onTarget.height());
        const QImage current = target->copy(onTarget).convertToFormat(QImage::Format_BGR888);
        for (int y = 0; y < onTarget.height(); ++y)
            std::memcpy(temp.ScanLine(y), current.constScanLine(y), size_t(onTarget.width()) * 3);
        DrawBlendedOnCanvas(temp, QRect(0, 0, onTarget.width(), onTarget.height()),
                            area.SourceTop + onTarget.y() - wanted.y(), area.SourceLeft + onTarget.x() - wanted.x());
        painter.save();
        // The canvas already contains the old target pixels mixed with the picture, so the result
        // replaces them and is not composed a second time.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The painter adds its translation again, so it is taken off here: device x 40 under a
        // translation of 30 is drawn at 10.
        painter.drawImage(QPoint(onTarget.x() - offsetX, onTarget.y() - offsetY), temp.Image());
        painter.restore();
        return;
    }
    // A device whose pixels cannot be read back: Qt composes the part over it.
    painter.drawImage(QPoint(area.DestLeft, area.DestTop),
                      m_image.copy(area.SourceLeft, area.SourceTop, area.Width, area.Height));
}

// Sets the alpha byte and leaves the colours: 0x40102030 becomes 0xFF102030. The transparency mode
// is copied unchanged, so a true-colour copy still takes the blending path, where alpha 255 yields
// the source pixel itself.
TPNGObjectEx TPNGObjectEx::OpaqueCopy() const
{
    TPNGObjectEx copy(*this);
    if (copy.m_image.hasAlphaChannel()) {
        QImage& image = copy.m_image;
        // The copy shares its pixels with this object until here; writing must not reach the
        // original.
        image.detach();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] |= 0xFF000000u;
        }
    }
    return copy;
}

// ---------------------------------------------------------------------------------------------
// TECPicture

TECPicture::TECPicture() = default;
TECPicture::~TECPicture() = default;

// Reads from the stream's current position to its end. No stream gives an empty picture of kind
// Bitmap, like empty data.
void TECPicture::LoadFromStream(QIODevice* stream)
{
    if (!stream) {
        LoadFromData({});
        return;
    }
    LoadFromData(stream->readAll());
}

// The kind follows from the first bytes and stays set when decoding fails; only the image is then
// null. Whatever is neither JPEG nor PNG is tried as BMP.
void TECPicture::LoadFromData(const QByteArray& data)
{
    m_image = QImage();
    m_png.reset();
    // Reads 0 past the end, so data shorter than a signature needs no length check.
    const auto byteAt = [&data](int i) { return i < data.size() ? uint8_t(data[i]) : uint8_t(0); };
    if (byteAt(0) == 0xFF && byteAt(1) == 0xD8) {
        m_kind = TECGraphicKind::JPEG;
        if (!m_image.loadFromData(data, "JPEG"))
            m_image = QImage();
    } else if (byteAt(0) == 0x89 && data.mid(1, 3) == "PNG") {
        m_kind = TECGraphicKind::PNG;
        m_png = std::make_unique<TPNGObjectEx>();
        // The result is not needed: after a failure the PNG object holds a null image, and IsEmpty
        // reports that.
        m_png->LoadFromData(data);
    } else {
        m_kind = TECGraphicKind::Bitmap;
        if (!m_image.loadFromData(data, "BMP"))
            m_image = QImage();
    }
}

bool TECPicture::IsEmpty() const
{
    return Image().isNull();
}

int TECPicture::Width() const
{
    return Image().width();
}

int TECPicture::Height() const
{
    return Image().height();
}

// The single place that chooses between the two stores; size, emptiness and plain drawing all go
// through it.
const QImage& TECPicture::Image() const
{
    return m_png ? m_png->Image() : m_image;
}

void TECPicture::Draw(QPainter& painter, int x, int y) const
{
    if (IsEmpty())
        return;
    // The same conditions under which DrawBlended would not throw for a transparent picture.
    // Everything else, bitwise transparency included, is left to Qt, which uses the decoded alpha
    // channel.
    if (m_png && m_png->TransparencyMode() == TPNGTransparency::Partial && m_png->ColorType() == 6) {
        m_png->DrawBlended(painter, QRect(x, y, m_png->Width(), m_png->Height()), 0, 0);
        return;
    }
    painter.drawImage(QPoint(x, y), Image());
}

} // namespace woc
