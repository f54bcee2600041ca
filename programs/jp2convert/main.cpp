// opd_jp2: the program's JPEG 2000 converter, started by the image utilities with an argument list.
//
//   opd_jp2 -i <source.jp2> -o <target.jpg> -q <quality>   JPEG 2000 (JP2 or J2K) to JPEG
//   opd_jp2 -i <source.jpg> -o <target.jp2> -r <rate>      any picture Qt reads to JPEG 2000
//
// The quality is the JPEG quality 0..100 (default 90). The rate is the bit budget in bits per
// pixel (2 gives about 12:1 for colour pictures); 0 or below encodes losslessly. The direction
// follows the option given, else the target's extension. Exit code 0 on success; on failure the
// target is removed and the exit code is 1 (2 for a wrong command line).

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <openjpeg.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

// Converts one picture per run along one of two paths. Decoding goes from DetectCodec through
// DecodeJ2k, where openjpeg fills one plane per component, to ToQImage, which builds 8-bit pixels
// from them, and WritePicture, which stores these through Qt. Encoding stays within EncodeJ2k: Qt
// reads the picture, its channels are split into planes and openjpeg writes them. Failed steps
// throw runtime_error up to main, which turns it into the exit code; the openjpeg handles sit in
// unique_ptr types, so a throw releases them on its way.
struct TOptions {
    QString Source;
    QString Target;
    // Optional, because main picks the direction by whether the option was given at all; a default
    // number here would hide that.
    std::optional<int> Quality;
    std::optional<double> Rate;
};

void ErrorHandler(const char* message, void*)
{
    std::fprintf(stderr, "openjpeg: %s", message);
}

void QuietHandler(const char*, void*) {}

// The three deleters let unique_ptr call the library's own release functions; unique_ptr skips
// them for a null pointer.
struct TCodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct TStreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct TImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using TCodec = std::unique_ptr<opj_codec_t, TCodecDeleter>;
using TStream = std::unique_ptr<opj_stream_t, TStreamDeleter>;
using TJ2kImage = std::unique_ptr<opj_image_t, TImageDeleter>;

// The library's calls only return false on failure; the reason comes through the error handler, so
// this must run before the codec is set up or used.
void InstallHandlers(opj_codec_t* codec)
{
    opj_set_error_handler(codec, ErrorHandler, nullptr);
    opj_set_warning_handler(codec, QuietHandler, nullptr);
    opj_set_info_handler(codec, QuietHandler, nullptr);
}

// Goes by the file's first bytes, so a wrong extension does no harm. A file shorter than a
// signature matches neither and ends in the throw below.
OPJ_CODEC_FORMAT DetectCodec(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open the source");
    const QByteArray head = file.read(12);
    // The length must be given: the literal begins with zero bytes, and without it QByteArray
    // would stop at the first one and be empty.
    static const QByteArray jp2Signature("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12);
    if (head == jp2Signature)
        return OPJ_CODEC_JP2;
    if (head.startsWith(QByteArray("\xFF\x4F\xFF\x51", 4)))
        return OPJ_CODEC_J2K;
    throw std::runtime_error("the source is no JPEG 2000 file");
}

// A component sample as 8 bits.
int Sample(const opj_image_comp_t& comp, int x, int y)
{
    // Components may be stored at a lower resolution than the picture: with dx 2, pixel column 5
    // reads sample column 2. The limit to the last column and row keeps a component that is
    // smaller than the picture from being read past its end.
    const int cx = std::min<int>(int(comp.w) - 1, x / int(std::max<OPJ_UINT32>(comp.dx, 1)));
    const int cy = std::min<int>(int(comp.h) - 1, y / int(std::max<OPJ_UINT32>(comp.dy, 1)));
    long long v = comp.data[size_t(cy) * comp.w + size_t(cx)];
    const int precision = int(comp.prec);
    // Signed samples are centred on zero; adding half the range makes them start at 0, so at 8
    // bits -128 becomes 0 and 127 becomes 255.
    if (comp.sgnd)
        v += 1LL << (precision - 1);
    // Deeper samples lose their low bits (12 bits: 4095 >> 4 = 255). Shallower ones are stretched
    // so that their maximum reaches 255: at 4 bits, 8 becomes 8 * 255 / 15 = 136. A shift would
    // leave white too dark there.
    if (precision > 8)
        v >>= (precision - 8);
    else if (precision < 8 && precision > 0)
        v = v * 255 / ((1LL << precision) - 1);
    return int(std::clamp<long long>(v, 0, 255));
}

QImage ToQImage(const opj_image_t& image)
{
    if (image.numcomps == 0 || !image.comps[0].data)
        throw std::runtime_error("the picture has no components");
    const opj_image_comp_t& first = image.comps[0];
    // The first component sets the picture's size, scaled up by its own subsampling: 320 samples
    // with dx 2 give 640 pixels. Sample maps each pixel back to every component's own grid.
    const int width = int(first.w * first.dx);
    const int height = int(first.h * first.dy);
    const int count = int(image.numcomps);
    for (int i = 0; i < count; ++i)
        if (!image.comps[i].data)
            throw std::runtime_error("a component was not decoded");
    // Only a colour space named in the file triggers a conversion; with an unspecified one, three
    // or more components are taken as red, green and blue.
    const bool ycc = count >= 3 && (image.color_space == OPJ_CLRSPC_SYCC || image.color_space == OPJ_CLRSPC_EYCC);
    const bool cmyk = count >= 4 && image.color_space == OPJ_CLRSPC_CMYK;
    // Two components mean grey with alpha. From four on, the fourth is alpha unless it is the
    // black of a CMYK picture; components after the fourth are ignored.
    const bool alpha = (count == 2) || (count >= 4 && !cmyk);
    QImage result(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (result.isNull())
        throw std::runtime_error("out of memory");
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int r;
            int g;
            int b;
            int a = 255;
            if (count < 3) {
                r = g = b = Sample(image.comps[0], x, y);
                if (count == 2)
                    a = Sample(image.comps[1], x, y);
            } else {
                const int c0 = Sample(image.comps[0], x, y);
                const int c1 = Sample(image.comps[1], x, y);
                const int c2 = Sample(image.comps[2], x, y);
                if (ycc) {
                    // Chroma is stored around 128, so 128 means no colour. With c0 = 100 and c2 =
                    // 178, cr is 50 and red becomes int(100 + 70.1 + 0.5) = 170. The clamp is
                    // needed because strong chroma can leave 0..255.
                    const double cb = c1 - 128.0;
                    const double cr = c2 - 128.0;
                    r = std::clamp(int(c0 + 1.402 * cr + 0.5), 0, 255);
                    g = std::clamp(int(c0 - 0.344136 * cb - 0.714136 * cr + 0.5), 0, 255);
                    b = std::clamp(int(c0 + 1.772 * cb + 0.5), 0, 255);
                } else if (cmyk) {
                    const int k = Sample(image.comps[3], x, y);
                    // Ink takes light away, and black dims what the colour ink leaves: c0 = 55 and
                    // k = 155 give 200 * 100 / 255 = 78.
                    r = (255 - c0) * (255 - k) / 255;
                    g = (255 - c1) * (255 - k) / 255;
                    b = (255 - c2) * (255 - k) / 255;
                } else {
                    r = c0;
                    g = c1;
                    b = c2;
                }
                if (alpha)
                    a = Sample(image.comps[3], x, y);
            }
            line[x] = qRgba(r, g, b, a);
        }
    }
    return result;
}

