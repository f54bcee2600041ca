// The grid's used-picture marks and hints from the application, and its place among the
// file-usage registry's listeners.

#include "app/core/woc_app.h"
#include "browser/grid/image_view.h"
#include "foundation/messages/messages.h"
#include "foundation/text/string_utils.h"
#include "foundation/ui/file_usage_db.h"
#include "imaging/server/abstract_image.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

namespace woc {
namespace {

// MarkedAt compares pixels with ==, so the two colours must differ. Both areas are solid, so
// scaling the picture down to its cell cannot mix in other colours.
const QColor kPicture(Qt::darkCyan);
const QColor kMark(Qt::magenta);
constexpr int kMarkSize = 8;

// A file picture with a solid bitmap.
class SolidFilePicture : public TAbstractFileImage {
public:
    // The name is only stored and no file is opened, so the tests can use paths such as
    // /p/used.jpg that need not exist. The size is fixed because nothing is read that could supply
    // it.
    explicit SolidFilePicture(const QString& fileName)
    {
        SetFileName(fileName);
        Width = 400;
        Height = 300;
    }
    QImage GetBitmap(int32_t) override { return Bitmap(); }
    // The bitmap comes back at once and no ready message follows. A test that needs the delivered
    // state must send kPreloadReadyMessage to the view itself.
    QImage GetBitmapAsync(int32_t, QObject*, intptr_t, int32_t) override { return Bitmap(); }
    void Preload(int32_t, QObject*, intptr_t, int32_t) override {}
    // The file name is enough for an equal copy, since size and colour are the same for every
    // SolidFilePicture.
    std::unique_ptr<TAbstractImage> Clone() const override { return std::make_unique<SolidFilePicture>(FileName); }

private:
    QImage Bitmap() const
    {
        QImage bitmap(Width, Height, QImage::Format_RGB888);
        bitmap.fill(kPicture);
        return bitmap;
    }
};

// The owner of photos the registry asks for its usages (message 1215).
class FakeCart : public QObject {
public:
    // One element for each use, not for each file: a file used by two products stands here twice.
    std::vector<std::pair<QString, TFileUsageEntry>> Files;

protected:
    // The registry collects usages by sending this message, and the answer is given by calling
    // AddUsage before the handler returns. Files is read at that moment, so a change to it counts
    // only when the registry asks again. Other events go on to QObject.
    bool event(QEvent* e) override
    {
        if (AsWOCMessage(e, kFileUsageUpdateMessage) != nullptr) {
            for (const auto& [file, entry] : Files)
                GetFileUsageDB()->AddUsage(file, entry);
            return true;
        }
        return QObject::event(e);
    }
};

TFileUsageEntry Used(const QString& product, int count)
{
    TFileUsageEntry entry;
    entry.Group = "PRINTS";
    entry.Product = product;
    entry.Count = count;
    return entry;
}

// The application with a mark, the registry asking a fake cart.
class ImageViewUsageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The mark is a solid square of known size, so MarkedAt can work out from kMarkSize which
        // pixels it must cover.
        App.PictureAddedMark = QImage(kMarkSize, kMarkSize, QImage::Format_ARGB32);
        App.PictureAddedMark.fill(kMark);
        // The registry is reached through a global function and not owned by the fixture, so each
        // test sets its own cart and clears the current group first.
        GetFileUsageDB()->SetCart(&Cart);
        GetFileUsageDB()->ClearCurrentGroup();
    }
    void TearDown() override
    {
        // The list is emptied before the invalidation, so a question asked because of it finds no
        // files of this test.
        Cart.Files.clear();
        GetFileUsageDB()->InvalidateUsage();
    }
    // Replaces the whole set of used files; an empty list means that none is used. InvalidateUsage
    // has to come last, because the registry does not see a change of Cart.Files until it asks the
    // cart again.
    void SetUsed(std::vector<QString> files)
    {
        Cart.Files.clear();
        for (const QString& file : files)
            Cart.Files.emplace_back(file, Used(QStringLiteral("Prints"), 1));
        GetFileUsageDB()->InvalidateUsage();
    }

