// The automatic-layout engine itself (linked in): its database reader, how it fits photos to
// frames and ranks layouts, stopping a running calculation, a database folder looked at again
// while it has none and a database replaced on the disk, and the demo databases.

#include "layout_database.h"
#include "layout_engine.h"
#include "common/child_process.h"
#include "model/layout/quillmar_record_layout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace woc::quillmar {
namespace {

namespace L = woc::quillmar_layout;

constexpr char kHeader[] = "QUILLMAR-LAYOUTS 1\n";

TEST(LayoutDatabaseTest, ReadsLayoutsAndSkipsBrokenOnes)
{
    const std::string text = std::string(kHeader) +
        "# two columns\n"
        "layout 0x10 single\n"
        "  frame 0.25 0.5 0.4 0.8\n"
        "  frame 0.75 0.5 0.4 0.8 -5\n"
        "  text 0.5 0.95 0.9 0.05\n"
        "end\r\n"
        "layout 17 double\n  frame 0.5 0.5 1 1\nend\n";
    const TLayoutDatabase db = ParseLayoutDatabase(text);
    ASSERT_TRUE(db.HeaderValid);
    EXPECT_TRUE(db.Errors.empty()) << db.Errors.front();
    ASSERT_EQ(db.Layouts.size(), 2u);
    EXPECT_EQ(db.Layouts[0].Id, 16);
    EXPECT_EQ(db.Layouts[0].PictureCount, 2);
    EXPECT_EQ(db.Layouts[0].Elements.size(), 3u);
    EXPECT_EQ(db.Layouts[0].Elements[1].AngleDeg, -5.0f);
    EXPECT_EQ(db.Layouts[0].Elements[2].Kind, 1);
    EXPECT_EQ(db.Layouts[1].Side, TLayoutSide::Double);
    EXPECT_EQ(db.MaxPictureCount(false), 2);
    EXPECT_EQ(db.MaxPictureCount(true), 1);
    EXPECT_EQ(db.CountLayoutsWith(1, true), 1);
    EXPECT_EQ(db.CountLayoutsWith(1, false), 0);

    // Written and read again: the same layouts.
    const TLayoutDatabase again = ParseLayoutDatabase(WriteLayoutDatabase(db.Layouts, "copy"));
    ASSERT_EQ(again.Layouts.size(), 2u);
    EXPECT_EQ(again.Layouts[0].Elements[1].AngleDeg, -5.0f);
    EXPECT_FLOAT_EQ(again.Layouts[0].Elements[0].W, 0.4f);
}

TEST(LayoutDatabaseTest, RefusesLayoutsThatBreakItsRules)
{
    const struct {
        const char* name;
        const char* body;
    } cases[] = {
        {"overlapping frames", "layout 1 single\n frame 0.3 0.5 0.5 0.5\n frame 0.6 0.5 0.5 0.5\nend\n"},
        {"frame off the page", "layout 1 single\n frame 0.9 0.5 0.3 0.5\nend\n"},
        {"text over a frame", "layout 1 single\n frame 0.5 0.5 0.5 0.5\n text 0.5 0.5 0.1 0.1\nend\n"},
        {"no frame", "layout 1 single\n text 0.5 0.5 0.1 0.1\nend\n"},
        {"unknown side", "layout 1 upside\n frame 0.5 0.5 0.5 0.5\nend\n"},
        {"bad number", "layout 1 single\n frame 0.5 0.5 0.5 nan\nend\n"},
        {"zero size", "layout 1 single\n frame 0.5 0.5 0 0.5\nend\n"},
        {"id too large", "layout 4294967296 single\n frame 0.5 0.5 0.5 0.5\nend\n"},
        {"unterminated", "layout 1 single\n frame 0.5 0.5 0.5 0.5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TLayoutDatabase db = ParseLayoutDatabase(std::string(kHeader) + c.body
                                                       + "layout 2 single\n frame 0.5 0.5 0.5 0.5\nend\n");
        EXPECT_FALSE(db.Errors.empty());
        // The good layout after the broken one stays, unless the broken one swallowed it.
        for (const TDatabaseLayout& layout : db.Layouts)
            EXPECT_EQ(layout.PictureCount, 1);
    }
    // A second layout with a used id is dropped.
    const TLayoutDatabase dup = ParseLayoutDatabase(std::string(kHeader)
                                                    + "layout 5 single\n frame 0.5 0.5 0.5 0.5\nend\n"
                                                      "layout 5 double\n frame 0.5 0.5 0.5 0.5\nend\n");
    EXPECT_EQ(dup.Layouts.size(), 1u);
    EXPECT_EQ(dup.Layouts[0].Side, TLayoutSide::Single);
    // Without the header nothing is read.
    EXPECT_FALSE(ParseLayoutDatabase("layout 1 single\n frame 0.5 0.5 0.5 0.5\nend\n").HeaderValid);
    EXPECT_FALSE(ParseLayoutDatabase("QUILLMAR-LAYOUTS 2\n").HeaderValid);
    EXPECT_FALSE(ParseLayoutDatabase("").HeaderValid);
}

// A request for photos of the given aspect ratios on a page of w x h mm.
std::vector<uint8_t> MakeRequest(const std::string& database, float w, float h, int32_t side,
                                 const std::vector<float>& aspects)
{
    std::vector<uint8_t> request(L::kRequestSize, 0);
    std::memcpy(request.data(), database.data(), database.size());
    L::PutF32(request.data() + L::kAreaWidthOffset, w);
    L::PutF32(request.data() + L::kAreaHeightOffset, h);
    L::PutI32(request.data() + L::kPageFlagsOffset, side);
    L::PutI32(request.data() + L::kPictureCountOffset, int32_t(aspects.size()));
    for (std::size_t i = 0; i < aspects.size(); ++i) {
        uint8_t* e = request.data() + L::kPictureEntriesOffset + i * L::kPictureEntrySize;
        L::PutI32(e + L::kPicId, int32_t(100 + i));
        L::PutF32(e + L::kPicAspect, aspects[i]);
    }
    return request;
}

struct TEntry {
    int32_t Photo;
    float HCenter, VCenter, Width, Height;
};

std::vector<TEntry> Entries(const std::vector<uint8_t>& request)
{
    const uint8_t* rec = request.data() + L::kLayoutRecordOffset;
    std::vector<TEntry> entries;
    for (int i = 0; i < L::GetI32(rec + L::kRecEntryCount); ++i) {
        const uint8_t* e = rec + L::kRecEntries + i * L::kRecEntrySize;
        entries.push_back({L::GetI32(e + L::kEntPhotoRef), L::GetF32(e + L::kEntHCenter),
                           L::GetF32(e + L::kEntVCenter), L::GetF32(e + L::kEntHSize), L::GetF32(e + L::kEntVSize)});
    }
    return entries;
}

class LayoutEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // On a 200 x 100 mm page: a 2:1 slot on the left and a 1:2 slot on the right; two squares; three
        // single-photo layouts for the stop tests.
        const std::string text = std::string(kHeader)
            + "layout 1 single\n frame 0.3 0.5 0.5 0.5\n frame 0.8 0.5 0.2 0.8\nend\n"
              "layout 2 single\n frame 0.25 0.5 0.2 0.4\n frame 0.75 0.5 0.2 0.4\nend\n"
              "layout 3 right\n frame 0.5 0.5 0.8 0.8\nend\n"
              "layout 4 single\n frame 0.5 0.5 0.6 0.6\nend\n"
              "layout 5 single\n frame 0.5 0.5 0.4 0.9\nend\n";
        RegisterLayoutDatabase("<test>", std::make_shared<const TLayoutDatabase>(ParseLayoutDatabase(text)));
    }
    void TearDown() override
    {
        RegisterLayoutDatabase("<test>", nullptr);
        SetEvaluationHook(nullptr);
    }
};

