// The resume file of an interrupted upload: round trips, code tables, refused versions.
#include "app/order/order_resume.h"

#include "foundation/xml/stored_data.h"
#include "tests/common/test_util.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace woc;

namespace {

// Locale, passphrase and debug settings apply to the whole process, so the fixture sets them
// before each test and puts them back afterwards. The German locale makes decimal commas part of
// the file format under test.
class OrderResumeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A default-built QLocale copies the current default, so it has to be taken before
        // setDefault replaces it.
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        SetDefaultPassphrase("resume test key");
        // The file name is appended directly to the folder, so the separator must be part of it.
        m_folder = m_dir.path() + QLatin1Char('/');
        test::LoadDebugConfigText(m_dir.path(), "DisableEncrypting=0\n");
    }
    void TearDown() override
    {
        SetDefaultPassphrase({});
        QLocale::setDefault(m_savedLocale);
        test::LoadDebugConfigText(m_dir.path(), "");
    }

    // The values are picked to expose mix-ups: the quantities 12, 5 and 4 differ, the file name
    // has an umlaut, both prices have decimals, and the payment and delivery types are stored
    // under codes unlike their own numbers.
    TWOCOrderResume Sample() const
    {
        TWOCOrderResume resume;
        resume.Folder = m_folder;
        resume.SessionId = "SID-81c3";
        resume.TotalQuantity = 12;
        resume.DoneQuantity = 5;
        resume.LastName = QStringLiteral("Bäume.jpg");
        resume.Date = "12.12.2026";
        resume.TotalPrice = 23.45f;
        resume.ItemQuantity = 4;
        resume.PaymentType = 11;
        resume.DeliveryType = dtUndefined;
        resume.ShippingFee = 3.9f;
        return resume;
    }

    // Returns the raw content without unscrambling. A file that cannot be opened gives empty
    // bytes, which then fail the callers' checks on how the file starts.
    QByteArray FileBytes() const
    {
        QFile file(m_folder + QLatin1String(kResumeFileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes the content as it stands, unscrambled, although encryption is on in the fixture; the
    // reader takes such plain files too.
    void WriteFile(const QByteArray& content) const
    {
        QFile file(m_folder + QLatin1String(kResumeFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QTemporaryDir m_dir;
    QString m_folder;
    QLocale m_savedLocale;
};

// Prices are compared exactly and not within a tolerance, because saving and reading must give
// back the very same float.
void ExpectSame(const TWOCOrderResume& a, const TWOCOrderResume& b)
{
    EXPECT_EQ(a.Folder, b.Folder);
    EXPECT_EQ(a.SessionId, b.SessionId);
    EXPECT_EQ(a.TotalQuantity, b.TotalQuantity);
    EXPECT_EQ(a.DoneQuantity, b.DoneQuantity);
    EXPECT_EQ(a.LastName, b.LastName);
    EXPECT_EQ(a.Date, b.Date);
    EXPECT_EQ(a.TotalPrice, b.TotalPrice);
    EXPECT_EQ(a.ItemQuantity, b.ItemQuantity);
    EXPECT_EQ(a.PaymentType, b.PaymentType);
    EXPECT_EQ(a.DeliveryType, b.DeliveryType);
    EXPECT_EQ(a.ShippingFee, b.ShippingFee);
}

} // namespace

TEST_F(OrderResumeFile, ScrambledSaveReadsBackEveryField)
{
    const TWOCOrderResume resume = Sample();
    resume.Save();
    EXPECT_TRUE(FileBytes().startsWith(ShortScrambleHead()));
    ExpectSame(TWOCOrderResume::CreateFromFolder(m_folder), resume);
}

TEST_F(OrderResumeFile, PlainUnderDisableEncryptingWithFixedLayout)
{
    // Switches to plain output for this test alone, as TearDown resets the setting.
    test::LoadDebugConfigText(m_dir.path(), "DisableEncrypting=1\n");
    TWOCOrderResume resume = Sample();
    resume.Save();
    const QByteArray text = FileBytes();
    ASSERT_TRUE(text.startsWith("<?xml")) << text.constData();
    const qsizetype session = text.indexOf("<session id=\"SID-81c3\"/>");
    // The search text stops after the B of the file name, so the check does not depend on how the
    // umlaut is written.
    const qsizetype files = text.indexOf("<files total_qnty=\"12\" done_qnty=\"5\" last_name=\"B");
    // The German locale gives 23,45 and 3,9. Payment type 11 is stored as code 9 and dtUndefined
    // as code 4.
    const qsizetype order = text.indexOf("<order date=\"12.12.2026\" total_price=\"23,45\" item_qnty=\"4\" "
                                         "payment_type=\"9\" delivery_type=\"4\" shipping_fee=\"3,9\"/>");
    EXPECT_TRUE(text.contains("<order_resume version=\"1.0\">"));
    // indexOf gives -1 for a missing text, so this chain proves that all three elements exist and
    // that they stand in the order session, files, order.
    EXPECT_TRUE(session > 0 && files > session && order > files) << text.constData();
    ExpectSame(TWOCOrderResume::CreateFromFolder(m_folder), resume);

    // A second save replaces the file.
    resume.DoneQuantity = 6;
    resume.Save();
    EXPECT_EQ(TWOCOrderResume::CreateFromFolder(m_folder).DoneQuantity, 6);
}

TEST(OrderResumeCodes, EveryTypeHasOneCodeBothWays)
{
    struct Case {
        uint8_t type;
        const char* code;
    };
    // The stored codes are a numbering of their own: type 4 is code 0, type 0 is code 10, and just
    // 1, 2, 3 and 12 are the same on both sides. The pairs cover types and codes from 0 to 12 once
    // each. Changing a pair would make existing resume files read back as another payment type.
    const Case payments[] = {{4, "0"}, {1, "1"}, {2, "2"}, {3, "3"},   {5, "4"},   {7, "5"},  {8, "6"},
                             {9, "7"}, {10, "8"}, {11, "9"}, {0, "10"}, {6, "11"}, {12, "12"}};
    for (const Case& c : payments) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(PaymentTypeToResumeCode(c.type), QByteArray(c.code));
        EXPECT_EQ(PaymentTypeFromResumeCode(c.code), c.type);
    }
    struct DeliveryCase {
        TDeliveryType type;
        const char* code;
    };
    const DeliveryCase deliveries[] = {{dtPostalDelivery, "0"}, {dtPickupAtStore, "1"}, {dtDHL, "2"},
                                       {dtDHLExpress, "3"},     {dtUndefined, "4"},     {dtUnknown, "5"}};
    for (const DeliveryCase& c : deliveries) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(DeliveryTypeToResumeCode(c.type), QByteArray(c.code));
        EXPECT_EQ(DeliveryTypeFromResumeCode(c.code), c.type);
    }
    // Values without a code throw in both directions instead of falling back to a default.
    EXPECT_THROW(PaymentTypeToResumeCode(13), std::runtime_error);
    EXPECT_THROW(DeliveryTypeToResumeCode(TDeliveryType(6)), std::runtime_error);
    try {
        // The message must carry the refused code, so the exception is caught and its text
        // compared. ADD_FAILURE reports the case where nothing is thrown.
        PaymentTypeFromResumeCode("13");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unknown ResumePayment: 13");
    }
    try {
        DeliveryTypeFromResumeCode("x");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unknown ResumeDelivery: x");
    }
}

TEST_F(OrderResumeFile, ForeignVersionsAreRefusedAsIncompatible)
{
    // A different version and a missing version attribute are treated alike.
    const char* files[] = {
        "<order_resume version=\"1.1\"><session id=\"a\"/></order_resume>",
        "<order_resume><session id=\"a\"/></order_resume>",
    };
    for (const char* content : files) {
        SCOPED_TRACE(content);
        WriteFile(content);
        // Just the incompatible-file type is caught, so any other exception fails the test.
        try {
            TWOCOrderResume::CreateFromFolder(m_folder);
            ADD_FAILURE() << "read";
        } catch (const EIncompatibleResumeFile& e) {
            EXPECT_STREQ(e.what(), "order resume file not compatible.");
        }
    }
    // Element and attribute names are case-sensitive: version 1.0 in capitals is refused as well.
    WriteFile("<ORDER_RESUME VERSION=\"1.0\"/>");
    EXPECT_THROW(TWOCOrderResume::CreateFromFolder(m_folder), EIncompatibleResumeFile);
    WriteFile("<order_resume version=\"1.0\"><order payment_type=\"77\" delivery_type=\"0\" total_price=\"1\" "
              "shipping_fee=\"1\"/></order_resume>");
    EXPECT_THROW(TWOCOrderResume::CreateFromFolder(m_folder), std::runtime_error);
}

TEST_F(OrderResumeFile, AFileMissingOneOfItsPartsIsRefused)
{
    // An empty last_name is a valid value, as the complete file below is accepted with it.
    const QByteArray session = "<session id=\"SID-1\"/>";
    const QByteArray files = "<files total_qnty=\"4\" done_qnty=\"2\" last_name=\"\"/>";
    const QByteArray order = "<order date=\"12.12.2026\" total_price=\"9,5\" item_qnty=\"2\" payment_type=\"1\" "
                             "delivery_type=\"0\" shipping_fee=\"0\"/>";
    struct Case {
        const char* name;
        QByteArray children;
    };
    const Case cases[] = {
        {"no parts", {}},
        {"no session", files + order},
        {"no files", session + order},
        {"no order", session + files},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("<order_resume version=\"1.0\">" + c.children + "</order_resume>");
        EXPECT_THROW(TWOCOrderResume::CreateFromFolder(m_folder), std::runtime_error);
    }
    // The counter-check: the same three parts together are read, so the refusals above come from
    // the missing part and not from the parts themselves. The text 9,5 becomes 9.5 under the
    // German locale.
    WriteFile("<order_resume version=\"1.0\">" + session + files + order + "</order_resume>");
    const TWOCOrderResume complete = TWOCOrderResume::CreateFromFolder(m_folder);
    EXPECT_EQ(complete.SessionId, "SID-1");
    EXPECT_EQ(complete.DoneQuantity, 2);
    EXPECT_FLOAT_EQ(complete.TotalPrice, 9.5f);
}

TEST_F(OrderResumeFile, PricesOfAnyMagnitudeReadBackUnderTheSameSystem)
{
    // The shortest float text turns into exponent form for round large values ("1e+05").
    const float prices[] = {0.0f, 0.1f, 23.45f, 100000.0f, 1e7f, 1234567.9f};
    // The two locales differ in the decimal sign, comma or point. Each file is written and read
    // under the same one. TearDown restores the default that this loop changes.
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        QLocale::setDefault(locale);
        for (float price : prices) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(locale.name()).arg(double(price)).toStdString());
            TWOCOrderResume resume = Sample();
            resume.TotalPrice = price;
            resume.ShippingFee = price;
            resume.Save();
            const TWOCOrderResume read = TWOCOrderResume::CreateFromFolder(m_folder);
            // Exact equality is meant: even 0.1 and 1234567.9, which a float can hold only
            // approximately, must return as the same float value.
            EXPECT_EQ(read.TotalPrice, price);
            EXPECT_EQ(read.ShippingFee, price);
        }
    }
}
