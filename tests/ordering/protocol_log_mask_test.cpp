// The protocol log filter: secrets of both protocols' documents never reach the log, whatever the
// line holds, and nothing is masked while the log is off.
#include "ordering/shared/protocol_log_mask.h"

#include "common/test_util.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

TEST(ProtocolLogMask, MasksTheSecretValuesOfBothProtocols)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"<login_request><ocsid>S1</ocsid><login>eva</login><pwd>geheim</pwd></login_request>",
         "<login_request><ocsid>S1</ocsid><login>eva</login><pwd>***</pwd></login_request>"},
        {"<sec_answer>Bello</sec_answer>", "<sec_answer>***</sec_answer>"},
        {"<cc_info><cc_brand>2</cc_brand><cc_number>4111111111111111</cc_number>"
         "<cc_validation_code>123</cc_validation_code></cc_info>",
         "<cc_info><cc_brand>2</cc_brand><cc_number>***</cc_number>"
         "<cc_validation_code>***</cc_validation_code></cc_info>"},
        {"<debit_account_number>12345678</debit_account_number><debit_bankcode>20050550</debit_bankcode>",
         "<debit_account_number>***</debit_account_number><debit_bankcode>20050550</debit_bankcode>"},
        {"<TUser><name>eva</name><password>geheim</password></TUser>",
         "<TUser><name>eva</name><password>***</password></TUser>"},
        {"<paymentInfo><holder>Eva</holder><number>4111</number><ccCode>123</ccCode><bankCode>200</bankCode>"
         "</paymentInfo>",
         "<paymentInfo><holder>Eva</holder><number>***</number><ccCode>***</ccCode><bankCode>***</bankCode>"
         "</paymentInfo>"},
        // attributes, either quote, any case, a namespace prefix
        {"<user name=\"eva\" password=\"geheim\"/>", "<user name=\"eva\" password=\"***\"/>"},
        {"<x PWD='a\"b' y=\"1\"/>", "<x PWD='***' y=\"1\"/>"},
        {"<ns:Password>p</ns:Password>", "<ns:Password>***</ns:Password>"},
        {"<pwd><![CDATA[a<b]]></pwd>", "<pwd>***</pwd>"},
        {"<pwd a=\"1\">x</pwd>", "<pwd a=\"1\">***</pwd>"},
        // indented over several lines
        {"<pwd>\n  zwei\n</pwd>", "<pwd>***</pwd>"},
        // empty values stay empty; names that only begin like a secret stay
        {"<pwd/><pwd></pwd>", "<pwd/><pwd></pwd>"},
        {"<pwd_hint>h</pwd_hint><numbers>1</numbers><order_number>7</order_number>",
         "<pwd_hint>h</pwd_hint><numbers>1</numbers><order_number>7</order_number>"},
        // text between tags is no attribute
        {"<note>password=\"x\"</note>", "<note>password=\"x\"</note>"},
        // a text that breaks off: masked up to the next tag or the end
        {"<broken><password>geheim", "<broken><password>***"},
        {"<password>geheim</password", "<password>***</password"},
        {"<accountNumber>532013000<next/>", "<accountNumber>***<next/>"},
        // what breaks off inside a secret takes the rest of the line
        {"<pwd><![CDATA[geheim", "<pwd>***"},
        {"<pwd><![CDATA[a]]>b<![CDATA[c<x>", "<pwd>***"},
        {"<user password=\"geheim", "<user password=\"***"},
        {"<user password='geheim<next>", "<user password='***<next>"},
        // a '>' inside a quoted value does not end the tag
        {"<user password=\"a>b\" name=\"eva\">", "<user password=\"***\" name=\"eva\">"},
        {"<user password=geheim name=eva>", "<user password=*** name=eva>"},
        // a comment is no hiding place
        {"<!-- <pwd>geheim</pwd> -->", "<!-- <pwd>***</pwd> -->"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(MaskProtocolLogLine(c.in), QByteArray(c.out));
    }
}

TEST(ProtocolLogMask, KeepsTheBytesOfALineWithoutSecrets)
{
    const QByteArray ansi("<name>J\xFCrgens</name>"); // not UTF-8: must not be re-encoded
    EXPECT_EQ(MaskProtocolLogLine(ansi), ansi);
    const QByteArray marked("\xEF\xBB\xBF<pwd>\xC3\xBC</pwd>");
    EXPECT_EQ(MaskProtocolLogLine(marked), QByteArray("\xEF\xBB\xBF<pwd>***</pwd>"));
}

TEST(ProtocolLogMask, MasksEverySecretOfALineWhateverItsLength)
{
    // A value far longer than any a matcher's stack holds, then more secrets after it.
    const QByteArray longSecret(22000, 'g');
    const QByteArray line = "<login_request><pwd>" + longSecret + "</pwd><sec_answer>Bello</sec_answer>"
                            "<cc_number>4111</cc_number></login_request>";
    EXPECT_EQ(MaskProtocolLogLine(line), QByteArray("<login_request><pwd>***</pwd><sec_answer>***</sec_answer>"
                                                    "<cc_number>***</cc_number></login_request>"));

    // An answer of 150 KB of sections that never end: the first one takes the rest.
    QByteArray unclosed;
    while (unclosed.size() < 150 * 1024)
        unclosed += "<pwd><![CDATA[x";
    EXPECT_EQ(MaskProtocolLogLine("<a>" + unclosed), QByteArray("<a><pwd>***"));
}

TEST(ProtocolLogMask, NothingIsMadeOrWrittenWhileTheProtocolLogIsOff)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const test::TTempFolderOverride tempFolder(temp.path());
    const QByteArray line = "<login_request><login>eva</login><pwd>geheim</pwd></login_request>";
    int made = 0;
    const auto make = [&] {
        ++made;
        return line;
    };

    test::LoadDebugConfigText(temp.path(), "EnableProtocolLog=0\n");
    ASSERT_FALSE(IsProtocolLogEnabled());
    LogProtocolMasked(make);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(QFileInfo::exists(GetProtocolLogFileName()));

    test::LoadDebugConfigText(temp.path(), "EnableProtocolLog=1\n");
    LogProtocolMasked(make);
    LogProtocolMasked(line);
    EXPECT_EQ(made, 1);
    const QByteArray log = test::ReadFile(GetProtocolLogFileName());
    EXPECT_EQ(log.count("<login>eva</login><pwd>***</pwd>"), 2) << log.constData();
    EXPECT_FALSE(log.contains("geheim"));
    ResetDebugConfig();
}

} // namespace
} // namespace woc