TEST_F(LayoutEngineTest, PhotosGoToTheFramesOfTheirShapeAndFramesTakeTheirShape)
{
    // Upright photo first, landscape second: the shapes win over the reading order.
    std::vector<uint8_t> request = MakeRequest("<test>", 200, 100, L::kSideLeft, {0.5f, 2.0f});
    ASSERT_TRUE(StartLayoutCalculation(request.data()));
    ASSERT_EQ(GetFoundLayoutCount(request.data()), 2);
    // Layout 1 fits both photos exactly and ranks first.
    EXPECT_EQ(L::GetI32(request.data() + L::kLayoutRecordOffset + L::kRecLayoutIndex), 1);
    const std::vector<TEntry> entries = Entries(request);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Photo, 101);  // the landscape slot holds the landscape photo
    EXPECT_EQ(entries[1].Photo, 100);
    for (const TEntry& e : entries) {
        const float aspect = e.Photo == 100 ? 0.5f : 2.0f;
        EXPECT_NEAR(e.Width / e.Height, aspect, 1e-4);
    }
    EXPECT_FLOAT_EQ(entries[0].HCenter, 60.0f);  // slot centre, mm
    EXPECT_FLOAT_EQ(entries[0].VCenter, 50.0f);
    EXPECT_FLOAT_EQ(entries[0].Width, 100.0f);   // the slot's whole width: 0.5 x 200 mm
    const int32_t bestScore = L::GetI32(request.data() + L::kResultValueOffset);

    // The square grid leaves slot area empty for these photos and ranks behind.
    SetCurrentlySelectedLayout(request.data(), 1);
    EXPECT_EQ(L::GetI32(request.data() + L::kLayoutRecordOffset + L::kRecLayoutIndex), 2);
    EXPECT_GT(L::GetI32(request.data() + L::kResultValueOffset), bestScore);
}

