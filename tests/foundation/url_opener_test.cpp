/*
 * Checks which address texts are passed on to the desktop for opening. A recording opener replaces
 * the real one, so no browser or mail program starts. Each text goes through the check first, and
 * only an accepted one reaches the opener, whose answer then becomes the result of the call.
 */
#include "foundation/ui/url_opener.h"

#include <gtest/gtest.h>

#include <vector>

namespace woc {
namespace {

class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda captures the fixture, so TearDown must uninstall it before the fixture is
        // destroyed.
        SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return openerAnswer;
        });
    }
    void TearDown() override { SetUrlOpener({}); }

    std::vector<QUrl> opened;
    bool openerAnswer = true;
};

TEST_F(UrlOpenerTest, OnlyWebAndMailAddressesReachTheDesktop)
{
    struct Case {
        const char* text;
        bool opens;
    };
    // The scheme is matched without regard to case. Outer spaces are tolerated, but a space or
    // line break inside refuses the text, as does a missing host or mail recipient.
    const Case cases[] = {
        {"http://www.example.com/prices", true},
        {"https://shop.example.com/terms?lang=de", true},
        {"HTTPS://Shop.Example.com/", true},
        {"  https://www.example.com  ", true},
        {"mailto:service@example.com", true},
        {"file:///etc/passwd", false},
        {"file://C:/Windows/system32/calc.exe", false},
        {"ftp://files.example.com/", false},
        {"javascript:alert(1)", false},
        {"vantilo://open?x=1", false},
        {"smb://server/share", false},
        {"/usr/bin/xterm", false},
        {"C:\\Programs\\tool.exe", false},
        {"http://", false},
        {"https:///path-without-host", false},
        {"mailto:", false},
        {"https://www.example.com/\nsecond line", false},
        {"https://www.example.com/a b", false},
        {"", false},
        {"   ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Emptied for each case, so the size counts this call alone.
        opened.clear();
        EXPECT_EQ(IsOpenableUrl(QString::fromUtf8(c.text)), c.opens);
        EXPECT_EQ(OpenUrlWithShell(QString::fromUtf8(c.text)), c.opens);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    }
}

TEST_F(UrlOpenerTest, TheCheckedAddressIsWhatGoesOut)
{
    ASSERT_TRUE(OpenUrlWithShell(QStringLiteral("  https://www.example.com/prices?x=1  ")));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("https://www.example.com/prices?x=1"));
}

TEST_F(UrlOpenerTest, AFailingDesktopIsReportedAsFailure)
{
    openerAnswer = false;
    EXPECT_FALSE(OpenUrlWithShell(QStringLiteral("https://www.example.com/")));
    // The one recorded call shows that the failure came from the opener's answer, not from the
    // address check.
    EXPECT_EQ(opened.size(), 1u);
}

} // namespace
} // namespace woc
