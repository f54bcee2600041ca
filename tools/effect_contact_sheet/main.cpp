// effect_contact_sheet [output.png] [data folder]
//
// Renders every effect of the effect file at its defaults from one generated photo and lays the
// results out on one sheet with their names, so that a person can see at a glance what each
// effect does. The effects come in the groups and order of the file; an effect the file does not
// list is added at the end. Without a readable effect file every registered effect is shown.

#include "foundation/files/install_config.h"
#include "foundation/xml/name_value_list.h"
#include "foundation/xml/settings_file.h"
#include "foundation/xml/stored_data.h"
#include "imaging/effects/bitmap_effects.h"
#include "imaging/effects/effect_library.h"
#include "imaging/effects/gdiplus_effects.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <exception>
#include <memory>
#include <random>
#include <set>
#include <vector>

using namespace woc;

namespace {

// Photo and tile are both 4:3, so an uncropped picture fills its tile exactly, at two thirds of
// its size.
constexpr int PhotoWidth = 360;
constexpr int PhotoHeight = 270;
constexpr int TileWidth = 240;
constexpr int TileHeight = 180;
// Holds both text lines under a tile: 2 pixels of gap, 16 for the caption and 14 for the detail
// make 32 of the 34.
constexpr int CaptionHeight = 34;
constexpr int Margin = 12;
constexpr int Columns = 6;

// Where the eyes of the face in the photo are (for the red-eye removal).
const QRect EyeArea(226, 116, 44, 18);

// A small landscape with a face: sky, sun, hills, a house, grass and a portrait with red eyes,
// with a little grain so that the texture effects have something to work on.
QImage MakePhoto()
{
    // A 32-bit format, so that the grain loop below can treat each scan line as an array of QRgb.
    QImage photo(PhotoWidth, PhotoHeight, QImage::Format_RGB32);
    QPainter p(&photo);
    p.setRenderHint(QPainter::Antialiasing);

    // The gradient ends at 60 % of the height, at y = 162. Below that the last colour simply
    // continues, mostly behind the hills.
    QLinearGradient sky(0, 0, 0, PhotoHeight * 0.6);
    sky.setColorAt(0, QColor(40, 100, 190));
    sky.setColorAt(1, QColor(190, 215, 240));
    p.fillRect(photo.rect(), sky);

    QRadialGradient sun(QPointF(70, 60), 34);
    sun.setColorAt(0, QColor(255, 250, 210));
    sun.setColorAt(0.6, QColor(255, 220, 90));
    // The same yellow with zero alpha at the rim lets the sun fade into the sky instead of ending
    // in a hard edge.
    sun.setColorAt(1, QColor(255, 220, 90, 0));
    // Stays in force until the mouth is drawn, so the shapes in between have no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(70, 60), 34, 34);

    // The picture is painted from back to front. Each hill is a curve closed along the bottom
    // edge, and the near one covers the lower part of this one.
    QPainterPath far;
    far.moveTo(0, 170);
    far.cubicTo(80, 110, 150, 150, 220, 125);
    far.cubicTo(280, 105, 330, 140, PhotoWidth, 130);
    far.lineTo(PhotoWidth, PhotoHeight);
    far.lineTo(0, PhotoHeight);
    p.setBrush(QColor(70, 120, 80));
    p.drawPath(far);

    QPainterPath near;
    near.moveTo(0, 200);
    near.cubicTo(100, 170, 200, 215, PhotoWidth, 185);
    near.lineTo(PhotoWidth, PhotoHeight);
    near.lineTo(0, PhotoHeight);
    QLinearGradient grass(0, 180, 0, PhotoHeight);
    grass.setColorAt(0, QColor(110, 170, 60));
    grass.setColorAt(1, QColor(50, 100, 30));
    p.setBrush(grass);
    p.drawPath(near);

    // House with a red roof, a door and two windows.
    p.setBrush(QColor(235, 225, 200));
    p.drawRect(QRectF(40, 150, 70, 50));
    p.setBrush(QColor(170, 40, 30));
    p.drawPolygon(QPolygonF({QPointF(32, 152), QPointF(75, 118), QPointF(118, 152)}));
    p.setBrush(QColor(90, 60, 40));
    p.drawRect(QRectF(68, 172, 14, 28));
    p.setBrush(QColor(120, 170, 220));
    p.drawRect(QRectF(48, 160, 14, 12));
    p.drawRect(QRectF(88, 160, 14, 12));

    // Portrait: shoulders, face, hair, eyes with red pupils, mouth.
    p.setBrush(QColor(40, 60, 140));
    // Reaches down to y = 310, past the photo's 270, so the lower edge cuts the ellipse off and
    // leaves the shoulders.
    p.drawEllipse(QRectF(185, 190, 130, 120));
    p.setBrush(QColor(235, 190, 160));
    p.drawEllipse(QRectF(208, 80, 80, 104));
    p.setBrush(QColor(90, 55, 30));
    QPainterPath hair;
    hair.moveTo(206, 120);
    hair.cubicTo(200, 60, 300, 55, 290, 120);
    hair.cubicTo(280, 90, 220, 90, 206, 120);
    p.drawPath(hair);
    // The whites span x 227 to 269 and y 119 to 131, which lies within EyeArea. Whoever moves the
    // eyes must move that rectangle too, or the red-eye removal gets the wrong place.
    for (int cx : {236, 260}) {
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(cx, 125), 9, 6);
        p.setBrush(QColor(215, 30, 35));
        p.drawEllipse(QPointF(cx, 125), 4.5, 4.5);
    }
    p.setPen(QPen(QColor(170, 70, 70), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock: from
    // 200 over 140 degrees is the lower part of the ellipse, a smile.
    p.drawArc(QRectF(234, 145, 28, 16), 200 * 16, 140 * 16);
    // Painting has to be finished before the pixels are rewritten directly and the image is
    // returned.
    p.end();

    // The fixed seed gives the same grain on every run of the same build, so two sheets can be
    // compared.
    std::mt19937 random(1234);
    std::normal_distribution<double> grain(0, 5);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            // One value for all three channels changes the brightness of a pixel and hardly its
            // hue.
            const double n = grain(random);
            // Clamping keeps bright and dark pixels from wrapping round: 253 + 6.4 rounds to 259
            // and is stored as 255.
            const auto add = [n](int v) { return std::clamp(static_cast<int>(std::lround(v + n)), 0, 255); };
            line[x] = qRgb(add(qRed(line[x])), add(qGreen(line[x])), add(qBlue(line[x])));
        }
    }
    return photo;
}