TEST_F(LayoutEngineTest, EqualShapesKeepTheReadingOrderOrFollowGivenPositions)
{
    std::vector<uint8_t> request = MakeRequest("<test>", 200, 100, L::kSideLeft, {1.0f, 1.0f});
    ASSERT_TRUE(StartLayoutCalculation(request.data()));
    SetCurrentlySelectedLayout(request.data(), 0);
    ASSERT_EQ(L::GetI32(request.data() + L::kLayoutRecordOffset + L::kRecLayoutIndex), 2);
    EXPECT_EQ(Entries(request)[0].Photo, 100);
    EXPECT_EQ(Entries(request)[1].Photo, 101);

    // The first photo already stands on the right: it stays there.
    uint8_t* first = request.data() + L::kPictureEntriesOffset;
    first[L::kPicHasPosition] = 1;
    L::PutF32(first + L::kPicHCenter, 150);
    L::PutF32(first + L::kPicVCenter, 50);
    ASSERT_TRUE(StartLayoutCalculation(request.data()));
    EXPECT_EQ(Entries(request)[0].Photo, 101);
    EXPECT_EQ(Entries(request)[1].Photo, 100);
}

TEST_F(LayoutEngineTest, SidesAndUnreadableRequests)
{
    // Layout 3 serves right pages only.
    std::vector<uint8_t> left = MakeRequest("<test>", 100, 100, L::kSideLeft, {1.0f});
    std::vector<uint8_t> right = MakeRequest("<test>", 100, 100, L::kSideRight, {1.0f});
    std::vector<uint8_t> spread = MakeRequest("<test>", 200, 100, L::kSideDouble, {1.0f});
    StartLayoutCalculation(left.data());
    StartLayoutCalculation(right.data());
    StartLayoutCalculation(spread.data());
    EXPECT_EQ(GetFoundLayoutCount(left.data()), 2);
    EXPECT_EQ(GetFoundLayoutCount(right.data()), 3);
    EXPECT_EQ(GetFoundLayoutCount(spread.data()), 0);

    const struct {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
    } cases[] = {
        {"81 photos", [](auto& r) { L::PutI32(r.data() + L::kPictureCountOffset, 81); }},
        {"negative count", [](auto& r) { L::PutI32(r.data() + L::kPictureCountOffset, -1); }},
        {"no width", [](auto& r) { L::PutF32(r.data() + L::kAreaWidthOffset, 0); }},
        {"infinite height", [](auto& r) { L::PutF32(r.data() + L::kAreaHeightOffset, INFINITY); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> request = MakeRequest("<test>", 100, 100, L::kSideLeft, {1.0f});
        c.spoil(request);
        EXPECT_FALSE(StartLayoutCalculation(request.data()));
        EXPECT_EQ(L::GetI32(request.data() + L::kLayoutRecordOffset + L::kRecEntryCount), 0);
        EXPECT_EQ(L::GetI32(request.data() + L::kResultValueOffset), L::kNoLayoutScore);
    }
    // A bad aspect ratio counts as 4:3; a name without terminator finds no database.
    std::vector<uint8_t> odd = MakeRequest("<test>", 100, 100, L::kSideLeft, {NAN});
    EXPECT_TRUE(StartLayoutCalculation(odd.data()));
    EXPECT_NEAR(Entries(odd)[0].Width / Entries(odd)[0].Height, 4.0 / 3.0, 1e-4);
    std::memset(odd.data(), 'a', L::kDatabaseNameBytes);
    EXPECT_TRUE(StartLayoutCalculation(odd.data()));
    EXPECT_EQ(GetFoundLayoutCount(odd.data()), 0);
}

TEST_F(LayoutEngineTest, StopEndsARunningCalculation)
{
    // Stopped from within (the hook runs in the calculating thread).
    SetEvaluationHook([](int32_t id, std::size_t) { EXPECT_TRUE(StopCalculation(id)); });
    std::vector<uint8_t> request = MakeRequest("<test>", 100, 100, L::kSideRight, {1.0f});
    StartLayoutCalculation(request.data());
    EXPECT_EQ(LastEvaluatedLayoutCount(), 0u);
    EXPECT_FALSE(StopCalculation(L::GetI32(request.data() + L::kCalculationIdOffset)));  // ended

    // Stopped from another thread while the calculation waits before its second layout.
    std::mutex lock;
    std::condition_variable changed;
    int32_t runningId = 0;
    bool released = false;
    SetEvaluationHook([&](int32_t id, std::size_t) {
        std::unique_lock guard(lock);
        if (runningId)
            return;
        runningId = id;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
    });
    std::size_t evaluated = 99;
    std::thread worker([&] {
        StartLayoutCalculation(request.data());
        evaluated = LastEvaluatedLayoutCount();
    });
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return runningId != 0; });
    }
    EXPECT_TRUE(StopCalculation(runningId));
    {
        std::lock_guard guard(lock);
        released = true;
    }
    changed.notify_all();
    worker.join();
    EXPECT_EQ(evaluated, 0u);  // stopped before the first layout was evaluated

    // Stop all reaches every running calculation; finished ones are not affected.
    SetEvaluationHook([](int32_t, std::size_t index) {
        if (index == 3)
            StopAllCalculations();
    });
    StartLayoutCalculation(request.data());
    EXPECT_EQ(LastEvaluatedLayoutCount(), 1u);  // layout 3 (index 2) evaluated, then stopped
    SetEvaluationHook(nullptr);
    StartLayoutCalculation(request.data());
    EXPECT_EQ(LastEvaluatedLayoutCount(), 3u);
}

