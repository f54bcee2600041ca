#pragma once
// Skin pictures of the styled controls: a memory canvas whose 24-bit pixels can be addressed
// directly, a PNG image that blends its alpha channel onto such a canvas with integer arithmetic,
// and the picture object of the resource manager's picture resources, which tells JPEG, PNG and
// bitmap data apart by their first bytes.

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <stdexcept>

class QIODevice;
class QPainter;

namespace woc {

// A drawing surface of 3 bytes per pixel in the order blue, green, red, row 0 at the top, each
// row padded to whole 32-bit words: Stride = ((Width x 24 + 31) div 32) x 4. Paint on Image()
// with a QPainter, or write the pixels through ScanLine and PixelAddress.
class TMemCanvas {
public:
    // Raises std::runtime_error("Out of memory") when the pixels cannot be had.
    explicit TMemCanvas(int width = 0, int height = 0);

    // Remakes the pixels when the size differs (negative values count as 0); the same size
    // keeps them. Raises std::runtime_error("Out of memory") when the pixels cannot be had.
    void SetSize(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }
    // The first pixel byte; nullptr for a canvas without pixels.
    uint8_t* Bits();
    // The first byte of a row (0 = top).
    uint8_t* ScanLine(int row);
    // ScanLine(y) + 3 x x.
    uint8_t* PixelAddress(int x, int y);

    // The pixels as an image (QImage::Format_BGR888) to paint on; the same memory as Bits().
    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
};

// How a PNG is transparent: not at all; by single colours (a tRNS chunk of a grey, RGB or
// palette image whose entries are all fully opaque or fully transparent); or by an alpha channel
// (grey or RGB with alpha, or a palette with partial alpha values).
enum class TPNGTransparency : uint8_t { None, Bit, Partial };

// A PNG image with a blended draw. The header fields are those of the file's IHDR chunk.
class TPNGObjectEx {
public:
    TPNGObjectEx();
    ~TPNGObjectEx();
    TPNGObjectEx(const TPNGObjectEx&);
    TPNGObjectEx& operator=(const TPNGObjectEx&);

    // Reads a PNG file's bytes. False (and an empty image) when they are no readable PNG, or when
    // a chunk claims to run past the end of the data (refused before the image decoder sees it).
    bool LoadFromData(const QByteArray& data);

    // Whether a header chunk was read.
    bool HasHeader() const { return m_hasHeader; }
    bool IsEmpty() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    uint8_t ColorType() const { return m_colorType; }
    uint8_t BitDepth() const { return m_bitDepth; }
    TPNGTransparency TransparencyMode() const { return m_transparency; }
    // The pixels: QImage::Format_ARGB32 (not premultiplied) for an image with an alpha channel
    // or single-colour transparency, QImage::Format_RGB32 otherwise.
    const QImage& Image() const { return m_image; }

    // Draws the part of the PNG that starts at (sourceLeft, sourceTop), unscaled, into the
    // destination rectangle (its right and bottom edges are left + width and top + height).
    // Without transparency the pixels are copied; with an alpha channel each colour byte becomes
    // (s x a + 255 + (255 - a) x d) >> 8. Raises std::runtime_error for single-colour
    // transparency ("PNGObjectEx doesn´t support bitwise transparency") and for an alpha PNG
    // that is not RGB ("PNGObjectEx supports only true color alphatransparency"). An image
    // without header draws nothing.
    void DrawBlendedOnCanvas(TMemCanvas& canvas, const QRect& destination, int sourceTop, int sourceLeft) const;
    // The same on a painter. On a painter over an image (moved at most) the target pixels are
    // read back and blended with the formula above; on any other device the part is composed
    // over the target by Qt.
    void DrawBlended(QPainter& painter, const QRect& destination, int sourceTop, int sourceLeft) const;

    // A copy whose alpha values are all 255.
    TPNGObjectEx OpaqueCopy() const;

private:
    QImage m_image;
    bool m_hasHeader = false;
    uint8_t m_colorType = 0;
    uint8_t m_bitDepth = 0;
    TPNGTransparency m_transparency = TPNGTransparency::None;
};

// The kind of graphic a picture holds, chosen by the first bytes of its data.
enum class TECGraphicKind : uint8_t { None, Bitmap, JPEG, PNG };

// The picture object of the picture resources.
class TECPicture {
public:
    TECPicture();
    ~TECPicture();

    // Reads the rest of the stream: FF D8 at its start means JPEG, 89 "PNG" a PNG, anything else
    // a Windows bitmap. Data that does not decode leaves an empty graphic of that kind.
    void LoadFromStream(QIODevice* stream);
    void LoadFromData(const QByteArray& data);

    TECGraphicKind Kind() const { return m_kind; }
    bool HasGraphic() const { return m_kind != TECGraphicKind::None; }
    // No graphic, or one without pixels.
    bool IsEmpty() const;
    int Width() const;
    int Height() const;
    // The pixels of a bitmap or JPEG graphic; a PNG graphic's decoded image.
    const QImage& Image() const;
    // The PNG graphic, or nullptr.
    const TPNGObjectEx* PNG() const { return m_png.get(); }

    // Draws the graphic unscaled with its top-left corner at (x, y): a PNG with an alpha channel
    // blended as TPNGObjectEx::DrawBlended does, single-colour transparency composed by Qt,
    // everything else copied.
    void Draw(QPainter& painter, int x, int y) const;

private:
    TECGraphicKind m_kind = TECGraphicKind::None;
    QImage m_image;
    std::unique_ptr<TPNGObjectEx> m_png;
};

} // namespace woc
