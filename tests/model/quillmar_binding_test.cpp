// The binding to the automatic-layout library: what it answers without the library, with a
// library that lacks exports, and with our engine on the demo layout databases.

#include "model/layout/quillmar.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace woc {
namespace {

namespace L = quillmar_layout;

// Runs the binding's free functions against a real library, a missing one and one without the
// needed exports, then checks the layouts calculated for the demo products. The library path is
// state shared by all calls, so the fixture sets it before each test and puts it back afterwards.
// A request carries both input and output: database, area size, side and pictures go in, and
// starting the calculation writes a layout record and a score into it. Selecting another found
// layout overwrites that record and score, so they must be read before the next selection.
const QString kDemoBook = QStringLiteral(WOC_DATA_FOLDER "/Products/PhotoBook21x21");

// Expects `call` to raise TOstrevoError with `message`.
void ExpectOstrevoError(const std::function<void()>& call, const char* message)
{
    // A call that returns normally reaches ADD_FAILURE. An exception of another type is not caught
    // here and fails the test through gtest.
    try {
        call();
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const TOstrevoError& e) {
        EXPECT_STREQ(e.what(), message);
        // A library that is not loaded and a missing export share this code; only the message
        // tells them apart.
        EXPECT_EQ(e.Code(), 700);
    }
}

// Tests may point the binding at other libraries, and TearDown runs even after a failed ASSERT, so
// a changed path does not leak into the next test. A fatal failure in SetUp keeps the test body
// from running.
class QuillmarBindingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_LIBRARY))); }
    void TearDown() override { QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_LIBRARY)); }
};

TEST_F(QuillmarBindingTest, WithoutTheLibraryCallsAnswerOrRaiseNotLoaded)
{
    QTemporaryDir dir;
    // The path is accepted although no such file exists yet; only its form matters here, and the
    // failure shows when loading.
    ASSERT_TRUE(QuillmarSetLibraryFile(dir.path() + QStringLiteral("/libquillmar.so")));
    EXPECT_FALSE(QuillmarLoad());
    EXPECT_EQ(QuillmarVersion(), -1);
    TQuillmarRequest request;
    EXPECT_FALSE(QuillmarStartLayoutCalculation(request));
    EXPECT_FALSE(QuillmarStopCalculation(1));
    QuillmarStopAllCalculations();
    EXPECT_EQ(QuillmarHasLayoutWithPictureCount(kDemoBook, 2, false), 0);
    EXPECT_EQ(QuillmarMaxPictureCount(kDemoBook, false), 0);
    EXPECT_FALSE(QuillmarHasLayouts(kDemoBook));
    // From here on the calls raise, while those above answer with a neutral value such as -1, 0 or
    // false.
    ExpectOstrevoError([] { QuillmarEqual(1, 1); }, "Quillmar could not be loaded!");
    ExpectOstrevoError([&] { QuillmarSelectLayout(request, 0); }, "Quillmar could not be loaded!");
    ExpectOstrevoError([&] { QuillmarFoundLayoutCount(request); }, "Quillmar could not be loaded!");
    ExpectOstrevoError([] { QuillmarLayoutFilesExist(kDemoBook); }, "Quillmar could not be loaded!");

    // Loading is tried again on every call: once the library is there, calls succeed.
    ASSERT_TRUE(QFile::copy(QStringLiteral(WOC_QUILLMAR_LIBRARY), dir.path() + QStringLiteral("/libquillmar.so")));
    // The path was not set again, so an earlier failure to load must not be remembered.
    EXPECT_GE(QuillmarVersion(), kQuillmarMinVersion);
}

TEST_F(QuillmarBindingTest, OnlyAnAbsoluteLibraryPathIsTaken)
{
    EXPECT_FALSE(QuillmarSetLibraryFile(QStringLiteral("libquillmar.so")));
    EXPECT_FALSE(QuillmarSetLibraryFile(QStringLiteral("programs/libquillmar.so")));
    // A refused path leaves the one set before in force.
    EXPECT_EQ(QuillmarLibraryFile(), QStringLiteral(WOC_QUILLMAR_LIBRARY));
    // By default the library beside the program.
    ASSERT_TRUE(QuillmarSetLibraryFile({}));
    EXPECT_TRUE(QuillmarLibraryFile().endsWith(QStringLiteral("/libquillmar.so")));
    EXPECT_TRUE(QDir::isAbsolutePath(QuillmarLibraryFile()));
}