TEST_F(LayoutEngineTest, CalculationsRunSideBySide)
{
    // Page thumbnails and the editor calculate at the same time; each keeps its own results.
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int k = 0; k < 25; ++k) {
                const float aspect = (t + k) % 2 ? 0.5f : 2.0f;
                std::vector<uint8_t> request = MakeRequest("<test>", 200, 100, L::kSideLeft, {aspect, 1 / aspect});
                StartLayoutCalculation(request.data());
                if (GetFoundLayoutCount(request.data()) != 2)
                    ++wrong;
                // The landscape photo always lands in the landscape slot (the first one).
                if (Entries(request)[0].Photo != (aspect > 1 ? 100 : 101))
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(LayoutEngineTest, AResultStaysSelectableWhileOtherRecordsCalculate)
{
    // The editor browses its alternatives while page thumbnails calculate again and again.
    std::vector<uint8_t> editor = MakeRequest("<test>", 200, 100, L::kSideLeft, {2.0f, 0.5f});
    StartLayoutCalculation(editor.data());
    ASSERT_EQ(GetFoundLayoutCount(editor.data()), 2);
    std::vector<uint8_t> thumbnails = MakeRequest("<test>", 200, 100, L::kSideLeft, {0.5f, 2.0f});
    for (int k = 0; k < 3 * 64; ++k)
        StartLayoutCalculation(thumbnails.data());
    EXPECT_EQ(GetFoundLayoutCount(editor.data()), 2);
    SetCurrentlySelectedLayout(editor.data(), 1);
    EXPECT_NE(L::GetI32(editor.data() + L::kLayoutRecordOffset + L::kRecEntryCount), 0);
}

TEST(LayoutDatabaseFileTest, AFolderIsLookedAtAgainUntilItHoldsADatabaseAndAReplacedOneArrives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    auto write = [&](const std::string& text) {
        QFile out(dir.filePath(QString::fromLatin1(kDatabaseFileName)) + QStringLiteral(".new"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.data(), qint64(text.size()));
        out.close();
        ASSERT_TRUE(std::rename(QFile::encodeName(out.fileName()).constData(),
                                QFile::encodeName(dir.filePath(QString::fromLatin1(kDatabaseFileName))).constData())
                    == 0);
    };
    // No database yet: the next call looks again, at once.
    EXPECT_EQ(OpenLayoutDatabase(folder.c_str()), nullptr);
    write(std::string(kHeader) + "layout 1 single\n frame 0.5 0.5 0.5 0.5\nend\n");
    const auto first = OpenLayoutDatabase(folder.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Layouts.size(), 1u);

    // A database replaced under the same path serves from a later look at the disk on; the
    // looks are a second apart at most, so this waits for it with a generous bound.
    write(std::string(kHeader) + "layout 1 single\n frame 0.5 0.5 0.5 0.5\nend\n"
          + "layout 2 single\n frame 0.4 0.5 0.3 0.5\nend\n");
    std::shared_ptr<const TLayoutDatabase> now = OpenLayoutDatabase(folder.c_str());
    for (int i = 0; i < 600 && now && now->Layouts.size() == 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        now = OpenLayoutDatabase(folder.c_str());
    }
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->Layouts.size(), 2u);
}

TEST(LayoutEngineFuzzEntryTest, ArbitraryBytesAreSafe)
{
    std::vector<uint8_t> bytes(L::kRequestSize);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 37 + 11);
    EXPECT_EQ(FuzzLayoutRequest(bytes.data(), bytes.size()), 0);
    L::PutI32(bytes.data() + L::kPictureCountOffset, 3);
    L::PutF32(bytes.data() + L::kAreaWidthOffset, 300);
    L::PutF32(bytes.data() + L::kAreaHeightOffset, 200);
    EXPECT_EQ(FuzzLayoutRequest(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(FuzzLayoutRequest(bytes.data(), 10), 0);
    const std::string db = std::string(kHeader) + "layout 1 single\n frame 0.5 0.5 0.5 0.5 720\n";
    EXPECT_EQ(FuzzLayoutDatabase(reinterpret_cast<const uint8_t*>(db.data()), db.size()), 0);
}

TEST(DemoLayoutDatabaseTest, CommittedFilesAreTheGeneratorsOutput)
{
    QTemporaryDir dir;
    // Its error output goes to the test's. The generator needs about 25 s of processor time in
    // the sanitizer build, several times that in wall time on a busy machine: the wait is only a
    // bound below the test's own time limit.
    woc::test::TChildProcess tool(WOC_MAKE_LAYOUT_DB, {QFile::encodeName(dir.path()).toStdString()});
    ASSERT_EQ(tool.Wait(std::chrono::seconds(280)), 0);
    for (const char* product : {"PhotoBook21x21", "PhotoBookA4Landscape", "PhotoBookA4Portrait"}) {
        SCOPED_TRACE(product);
        const QString name = QStringLiteral("/Products/%1/AutoLayouts.qdb").arg(QLatin1String(product));
        QFile generated(dir.path() + name), committed(QStringLiteral(WOC_DATA_FOLDER) + name);
        ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
        ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
        const QByteArray text = committed.readAll();
        EXPECT_EQ(generated.readAll(), text);
        const TLayoutDatabase db = ParseLayoutDatabase(text.toStdString());
        EXPECT_TRUE(db.Errors.empty());
        EXPECT_LT(text.size(), 64 * 1024);  // small enough to ship
    }
}

} // namespace
} // namespace woc::quillmar
