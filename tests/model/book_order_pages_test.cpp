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
#include "model/documents/product_documents.h"
#include "model/elements/photo_def.h"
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
    "5ef8d9ff0917fab2a7af4fd36ff1d060",
    "c1816a1d1b8d66eac35620cdbf57ce9b",
    "0178f5890dbf4699a65152e370570980",
    "783177c93d3e1146d9bc8f6c35d6d94d",
    "990cbd6d61c0cbf2037e17ad19e368c4",
    "a69fb419395eb986011acc447b4cd922",
    "39b5624a5fdb0e9f84ed47f4bd171ac9",
    "afce3ed5fda29833153bd22f4e2a2890",
    "7caa22c1665f3b583a4e7b409da292eb",
    "d65d8248d8c29220fae78264b0fb3805",
    "3f424489ace67d545d0de537842195c8",
    "5be2f0143cb1eca1293af46d6e293144",
    "66ca5b79ca1482c6d0e5a18fb869f1a5",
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

// The demo book's cover frame is linked with the first page's: the shipped file shows the same
// picture in both (an empty grey cover frame beside a filled partner looked unfinished).
TEST_F(BookOrderPagesTest, TheDemoBooksLinkedFramesShowTheSamePicture)
{
    const std::unique_ptr<TPhotoBookDef> book = LoadBook();
    ASSERT_TRUE(book->LinkedPicture1 && book->LinkedPicture2);
    const TPictureDef* cover = book->LinkedPicture1->GetPicture();
    const TPictureDef* partner = book->LinkedPicture2->GetPicture();
    ASSERT_TRUE(cover && partner);
    EXPECT_EQ(book->LinkedPage1, 0);
    EXPECT_EQ(cover->Photo->File, partner->Photo->File);
}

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
        {1, 2400, "627edfde879e721ed7ee2bb1812772e8"},
        {4, 2000, "3824e4f0c5ae683ecd37c9b1a6271d9e"},
        {9, 1800, "a654794851b725f3f58c13a158bc7fc7"},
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