TEST_F(QuillmarBindingTest, MissingExportsRaiseTheirMessages)
{
    ASSERT_TRUE(QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_PARTIAL_LIBRARY)));
    // Loading succeeds despite the missing exports; each is reported only when a call needs it.
    ASSERT_TRUE(QuillmarLoad());
    EXPECT_DOUBLE_EQ(QuillmarVersion(), 1.2);  // version 1.20: older than the editor accepts
    EXPECT_LT(QuillmarVersion(), kQuillmarMinVersion);
    TQuillmarRequest request;
    // Some of the lambdas hold the request by reference, so it has to outlive the table. Two pairs
    // expect the same message: max with has layouts, and select with count.
    const struct {
        const char* name;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"start", [&] { QuillmarStartLayoutCalculation(request); },
         "Quillmar function for layout calculation not found!"},
        {"has", [] { QuillmarHasLayoutWithPictureCount(kDemoBook, 1, false); },
         "Quillmar function for picture count lookup not found!"},
        {"max", [] { QuillmarMaxPictureCount(kDemoBook, true); }, "Quillmar function for max picture count not found!"},
        {"has layouts", [] { QuillmarHasLayouts(kDemoBook); }, "Quillmar function for max picture count not found!"},
        {"equal", [] { QuillmarEqual(1, 2); }, "Quillmar function for equality not found!"},
        {"select", [&] { QuillmarSelectLayout(request, 0); }, "Quillmar function for filling the indexlist not found!"},
        {"count", [&] { QuillmarFoundLayoutCount(request); }, "Quillmar function for filling the indexlist not found!"},
        {"files", [] { QuillmarLayoutFilesExist(kDemoBook); },
         "Quillmar function to check Quillmar-Support for product not found!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectOstrevoError(c.call, c.message);
    }
    // The stop calls ignore a missing export.
    EXPECT_FALSE(QuillmarStopCalculation(1));
    // Returns nothing to compare; the test only fails here if the call raises.
    QuillmarStopAllCalculations();
}

TEST_F(QuillmarBindingTest, DemoDatabaseAnswersPictureCountQueries)
{
    EXPECT_GE(QuillmarVersion(), kQuillmarMinVersion);
    for (const char* product : {"PhotoBook21x21", "PhotoBookA4Landscape", "PhotoBookA4Portrait"}) {
        SCOPED_TRACE(product);
        const QString folder = QStringLiteral(WOC_DATA_FOLDER "/Products/") + QLatin1String(product);
        EXPECT_NE(QuillmarLayoutFilesExist(folder), 0);
        EXPECT_TRUE(QuillmarHasLayouts(folder));
        for (bool doublePage : {false, true}) {
            EXPECT_EQ(QuillmarMaxPictureCount(folder, doublePage), 8);
            for (int n = 1; n <= 8; ++n)
                EXPECT_GT(QuillmarHasLayoutWithPictureCount(folder, n, doublePage), 0) << n;
            // One above the maximum of 8 and zero photos both answer 0 instead of raising.
            EXPECT_EQ(QuillmarHasLayoutWithPictureCount(folder, 9, doublePage), 0);
            EXPECT_EQ(QuillmarHasLayoutWithPictureCount(folder, 0, doublePage), 0);
        }
    }
    // The editor names the folder with backslashes and a trailing separator.
    QString windowsStyle = kDemoBook + QStringLiteral("/");
    // The leading slash is turned round as well, so the binding has to convert the whole path
    // before the folder can be found.
    windowsStyle.replace(QLatin1Char('/'), QLatin1Char('\\'));
    EXPECT_NE(QuillmarLayoutFilesExist(windowsStyle), 0);
    EXPECT_EQ(QuillmarMaxPictureCount(windowsStyle, false), 8);

    // A folder without a database is an ordinary answer of 0 or false, unlike a library that
    // cannot be loaded.
    QTemporaryDir empty;
    EXPECT_EQ(QuillmarLayoutFilesExist(empty.path()), 0);
    EXPECT_FALSE(QuillmarHasLayouts(empty.path()));
    EXPECT_EQ(QuillmarHasLayoutWithPictureCount(empty.path(), 1, false), 0);
}