QImage DecodeJ2k(const QString& source)
{
    const OPJ_CODEC_FORMAT format = DetectCodec(source);
    TStream stream(opj_stream_create_default_file_stream(QFile::encodeName(source).constData(), OPJ_TRUE));
    if (!stream)
        throw std::runtime_error("cannot open the source");
    TCodec codec(opj_create_decompress(format));
    InstallHandlers(codec.get());
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        throw std::runtime_error("decoder set-up failed");
    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw))
        throw std::runtime_error("cannot read the header");
    // Takes ownership at once, so that the throws below free the picture; openjpeg hands it out
    // through a plain pointer.
    TJ2kImage image(raw);
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        throw std::runtime_error("cannot decode the picture");
    return ToQImage(*image);
}

// Names the format explicitly, so a target with an unknown extension or none is still written, as
// JPEG.
QByteArray WriterFormat(const QString& target)
{
    const QString suffix = QFileInfo(target).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("bmp") || suffix == QLatin1String("tif")
        || suffix == QLatin1String("tiff"))
        return suffix.toLatin1();
    return "jpeg";
}

void WritePicture(QImage picture, const QString& target, int quality)
{
    const QByteArray format = WriterFormat(target);
    if (format == "jpeg" || format == "bmp") {
        // No alpha in these formats: show the picture on white.
        QImage flat(picture.size(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so the fill must come before drawing; the picture
        // is then blended over it by its alpha.
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(QPoint(0, 0), picture);
        painter.end();
        picture = flat.convertToFormat(QImage::Format_RGB888);
    }
    QImageWriter writer(target, format);
    writer.setQuality(std::clamp(quality, 0, 100));
    if (!writer.write(picture))
        throw std::runtime_error("cannot write the target: " + writer.errorString().toStdString());
}

void EncodeJ2k(const QString& source, const QString& target, double rate)
{
    QImageReader reader(source);
    // Pixels are taken as they are stored; an orientation noted in the source's metadata is not
    // applied.
    reader.setAutoTransform(false);
    const QImage input = reader.read();
    if (input.isNull())
        throw std::runtime_error("cannot read the source: " + reader.errorString().toStdString());
    const bool alpha = input.hasAlphaChannel();
    // Both formats hold one QRgb per pixel without premultiplied colours, which the cast and the
    // channel reads in the copy loop rely on.
    const QImage picture = input.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int width = picture.width();
    const int height = picture.height();
    const int count = alpha ? 4 : 3;

    opj_image_cmptparm_t parameters[4] = {};
    for (int i = 0; i < count; ++i) {
        parameters[i].dx = 1;
        parameters[i].dy = 1;
        parameters[i].w = OPJ_UINT32(width);
        parameters[i].h = OPJ_UINT32(height);
        parameters[i].prec = 8;
        parameters[i].sgnd = 0;
    }
    TJ2kImage image(opj_image_create(OPJ_UINT32(count), parameters, OPJ_CLRSPC_SRGB));
    if (!image)
        throw std::runtime_error("out of memory");
    // opj_image_create sizes the planes from the parameters but leaves the image area to the
    // caller. The upper bounds are exclusive, hence the plain width and height.
    image->x0 = 0;
    image->y0 = 0;
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    // Marks the fourth plane as opacity, so that it is not taken for a further colour.
    if (alpha)
        image->comps[3].alpha = 1;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // The planes are packed without row padding, unlike QImage lines: at width 640, pixel
            // (3, 2) lands at 2 * 640 + 3 = 1283.
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            image->comps[0].data[at] = qRed(line[x]);
            image->comps[1].data[at] = qGreen(line[x]);
            image->comps[2].data[at] = qBlue(line[x]);
            if (alpha)
                image->comps[3].data[at] = qAlpha(line[x]);
        }
    }

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.cp_disto_alloc = 1;
    // openjpeg wants a compression ratio, not bits per pixel, so the 24 bits of three colour
    // samples are divided by the rate: 2 gives 12. A rate of 24 or more gives no ratio above 1 and
    // is encoded losslessly, like 0 or below.
    const double ratio = rate > 0 ? (3 * 8) / rate : 0;
    settings.tcp_rates[0] = ratio > 1 ? float(ratio) : 0.0f;
    // The irreversible transform loses precision by itself, so lossless output needs the
    // reversible one besides the rate of 0.
    settings.irreversible = ratio > 1 ? 1 : 0;
    settings.tcp_mct = 1;
    // Every resolution level needs at least one pixel.
    int levels = settings.numresolution;
    // Each further level halves the picture. For a shorter side of 20, six levels fail (20 >> 5 =
    // 0) and five remain (20 >> 4 = 1).
    while (levels > 1 && (std::min(width, height) >> (levels - 1)) == 0)
        --levels;
    settings.numresolution = levels;

    TCodec codec(opj_create_compress(OPJ_CODEC_JP2));
    InstallHandlers(codec.get());
    if (!opj_setup_encoder(codec.get(), &settings, image.get()))
        throw std::runtime_error("encoder set-up failed");
    // Declared last, so it is destroyed first: the file is closed before the codec and image go,
    // and before main removes the target after a throw.
    TStream stream(opj_stream_create_default_file_stream(QFile::encodeName(target).constData(), OPJ_FALSE));
    if (!stream)
        throw std::runtime_error("cannot create the target");
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get())
        || !opj_end_compress(codec.get(), stream.get()))
        throw std::runtime_error("cannot encode the picture");
}

