/*
 * Keeps the table that ties screen cursor ids to PNG pictures compiled into the library, and turns
 * those pictures into entries of the drag layer's cursor table. The lookup, the id list and the
 * registration all walk the same array, so a new cursor needs one new row there and its picture in
 * the resource. Installing loads nothing yet: it only leaves an object with the drag layer, whose
 * AddCursors runs the registration.
 */
#include "editor/designer/designer_cursors.h"

#include "controls/dragdrop/drag_cursors.h"
#include "editor/designer/edit_frame_geometry.h"
#include "foundation/log/log.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

#include <array>

// Resources of a static library are registered by hand; the macro must stand outside any
// namespace.
static void InitDesignerCursorResources()
{
    Q_INIT_RESOURCE(designer_cursors);
}

namespace woc {

namespace {

struct TCursorPicture {
    int Id;
    const char* File;
};

constexpr std::array<TCursorPicture, 15> kPictures{{
    {ScreenCursor::OpenHand, "hand_open.png"},
    {ScreenCursor::ClosedHand, "hand_closed.png"},
    {ScreenCursor::PointingHand, "hand_point.png"},
    {ScreenCursor::SizeHorizontal, "size_000.png"},
    {ScreenCursor::Size22, "size_022.png"},
    {ScreenCursor::Size45, "size_045.png"},
    {ScreenCursor::Size67, "size_067.png"},
    {ScreenCursor::SizeVertical, "size_090.png"},
    {ScreenCursor::Size112, "size_112.png"},
    {ScreenCursor::Size135, "size_135.png"},
    {ScreenCursor::Size157, "size_157.png"},
    {ScreenCursor::Move, "move.png"},
    {ScreenCursor::Rotate, "rotate.png"},
    {ScreenCursor::NoEntry, "no_entry.png"},
    {ScreenCursor::ArrowCopy, "arrow_copy.png"},
}};

}  // namespace

QString DesignerCursorResource(int id)
{
    for (const TCursorPicture& picture : kPictures) {
        if (picture.Id == id)
            return QStringLiteral(":/designer/cursors/") + QLatin1String(picture.File);
    }
    return {};
}

std::vector<int> DesignerCursorIds()
{
    std::vector<int> ids;
    for (const TCursorPicture& picture : kPictures)
        ids.push_back(picture.Id);
    return ids;
}

int RegisterDesignerCursors()
{
    // Has to run before the first QImage below: the ":/designer/cursors/" paths lead nowhere until
    // the resource is registered, and the pictures would load as null.
    InitDesignerCursorResources();
    int registered = 0;
    for (const TCursorPicture& picture : kPictures) {
        const QString path = DesignerCursorResource(picture.Id);
        const QImage image(path);
        if (image.isNull()) {
            // Qt's cursor for the id stays; the designer still works, only plainer.
            LogMessage("Cursor picture missing: " + path.toUtf8());
            continue;
        }
        bool okX = false;
        bool okY = false;
        int x = image.text(QStringLiteral("HotSpotX")).toInt(&okX);
        int y = image.text(QStringLiteral("HotSpotY")).toInt(&okY);
        // The hot spot counts only when both texts are numbers inside the picture; otherwise both
        // coordinates fall back to the centre together. In a picture 32 pixels wide, x = 31 is
        // accepted, while x = 32 gives 16 and drops a good y as well.
        if (!okX || !okY || x < 0 || y < 0 || x >= image.width() || y >= image.height()) {
            x = image.width() / 2;
            y = image.height() / 2;
        }
        SetDragCursorShape(picture.Id, QCursor(QPixmap::fromImage(image), x, y));
        ++registered;
    }
    return registered;
}

void InstallDesignerCursors()
{
    class TDesignerCursorPictures final : public IDragCursorPictures {
    public:
        void AddCursors() override { RegisterDesignerCursors(); }
    };
    // Static because the drag layer is given a bare pointer and uses it after this function has
    // returned.
    static TDesignerCursorPictures pictures;
    SetDragCursorPictures(&pictures);
}

}  // namespace woc