TEST_F(QuillmarBindingTest, EqualRecognisesTheNoLayoutScore)
{
    EXPECT_TRUE(QuillmarEqual(1000000.0f, 1000000.0f));
    EXPECT_TRUE(QuillmarEqual(0.0f, 0.0f));
    // The tolerance must stay below 0.1 percent at this size, or a poor layout would pass for none
    // at all.
    EXPECT_FALSE(QuillmarEqual(999000.0f, 1000000.0f));
    EXPECT_FALSE(QuillmarEqual(1.0f, 2.0f));
    EXPECT_FALSE(QuillmarEqual(std::nanf(""), std::nanf("")));
}

// Upright box in page units with the origin at the top left, so Top is smaller than Bottom.
struct TBox {
    double Left, Top, Right, Bottom;
};

// Turns a frame rotated by an angle in radians into the upright box around it. Taking absolute
// values makes the direction of rotation irrelevant. An 80 x 40 frame at 0.5 gives 80 * 0.878 + 40
// * 0.479, about 89.4 wide, and about 73.5 high.
TBox BoundingBox(const TQuillmarLayoutEntry& e)
{
    const double c = std::fabs(std::cos(e.Angle)), s = std::fabs(std::sin(e.Angle));
    const double w = e.HSize * c + e.VSize * s, h = e.HSize * s + e.VSize * c;
    return {e.HCenter - w / 2, e.VCenter - h / 2, e.HCenter + w / 2, e.VCenter + h / 2};
}

// Checks the selected layout of a request: frames inside the page, not overlapping, every photo
// of the request in exactly one frame.
void CheckLayout(const TQuillmarRequest& request, float width, float height, int32_t side)
{
    const TQuillmarLayoutRecord record = request.LayoutRecord();
    // A failed ASSERT leaves only this helper; the calling test carries on with its next step.
    ASSERT_GT(record.EntryCount(), 0);
    EXPECT_EQ(record.Width(), width);
    EXPECT_EQ(record.Height(), height);
    EXPECT_EQ(record.PageSide(), side);
    // A multiset keeps repeated ids, so a photo placed twice differs from one placed once.
    std::multiset<int32_t> placed;
    std::vector<TBox> boxes;
    // Leaves room for float rounding, so frames that touch each other or the page edge still pass.
    constexpr double tol = 1e-3;
    for (int i = 0; i < record.EntryCount(); ++i) {
        const TQuillmarLayoutEntry e = record.Entry(i);
        ASSERT_TRUE(e.Kind == 0 || e.Kind == 1);
        ASSERT_GT(e.HSize, 0);
        ASSERT_GT(e.VSize, 0);
        const TBox b = BoundingBox(e);
        EXPECT_GE(b.Left, -tol);
        EXPECT_GE(b.Top, -tol);
        EXPECT_LE(b.Right, width + tol);
        EXPECT_LE(b.Bottom, height + tol);
        // Each entry is compared with the earlier ones only, which covers every pair once. Rotated
        // frames are judged by their boxes, which is stricter than their real outlines.
        for (const TBox& o : boxes) {
            const double ox = std::min(b.Right, o.Right) - std::max(b.Left, o.Left);
            const double oy = std::min(b.Bottom, o.Bottom) - std::max(b.Top, o.Top);
            // A negative value is a gap on that axis. Two boxes overlap only if both values are
            // positive, so frames side by side with the same top do not count.
            EXPECT_FALSE(ox > tol && oy > tol) << "entry " << i << " overlaps";
        }
        boxes.push_back(b);
        // Other entries take part in the page and overlap checks but hold no photo of the request.
        if (e.Kind == 0)
            placed.insert(e.PhotoRef);
    }
    std::multiset<int32_t> wanted;
    for (int i = 0; i < request.PictureCount(); ++i)
        wanted.insert(request.Picture(i).Id);
    EXPECT_EQ(placed, wanted);
}