// One cell of the sheet. A null Picture is allowed and leaves the cell's grey background empty.
struct Tile {
    QImage Picture;
    QString Caption;
    QString Detail;
};

// Prepares what the editor hands an effect before it runs.
void PrepareEffect(TAbstractImageEffect& effect, TEffectLibrary& library)
{
    // The defaults come first; the selection and the crop corners are then set on top of them.
    effect.ResetToDefaults();
    effect.SelectionRect = EyeArea;
    if (auto* crop = dynamic_cast<TGdiPlusEffectCropSelection*>(&effect)) {
        crop->CropReferenceWidth = PhotoWidth;
        crop->CropReferenceHeight = PhotoHeight;
        // A slanted four-sided area around the portrait, in pixels of the reference size given
        // above, so that the crop also has something to straighten.
        crop->Corners = QPolygon({QPoint(170, 60), QPoint(330, 75), QPoint(318, 235), QPoint(158, 220)});
    }
    if (auto* multiple = dynamic_cast<TBitmapEffectApplyMultiple*>(&effect)) {
        std::vector<TAbstractImageEffect*> enhancement;
        library.GetEffectsOfContext(ecEnhancement, enhancement);
        // The combined effect has nothing to apply until it gets a list. It receives the library's
        // own enhancement effects, which are neither cloned nor reset here.
        multiple->SetEffects(enhancement);
    }
}

