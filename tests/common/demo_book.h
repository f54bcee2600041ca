#pragma once
// The demo lab's photo book, loaded the way the model tests start from it. Header-only: the
// shared test library links the foundation only, the tests that include this link the model.

#include "common/test_util.h"
#include "model/documents/photo_book_def.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace woc::test {

inline QString DemoBookPath() { return DemoDataPath(QStringLiteral("Documents/DemoPhotoBook.pbf")); }

// The demo book's pages: the cover, the first right page, ten spreads and the last left page,
// the 24 printed pages of its product's smallest size.
inline constexpr int kDemoBookPages = 13;
inline constexpr int kDemoBookLastPage = kDemoBookPages - 1;

// The book of the file (the demo book without one), as the current program version reads it;
// a file that does not load fails the test.
inline std::unique_ptr<TPhotoBookDef> LoadDemoBook(const QString& file = DemoBookPath())
{
    auto book = std::make_unique<TPhotoBookDef>();
    int64_t version = 10000;
    EXPECT_TRUE(book->LoadFromFile(file, file, version, -1, -1, {})) << file.toStdString();
    return book;
}

// The demo book cut to its cover, first right page, first spread and last left page: a short
// book for the cases about growing or trimming one.
inline std::unique_ptr<TPhotoBookDef> LoadShortDemoBook()
{
    auto book = LoadDemoBook();
    while (book->Pages.Count() > 4)
        book->DeletePage(3);
    return book;
}

} // namespace woc::test