TEST_F(QuillmarBindingTest, EveryFoundLayoutHoldsEachPhotoOnceInsideThePage)
{
    const float aspects[] = {1.5f, 0.6667f, 1.3333f, 1.0f, 0.75f, 1.7778f, 0.5625f, 1.5f};
    const struct {
        const char* product;
        float pageW, pageH;
    } products[] = {{"PhotoBook21x21", 210, 210}, {"PhotoBookA4Landscape", 297, 210}, {"PhotoBookA4Portrait", 210, 297}};
    for (const auto& p : products) {
        for (int32_t side : {L::kSideLeft, L::kSideRight, L::kSideDouble}) {
            for (int n = 1; n <= 8; ++n) {
                SCOPED_TRACE(testing::Message() << p.product << " side " << side << " photos " << n);
                // A double page is twice as wide at the same height: 420 x 210 for the square
                // book.
                const float width = side == L::kSideDouble ? 2 * p.pageW : p.pageW;
                TQuillmarRequest request;
                ASSERT_TRUE(request.SetDatabaseName(QStringLiteral(WOC_DATA_FOLDER "/Products/")
                                                    + QLatin1String(p.product)));
                request.SetAreaSize(width, p.pageH);
                request.SetPageFlags(side);
                request.SetPictureCount(n);
                for (int i = 0; i < n; ++i) {
                    TQuillmarPicture picture;
                    // Ids differ from the picture's index, so a layout that stored indexes instead
                    // of ids would be noticed.
                    picture.Id = 1000 + i * 7;
                    // Shifting by n varies the mix of shapes with the count: one photo uses
                    // 0.6667, two use 1.3333 and 1.0.
                    picture.Aspect = aspects[(i + n) % 8];
                    request.SetPicture(i, picture);
                }
                ASSERT_TRUE(QuillmarStartLayoutCalculation(request));
                EXPECT_GT(request.CalculationId(), 0);
                EXPECT_LT(request.ResultValue(), 1000000);
                // Checked before any selection, because the start itself has to leave a usable
                // layout in the record.
                CheckLayout(request, width, p.pageH, side);
                const int32_t found = QuillmarFoundLayoutCount(request);
                ASSERT_GE(found, 1);
                std::set<int32_t> ids;
                // Lower than a first score of 0, so the first comparison cannot fail on a perfect
                // fit.
                int32_t previousScore = -1;
                for (int32_t i = 0; i < found; ++i) {
                    QuillmarSelectLayout(request, i);
                    CheckLayout(request, width, p.pageH, side);
                    // The insertion reports false for an index already seen, so no layout may be
                    // found twice.
                    EXPECT_TRUE(ids.insert(request.LayoutRecord().LayoutIndex()).second);
                    EXPECT_GE(request.ResultValue(), previousScore);  // best first
                    previousScore = request.ResultValue();
                }
            }
        }
    }
}

TEST_F(QuillmarBindingTest, NoLayoutIsReportedAsSuch)
{
    TQuillmarRequest request;
    ASSERT_TRUE(request.SetDatabaseName(kDemoBook));
    request.SetAreaSize(210, 210);
    request.SetPageFlags(L::kSideLeft);
    request.SetPictureCount(9);  // the demo database stops at 8
    for (int i = 0; i < 9; ++i)
        request.SetPicture(i, {i + 1, 1.5f});
    // Finding nothing still counts as a successful start; HasLayout and the score of 1000000 tell
    // the difference.
    ASSERT_TRUE(QuillmarStartLayoutCalculation(request));
    EXPECT_FALSE(request.HasLayout());
    EXPECT_EQ(request.ResultValue(), 1000000);
    EXPECT_EQ(QuillmarFoundLayoutCount(request), 0);
    // The record still describes the page, so an empty area can be built from it.
    EXPECT_EQ(request.LayoutRecord().Width(), 210.0f);
    EXPECT_EQ(request.LayoutRecord().PageSide(), 1);

    // Selecting past the found layouts empties the record.
    request.SetPictureCount(2);
    ASSERT_TRUE(QuillmarStartLayoutCalculation(request));
    ASSERT_TRUE(request.HasLayout());
    // The count used as an index is one past the last layout.
    QuillmarSelectLayout(request, QuillmarFoundLayoutCount(request));
    EXPECT_FALSE(request.HasLayout());
    EXPECT_EQ(request.ResultValue(), 1000000);
    // A selection out of range must not discard the results; the first layout can still be fetched
    // without a new calculation.
    QuillmarSelectLayout(request, 0);
    EXPECT_TRUE(request.HasLayout());

    // An unknown database finds nothing.
    ASSERT_TRUE(request.SetDatabaseName(QStringLiteral("/no/such/folder")));
    ASSERT_TRUE(QuillmarStartLayoutCalculation(request));
    EXPECT_FALSE(request.HasLayout());
    EXPECT_EQ(QuillmarFoundLayoutCount(request), 0);
    // Stopping a finished calculation is harmless; the binding reports that it asked.
    EXPECT_TRUE(QuillmarStopCalculation(request.CalculationId()));
}

} // namespace
} // namespace woc
