// The protocol log filter: secrets of both protocols' documents never reach the log.
#include "ordering/shared/protocol_log_mask.h"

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

} // namespace
} // namespace woc
