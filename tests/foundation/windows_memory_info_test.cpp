/*
 * Checks the low-memory decision and the memory figures behind it without depending on the real
 * machine. The fixture gives the shared memory info a reader that returns m_status and counts its
 * calls, and registers a DialogCounter as message window, so IsMemoryLow runs from the reader to
 * the error dialog inside the test. TearDown takes both out again because they point into the
 * fixture. The last test uses no fixture: it parses a text and builds info objects with their own
 * readers.
 */
#include "foundation/errors/windows_memory_info.h"

#include "common/test_util.h"

#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace woc {
namespace {

constexpr uint64_t kMB = 1048576;

// Counts the error dialogs requested (message 1398), as the main window would show them.
class DialogCounter : public QObject, public IAppMessageReceiver {
public:
    // Answers at once with 1, so no real dialog holds up the test.
    int ShowAppMessage(int32_t code, const TErrorMsgParams&) override
    {
        Codes.push_back(code);
        return 1;
    }
    std::vector<int32_t> Codes;

protected:
    // DispatchAppMessage sees the event first and calls ShowAppMessage for a message of its own;
    // anything else goes on to QObject.
    bool event(QEvent* e) override { return DispatchAppMessage(e, *this) || QObject::event(e); }
};

class MemoryWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_temp = std::make_unique<test::TTempFolderOverride>(m_dir.path());
        SetAppMessageWindow(&m_dialogs);
        GetWindowsMemoryInfo().SetReader([this] {
            ++m_reads;
            return m_status;
        });
    }
    void TearDown() override
    {
        // The reader captures this, and the shared info object outlives the fixture, so the reader
        // must go before the fixture does.
        GetWindowsMemoryInfo().SetReader({});
        SetAppMessageWindow(nullptr);
        m_temp.reset();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<test::TTempFolderOverride> m_temp;
    DialogCounter m_dialogs;
    TMemoryStatus m_status;
    int m_reads = 0;
};

TEST_F(MemoryWatchTest, LowBelowOneHundredWholeMegabytesAndShowsThePreparedError)
{
    const TWOCError prepared = MakeWOCError(212, "Prints.AddPhoto");
    // Both figures are cut to whole megabytes and added; a sum below 100 is low. 60 + 39 = 99 is
    // low, 60 + 40 = 100 is not, and either side alone can supply the 100.
    const struct {
        uint64_t phys;
        uint64_t pageFile;
        bool low;
    } cases[] = {
        {60 * kMB, 39 * kMB, true},
        {60 * kMB, 40 * kMB, false},
        // Each side counts in whole megabytes: 60.9 + 39.9 is still 99.
        {60 * kMB + kMB - 1, 39 * kMB + kMB - 1, true},
        {0, 0, true},
        {100 * kMB, 0, false},
        {0, 100 * kMB, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.phys << " + " << c.pageFile);
        m_status = {c.phys, c.pageFile};
        // Cleared for each row, so the list shows exactly one dialog for a low row and none for
        // the others.
        m_dialogs.Codes.clear();
        EXPECT_EQ(IsMemoryLow(prepared), c.low);
        EXPECT_EQ(m_dialogs.Codes, c.low ? std::vector<int32_t>{212} : std::vector<int32_t>{});
    }
}

TEST_F(MemoryWatchTest, AnEmptyErrorShowsNothingAndEveryCallReadsAfresh)
{
    m_status = {10 * kMB, 10 * kMB};
    // Only the difference is checked, so reads made earlier do not matter.
    const int before = m_reads;
    EXPECT_TRUE(IsMemoryLow(TWOCError{}));
    EXPECT_TRUE(m_dialogs.Codes.empty());
    // Memory came back between two calls: the second call sees it.
    m_status = {500 * kMB, 0};
    EXPECT_FALSE(IsMemoryLow(TWOCError{}));
    EXPECT_EQ(m_reads - before, 2);
}

TEST(MemoryInfoTest, UnitsAndTheMeminfoText)
{
    const QByteArray meminfo = "MemTotal:       16318480 kB\n"
                               "MemFree:          123456 kB\n"
                               "MemAvailable:    2097152 kB\n"
                               "SwapTotal:       1000000 kB\n"
                               "SwapFree:          51200 kB\n";
    const TMemoryStatus parsed = ParseMemInfo(meminfo);
    // The available physical memory comes from MemAvailable, not MemFree. The text counts in kB
    // and the result in bytes.
    EXPECT_EQ(parsed.AvailPhys, 2097152ULL * 1024);
    EXPECT_EQ(parsed.AvailPageFile, 51200ULL * 1024);
    // No swap line, a damaged value: 0, never a guess.
    EXPECT_EQ(ParseMemInfo("MemAvailable: 12x kB\n").AvailPhys, 0U);
    EXPECT_EQ(ParseMemInfo("MemAvailable: 8 kB\n").AvailPageFile, 0U);

    TWindowsMemoryInfo info([&] { return parsed; });
    // Each unit divides by another 1024 and cuts the rest off: 51200 kB of swap are 50 megabytes
    // and 0 gigabytes.
    const struct {
        int unit;
        uint32_t phys;
        uint32_t pageFile;
        const char* name;
    } units[] = {
        {0, 2147483648U, 52428800U, "Bytes"},
        {1, 2097152U, 51200U, "Kilobytes"},
        {2, 2048U, 50U, "Megabytes"},
        {3, 2U, 0U, "Gigabyte"},
    };
    for (const auto& u : units) {
        SCOPED_TRACE(u.unit);
        EXPECT_EQ(info.AvailPhys(u.unit), u.phys);
        EXPECT_EQ(info.AvailPageFile(u.unit), u.pageFile);
        EXPECT_STREQ(TWindowsMemoryInfo::UnitName(u.unit), u.name);
    }
    // Beyond 32 bits of bytes the value stops at the largest one instead of wrapping.
    TWindowsMemoryInfo large([] { return TMemoryStatus{5ULL << 32, 0}; });
    EXPECT_EQ(large.AvailPhys(0), 0xFFFFFFFFU);
    // The limit applies after the division: 5 * 2^32 bytes are 20 gigabytes, whereas dividing the
    // capped byte count would give 3.
    EXPECT_EQ(large.AvailPhys(3), 20U);
}

} // namespace
} // namespace woc
