// The demo photo book rendered for an order (every photo read whole from its file, as the order
// pictures are made) gives exactly the pages the renderer gave when the references below were
// taken: page after page, and with several pages rendered on threads of their own at once.
//
// The references are MD5 digests of each page's RGB32 pixels at 900 pixels across, and of three
// pages at widths where the page and its larger frames take memory of their own. They were made by
// this test (a mismatch prints the digest found) on the renderer that composed frames under one
// lock held through the photo decode, with every picture in plain QImage memory; a renderer that
// decodes beside other threads, or into other memory, must give the same bytes.

#include "foundation/files/md5.h"
#include "foundation/files/path_macros.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/meta_data_source.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/render/area_render.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace woc {
namespace {

// Page by page, the demo book's 13 pages.
const char* const kReferences[] = {
    "58f7161c3d4af34cc834e28eda9d0a6d",
    "c1816a1d1b8d66eac35620cdbf57ce9b",
    "5e2c8e9a436f50ec4fb6ec87f258dcca",
    "7a0b47191b223a34e3e4a1106a0d18d3",
    "e47f511ffd50f574eb8de2c6dfe7afee",
    "1fbae61372555e7c906cd8d6c0b18e5b",
    "60ed8a85afbe0e591748b61659b49679",
    "276858a7d51c5ac4901ebb5154ff9f96",
    "a32c614453efd82f510eb6f69e14398d",
    "bdc42a577d0695204f80746f80173d2f",
    "3cd59a6d5da1dddf86c2f3888cf548af",
    "cb8a948caf865e126b54ecd2ae81e32d",
    "4b84cfc3a83d2451820a6e6b78766ba6",
};

class BookOrderPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        try {
            GetImageUtils();
        } catch (const std::exception&) {
            RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
            m_registered = true;
        }
        QString folder;
        RegisterPathMacro(folder, QStringLiteral("{Data}"), QStringLiteral(WOC_DATA_FOLDER));
        // Three photos of their own for the book's empty frames: distinct colours and shapes, so
        // a frame that shows another frame's photo changes the page.
        const QColor colours[3][2] = {{QColor(30, 90, 160), QColor(240, 200, 120)},
                                      {QColor(160, 40, 40), QColor(250, 250, 210)},
                                      {QColor(20, 120, 60), QColor(200, 220, 250)}};
        for (int i = 0; i < 3; ++i) {
            QImage picture(640 + 80 * i, 480, QImage::Format_RGB32);
            QPainter painter(&picture);
            QLinearGradient gradient(0, 0, picture.width(), picture.height());
            gradient.setColorAt(0, colours[i][0]);
            gradient.setColorAt(1, colours[i][1]);
            painter.fillRect(picture.rect(), gradient);
            painter.setPen(QPen(Qt::white, 10));
            painter.drawRect(QRect(60 + 40 * i, 60, 300, 200));
            painter.end();
            const QString file = m_dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            ASSERT_TRUE(picture.save(file, "JPEG", 90));
            m_photos << file;
        }
    }
    void TearDown() override
    {
        ClearPathMacros();
        FreeMetaDataSource();
        if (m_registered)
            FreeImageUtils();
    }

    std::unique_ptr<TPhotoBookDef> LoadBook()
    {
        auto book = std::make_unique<TPhotoBookDef>();
        const QString file = QStringLiteral(WOC_DATA_FOLDER "/Documents/DemoPhotoBook.pbf");
        int64_t version = 10000;
        EXPECT_TRUE(book->LoadFromFile(file, file, version, -1, -1, {}));
        int next = 0;
        for (int i = 0; i < book->Pages.Count(); ++i) {
            TPageDef* page = book->Pages.GetItem(i);
            for (int j = 0; j < page->PrintDefs.Count(); ++j) {
                TPrintDef* area = page->PrintDefs.GetItem(j);
                for (int k = 0; k < area->PictureDefs.Count(); ++k) {
                    TPhotoDef& photo = *area->PictureDefs.GetItem(k)->Photo;
                    if (photo.File.isEmpty()) {
                        const QString& file = m_photos.at(next++ % m_photos.size());
                        photo.SetPhotoFile(file, file, false, QString(), paOutsideDefault, false);
                    }
                }
            }
        }
        return book;
    }

    // The page's pixels as an order renders them, as a digest.
    static QByteArray PageDigest(TPageDef* page, int width = 900)
    {
        const int height = int(std::lround(width * page->GetVSize() / page->GetHSize()));
        float work = 0;
        const QImage bitmap = RenderToBitmap(page, width, height, false, 0, true, TRenderInfo(), work);
        if (bitmap.isNull() || bitmap.format() != QImage::Format_RGB32)
            return "no page";
        return MD5DigestToHex(MD5OfBuffer(QByteArray(reinterpret_cast<const char*>(bitmap.constBits()),
                                                     int(bitmap.sizeInBytes()))));
    }

    QTemporaryDir m_dir;
    QStringList m_photos;
    bool m_registered = false;
};

TEST_F(BookOrderPagesTest, PagesAreTheReferencePages)
{
    const auto book = LoadBook();
    ASSERT_EQ(book->Pages.Count(), int(std::size(kReferences)));
    for (int i = 0; i < book->Pages.Count(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(PageDigest(book->Pages.GetItem(i)).toStdString(), kReferences[i]);
    }
}

TEST_F(BookOrderPagesTest, PagesBigEnoughForPicturesOfTheirOwnMemoryAreTheReferencePages)
{
    // At these widths the page and its larger frames are pictures of several megabytes, which
    // get memory of their own.
    struct TCase {
        int Page;   // 1-based
        int Width;
        const char* Digest;
    };
    const TCase cases[] = {
        {1, 2400, "a7712a1751b485837b7a72223b886058"},
        {4, 2000, "75d05bcdaf0b55ed58c6b8a5b4bfc6e6"},
        {9, 1800, "a31c3d2e20a8243032ca120df2daeeae"},
    };
    const auto book = LoadBook();
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.Page << " at " << c.Width);
        EXPECT_EQ(PageDigest(book->Pages.GetItem(c.Page - 1), c.Width).toStdString(), c.Digest);
    }
}

TEST_F(BookOrderPagesTest, PagesRenderedOnThreadsAtOnceAreTheReferencePages)
{
    // Each thread renders its share of the pages from a book of its own, as orders rendered
    // side by side do; the composition of their frames meets in the renderer's shared state.
    constexpr int kThreads = 4;
    std::vector<std::unique_ptr<TPhotoBookDef>> books;
    for (int t = 0; t < kThreads; ++t)
        books.push_back(LoadBook());
    const int pages = books.front()->Pages.Count();
    ASSERT_EQ(pages, int(std::size(kReferences)));
    std::vector<QByteArray> digests(static_cast<std::size_t>(pages));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < pages; i += kThreads)
                digests[size_t(i)] = PageDigest(books[size_t(t)]->Pages.GetItem(i));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < pages; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(digests[size_t(i)].toStdString(), kReferences[i]);
    }
}

} // namespace
} // namespace woc