// Scales up as well as down and keeps the proportions, so the result can be smaller than the box
// on one side: 300 x 300 becomes 180 x 180 in a tile.
QImage Fitted(const QImage& picture, int width, int height)
{
    return picture.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

int main(int argc, char* argv[])
{
    // Must happen before the application object is created, because that picks the platform
    // plugin. It lets the tool run without a display; a platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    const QString output = args.size() > 1 ? args[1] : QStringLiteral("effect_contact_sheet.png");
    const QString data = args.size() > 2 ? args[2] : QStringLiteral(WOC_DEMO_DATA_FOLDER);

    TEffectLibrary library;
    RegisterStandardEffectClasses(library);
    TWideNameValueList texts;
    // A missing text file is reported but does not stop the run; the captions then do without its
    // translations.
    try {
        ReadXMLFileAsIniW(texts, QDir(data).filePath(QStringLiteral("Texts.dat")));
    } catch (const std::exception& e) {
        err << "Texts.dat: " << e.what() << '\n';
    }
    // Installed before the effects are loaded, so that names can be translated during loading. A
    // key without a text leaves the given text as it is.
    library.OnTranslate = [&texts](const QByteArray& key, QString& text) {
        const QString found = texts.Value(QString::fromLatin1(key));
        if (!found.isEmpty())
            text = found;
    };
    SetInstallConfigFileForTests(QDir(data).filePath(QStringLiteral("Install.cfg")));
    try {
        library.LoadFromXML(QDir(data).filePath(QStringLiteral("effects.dat")));
    } catch (const std::exception& e) {
        err << "effects.dat: " << e.what() << " - showing every registered effect\n";
    }

    std::vector<QByteArray> keys;
    // Insertion succeeds only the first time, so a key listed in several groups gets one tile, at
    // its first place.
    std::set<QByteArray> seen;
    for (const auto& group : library.Groups)
        for (const QByteArray& key : group->Keys)
            if (seen.insert(key).second)
                keys.push_back(key);
    // Adds the registered effects that no group named; when the groups are empty, this supplies
    // the whole list.
    for (int i = 0; i < library.KeyCount(); ++i)
        if (seen.insert(library.KeyAt(i)).second)
            keys.push_back(library.KeyAt(i));

    const QImage photo = MakePhoto();
    std::vector<Tile> tiles;
    // The untouched photo takes the first cell for comparison, which is why the final count
    // subtracts one.
    tiles.push_back({photo, QStringLiteral("Original"), QStringLiteral("%1 x %2").arg(PhotoWidth).arg(PhotoHeight)});
    for (const QByteArray& key : keys) {
        TAbstractImageEffect* effect = library.GetEffect(key);
        if (!effect)
            continue;
        // Works on a copy, so that the settings made for the sheet do not stay in the library's
        // effect.
        std::unique_ptr<TAbstractImageEffect> clone = effect->Clone();
        PrepareEffect(*clone, library);
        QImage result;
        // An effect that throws leaves the result null: its tile stays empty, the reason goes to
        // stderr and the remaining effects still run.
        try {
            result = ApplyEffectsToBitmap(photo, {clone.get()});
        } catch (const std::exception& e) {
            err << effect->ClassName() << ": " << e.what() << '\n';
        }
        const QString caption = effect->DisplayName.isEmpty() ? QString::fromLatin1(effect->ClassName())
                                                               : effect->DisplayName;
        QString detail = QString::fromLatin1(effect->ClassName());
        // The flag is read from the clone, since that is the object that ran.
        if (!clone->Succeeded)
            detail += QStringLiteral(" (failed)");
        tiles.push_back({result, caption, detail});
    }

    // Rounds up to whole rows: 12 tiles give 17 / 6 = 2 rows, 13 give 18 / 6 = 3. The original is
    // always there, so there is at least one row.
    const int rows = (static_cast<int>(tiles.size()) + Columns - 1) / Columns;
    const int cellWidth = TileWidth + Margin;
    const int cellHeight = TileHeight + CaptionHeight + Margin;
    // Each cell brings its right and lower margin, and the extra Margin supplies the left and
    // upper edge: 12 + 6 * 252 = 1524 pixels wide.
    QImage sheet(Margin + Columns * cellWidth, Margin + rows * cellHeight, QImage::Format_RGB32);
    sheet.fill(QColor(245, 245, 245));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont captionFont(QStringLiteral("DejaVu Sans"));
    // Sizes in pixels rather than points keep the text within its fixed rows at any screen
    // resolution.
    captionFont.setPixelSize(13);
    captionFont.setBold(true);
    QFont detailFont(QStringLiteral("DejaVu Sans"));
    detailFont.setPixelSize(10);
    for (size_t i = 0; i < tiles.size(); ++i) {
        // Fills row by row: tile 7 is in column 1 of row 1, at left 12 + 252 = 264 and top 12 +
        // 226 = 238.
        const int left = Margin + static_cast<int>(i % Columns) * cellWidth;
        const int top = Margin + static_cast<int>(i / Columns) * cellHeight;
        painter.fillRect(QRect(left, top, TileWidth, TileHeight), QColor(220, 220, 220));
        if (!tiles[i].Picture.isNull()) {
            const QImage fitted = Fitted(tiles[i].Picture, TileWidth, TileHeight);
            // Centres the picture in its tile; one that is 180 wide gets 30 pixels of grey on
            // either side.
            painter.drawImage(QPoint(left + (TileWidth - fitted.width()) / 2, top + (TileHeight - fitted.height()) / 2),
                              fitted);
        }
        painter.setPen(Qt::black);
        painter.setFont(captionFont);
        painter.drawText(QRect(left, top + TileHeight + 2, TileWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         tiles[i].Caption);
        painter.setPen(QColor(90, 90, 90));
        painter.setFont(detailFont);
        painter.drawText(QRect(left, top + TileHeight + 18, TileWidth, 14), Qt::AlignLeft | Qt::AlignVCenter,
                         tiles[i].Detail);
    }
    painter.end();
    // Only a sheet that cannot be written makes the tool return 1; unreadable data files and
    // failed effects are reported above and still end in 0.
    if (!sheet.save(output, "PNG")) {
        err << "cannot write " << output << '\n';
        return 1;
    }
    out << "Contact sheet of " << tiles.size() - 1 << " effects written to " << QDir(output).absolutePath() << '\n';
    return 0;
}