bool IsJ2kName(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("jp2") || suffix == QLatin1String("j2k") || suffix == QLatin1String("j2c")
        || suffix == QLatin1String("jpc");
}

std::optional<TOptions> ParseArguments(const QStringList& arguments)
{
    TOptions options;
    // Options come in pairs after the program name. A value is taken as it stands, so "-r -1"
    // works, and a repeated option keeps its last value. Ranges are not checked here: WritePicture
    // clamps the quality, and EncodeJ2k treats rates of 0 or below as lossless.
    for (qsizetype i = 1; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size())
            return std::nullopt;
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        bool ok = true;
        if (name == QLatin1String("-i"))
            options.Source = value;
        else if (name == QLatin1String("-o"))
            options.Target = value;
        else if (name == QLatin1String("-q"))
            options.Quality = value.toInt(&ok);
        else if (name == QLatin1String("-r"))
            options.Rate = value.toDouble(&ok);
        else
            return std::nullopt;
        if (!ok)
            return std::nullopt;
    }
    if (options.Source.isEmpty() || options.Target.isEmpty())
        return std::nullopt;
    return options;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<TOptions> options = ParseArguments(QCoreApplication::arguments());
    if (!options) {
        std::fprintf(stderr, "usage: opd_jp2 -i <source> -o <target> (-q <quality> | -r <rate>)\n");
        return 2;
    }
    // A rate wins even when a quality is given too. A quality alone decodes, whatever the target's
    // name; with neither, a .jp2 target is encoded at rate 0, so losslessly.
    const bool encode = options->Rate.has_value() || (!options->Quality.has_value() && IsJ2kName(options->Target));
    try {
        if (encode)
            EncodeJ2k(options->Source, options->Target, options->Rate.value_or(0));
        else
            WritePicture(DecodeJ2k(options->Source), options->Target, options->Quality.value_or(90));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "opd_jp2: %s\n", error.what());
        // Runs after a failure at any step; when no target was created yet, the call just returns
        // false.
        QFile::remove(options->Target);
        return 1;
    }
    return 0;
}