    TWOCApp App;
    FakeCart Cart;
};

// Whether the mark's colour fills the lower-right corner of the cell's picture box.
bool MarkedAt(const QImage& shot, const TImageInfo* cell)
{
    // Right and bottom lie one past the last pixel of the picture box. With PictureLeft 10 and
    // PictureWidth 200, right is 210: the mark covers columns 202 to 209, and column 201 must
    // still show the picture.
    const int right = cell->PictureLeft + cell->PictureWidth;
    const int bottom = cell->PictureTop + cell->PictureHeight;
    // Tests the last and the first pixel of the mark's diagonal and the one just outside it. A
    // missing, shifted or enlarged mark fails at least one of the three.
    return shot.pixelColor(right - 1, bottom - 1) == kMark && shot.pixelColor(right - kMarkSize, bottom - kMarkSize) == kMark
           && shot.pixelColor(right - kMarkSize - 1, bottom - kMarkSize - 1) == kPicture;
}

TEST_F(ImageViewUsageTest, OnlyUsedFilePicturesCarryTheMarkWhileMarksAreOn)
{
    SetUsed({QStringLiteral("/p/used.jpg")});
    // The first row is the only one to carry the mark. Each other row changes one condition: the
    // name, its letter case, the switch, or whether the picture is a file at all.
    const struct {
        const char* what;
        bool file;
        QString name;
        bool marksOn;
        bool marked;
    } cases[] = {
        {"used file", true, QStringLiteral("/p/used.jpg"), true, true},
        {"unused file", true, QStringLiteral("/p/other.jpg"), true, false},
        {"same name in another case", true, QStringLiteral("/p/USED.jpg"), true, false},
        {"used file, marks off", true, QStringLiteral("/p/used.jpg"), false, false},
        {"no file, captioned as a used one", false, QStringLiteral("/p/used.jpg"), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a new view, so no snapshot or switch setting of the row before can affect
        // it.
        TImageView view;
        view.resize(300, 250);
        TAbstractImageList pictures;
        if (c.file) {
            pictures.Add(std::make_unique<SolidFilePicture>(c.name));
        } else {
            QImage bitmap(400, 300, QImage::Format_RGB888);
            bitmap.fill(kPicture);
            // This picture has a caption equal to a used path but is no file picture, so a mark
            // here would mean that the view went by the caption.
            auto picture = std::make_unique<TConcreteBitmapImage>(bitmap);
            picture->Caption = c.name;
            pictures.Add(std::move(picture));
        }
        view.SetImages(pictures, true);
        view.SetFileUsageMarks(c.marksOn);
        const int calls = [&] {
            int count = 0;
            // The list holds one picture and the view is grabbed once, so the handler must be
            // called exactly once, whether or not the mark is drawn.
            view.OnImagePaint = [&count](TImageView*, TImageInfo*, QPainter&) { ++count; };
            const QImage shot = view.grab().toImage();
            EXPECT_EQ(MarkedAt(shot, view.GetCellAt(0, 0)), c.marked);
            return count;
        }();
        EXPECT_EQ(calls, 1); // the page's own handler still runs
    }
}

TEST_F(ImageViewUsageTest, AUsageChangeRepaintsWithoutTheSnapshotsOldMarks)
{
    const QString used = QStringLiteral("/p/a.jpg");
    SetUsed({used});
    TImageView view;
    view.resize(300, 250);
    TAbstractImageList pictures;
    pictures.Add(std::make_unique<SolidFilePicture>(used));
    view.SetImages(pictures, true);
    view.SetFileUsageMarks(true);
    // One cell serves the whole test: only the usage changes below, and the image list is never
    // set again.
    TImageInfo* cell = view.GetCellAt(0, 0);
    (void)view.grab();
    // Delivered and painted once more: the next paint would copy the picture from the snapshot.
    TWOCMessage ready(kPreloadReadyMessage, cell->Tag, cell->Tag);
    QCoreApplication::sendEvent(&view, &ready);
    ASSERT_TRUE(cell->Delivered);
    // Two grabs are needed. The first paints the delivered picture, the second can take it from
    // the snapshot, and the mark must show in both.
    ASSERT_TRUE(MarkedAt(view.grab().toImage(), cell));
    ASSERT_TRUE(MarkedAt(view.grab().toImage(), cell));

    SetUsed({});
    // A snapshot that had kept the mark would still show it here, although the file is no longer
    // used.
    EXPECT_FALSE(MarkedAt(view.grab().toImage(), cell));
    SetUsed({used});
    EXPECT_TRUE(MarkedAt(view.grab().toImage(), cell));
}

TEST_F(ImageViewUsageTest, TheViewIsAListenerExactlyWhileMarksAreOn)
{
    TFileUsageDB* db = GetFileUsageDB();
    TImageView view;
    // RemoveListener tells whether the widget was registered, which makes it the probe of this
    // test. It also removes the widget, so each true answer changes the state.
    EXPECT_FALSE(db->RemoveListener(&view));
    view.SetFileUsageMarks(true);
    EXPECT_TRUE(db->RemoveListener(&view));
    // The probe above has already taken the view out, so switching off must cope with a view that
    // is no longer registered, and switching on must register it again.
    view.SetFileUsageMarks(false);
    view.SetFileUsageMarks(true);
    view.SetFileUsageMarks(false);
    EXPECT_FALSE(db->RemoveListener(&view));

    // A view destroyed with marks on has left the registry: another widget at the same address
    // could otherwise never join.
    auto doomed = std::make_unique<TImageView>();
    // The address is kept only to be compared in the registry after the view is gone; it must not
    // be dereferenced.
    QWidget* address = doomed.get();
    doomed->SetFileUsageMarks(true);
    doomed.reset();
    EXPECT_FALSE(db->RemoveListener(address));
}

TEST_F(ImageViewUsageTest, FilePicturesHintTheirSizeAndUsageOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("photo.jpg"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The hint needs a real file of known size. The content need not be a picture, since
    // SolidFilePicture never reads it.
    out.write(QByteArray(2048, 'x'));
    out.close();
    // Two uses of the same file must be joined in one hint. The count is written only above one:
    // "Prints 10x15(2)" but plain "Poster".
    Cart.Files = {{file, Used(QStringLiteral("Prints 10x15"), 2)}, {file, Used(QStringLiteral("Poster"), 1)}};
    GetFileUsageDB()->InvalidateUsage();

    TImageView view;
    view.resize(300, 250);
    TAbstractImageList pictures;
    pictures.Add(std::make_unique<SolidFilePicture>(file));
    view.SetImages(pictures, true);
    const QString plain = file;
    // The expected text is the path, the size on the next line, an empty line, then the products
    // separated by a comma without a space.
    const QString full = file + QStringLiteral("\r\nFile size: ") + QString::fromUtf8(FormatByteSize(2048))
                         + QStringLiteral("\r\n\r\nUsed on:\r\nPrints 10x15(2),Poster");
    const struct {
        const char* what;
        bool marksOn;
        QString hint;
    } cases[] = {
        {"marks off: the cell's own hint", false, plain},
        {"marks on: with size and usage", true, full},
    };
    // Both rows use the same view, with marks off first, so the second row also shows that
    // switching on extends a hint already made.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view.SetFileUsageMarks(c.marksOn);
        // Asked again, the additions are not repeated.
        for (int i = 0; i < 2; ++i) {
            view.UpdateCellHint(0, 0);
            EXPECT_EQ(view.toolTip(), c.hint);
        }
    }
}

} // namespace
} // namespace woc
