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

// The book of the file (the demo book without one), as the current program version reads it;
// a file that does not load fails the test.
inline std::unique_ptr<TPhotoBookDef> LoadDemoBook(const QString& file = DemoBookPath())
{
    auto book = std::make_unique<TPhotoBookDef>();
    int64_t version = 10000;
    EXPECT_TRUE(book->LoadFromFile(file, file, version, -1, -1, {})) << file.toStdString();
    return book;
}

} // namespace woc::test
