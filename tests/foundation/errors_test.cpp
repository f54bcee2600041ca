/*
 * Checks the life of an error record: built from code, source tag, detail and wide detail, turned
 * into the customer's text, logged, kept as the last error, wrapped in an exception and shown
 * through a receiver object. Formatting can also change the record, since image codes get a system
 * report written into their detail. The last error, debug configuration, text source and message
 * window are shared by the process, so the fixture gives each test its own folder and clears
 * shared state around it. Two tests involve worker threads, for the stored error and for the
 * message window.
 */
#include "foundation/errors/cart_item_errors.h"
#include "foundation/errors/system_report.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/program_folders.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"

#include "common/test_util.h"

#include <gtest/gtest.h>

#include <memory>

#include <QEvent>
#include <QHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <stdexcept>
#include <future>
#include <thread>

namespace woc {
namespace {

// Errors log their message: each test logs into its own temporary folder.
class ErrorsTest : public ::testing::Test {
protected:
    // Replaces the temporary folder, then drops any configuration and last error left by an
    // earlier test. Several tests start from the assumption that the last error has code 0.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_temp = std::make_unique<test::TTempFolderOverride>(m_dir.path());
        ResetDebugConfig();
        ClearLastWOCError();
    }

    // The receiver is a local object of its test, so the window pointer is cleared first. The
    // folder override ends here and not in the destructor, so that the configuration is reset with
    // the usual folder back in place.
    void TearDown() override
    {
        SetAppMessageWindow(nullptr);
        m_temp.reset();
        ResetDebugConfig();
    }

    // Takes lines of the form key=value, as a debug configuration file holds them.
    void LoadConfig(const QByteArray& content) { test::LoadDebugConfigText(m_dir.path(), content); }

    // Reads the whole log anew at each call. If there is no file yet the result is empty, so a
    // check for some text fails in the normal way.
    static QByteArray ReportLog()
    {
        QFile f(GetReportLogFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before m_temp, since members are destroyed in reverse order: the override must end
    // before its folder is deleted.
    QTemporaryDir m_dir;
    std::unique_ptr<test::TTempFolderOverride> m_temp;
};

// Shared by codes 40, 48 and 118. The %1 belongs to the test and is filled with arg().
const QString kComm40 =
    QStringLiteral("There was a problem communicating with the server (code %1). Please try again later.");

// One row: the fields of the record, the append flag and the text expected from it. The name is
// used only for tracing a failure.
struct FormatCase {
    const char* name;
    int32_t code;
    QByteArray detail;
    QString wide;
    QByteArray tag;
    // Asks for the appended parts, which come in a fixed order: (detail), [wide detail], @tag.
    // Empty parts are left out.
    bool append;
    QString expected;
};

TEST_F(ErrorsTest, FormatWOCErrorTable)
{
    // Codes 40 and 118 put their detail into the text as the server's number, with 2099 when there
    // is none, while 48 ignores its detail and uses 2000. An unknown code already shows its detail
    // in the text, so it is not appended again. Code 160 does repeat it: the detail replaces the
    // text and is still appended. In the 603 row the last letter has no ANSI form and becomes "?".
    const FormatCase cases[] = {
        {"40 trimmed in the text, untrimmed in parentheses", 40, " 123 ", {}, "P.X.Send", true,
         kComm40.arg(QStringLiteral("123")) + QStringLiteral(" ( 123 ) @P.X.Send")},
        {"40 without detail", 40, {}, {}, {}, false, kComm40.arg(QStringLiteral("2099"))},
        {"118 like 40", 118, "7", {}, {}, false, kComm40.arg(QStringLiteral("7"))},
        {"48 always 2000", 48, "9", {}, {}, false, kComm40.arg(QStringLiteral("2000"))},
        {"unknown code shows its detail once", 12345, "boom", QStringLiteral("W"), "U.C.M", true,
         QStringLiteral("Error (code 12345): boom [W] @U.C.M")},
        {"unknown code without detail", 1, {}, {}, "T", true, QStringLiteral("Error (code 1) @T")},
        {"160 without detail", 160, {}, {}, {}, true, QStringLiteral("The voucher is invalid.")},
        {"160 with detail", 160, "Abgelaufen", {}, {}, false, QStringLiteral("Abgelaufen")},
        {"160 with detail appended", 160, "Abgelaufen", {}, {}, true, QStringLiteral("Abgelaufen (Abgelaufen)")},
        {"603 is the wide detail in ANSI", 603, {}, QStringLiteral("Datei ä Ā"), {}, false,
         QStringLiteral("Datei ä ?")},
        {"8888 like 603", 8888, {}, QStringLiteral("Test"), {}, false, QStringLiteral("Test")},
        {"3002 left unfilled", 3002, {}, {}, {}, true, QStringLiteral("Page %d is empty.")},
        {"52 with the wide detail", 52, {}, QStringLiteral("a.jpg"), {}, false,
         QStringLiteral("Uploading the file a.jpg failed. Please try again.")},
        {"218 with the key", 218, {}, QStringLiteral("web_protocol"), {}, false,
         QStringLiteral("No value was given for AppIni.web_protocol.")},
        {"1510 takes no placeholder", 1510, {}, QStringLiteral("x"), {}, false,
         QStringLiteral("Error while downloading! Please contact the hotline support.")},
        {"0", 0, {}, {}, {}, true, QStringLiteral("No error")},
        {"46 ends with a blank", 46, {}, {}, {}, false,
         QStringLiteral("The connection to the internet could not be established. Please check your network "
                        "connection. ")},
        {"201 with its detail", 201, "E", {}, {}, true,
         QStringLiteral("Function \"PopulateFields\" failed:  (E)")},
        {"marked detail", 211, WideToUtf8(QStringLiteral("Größe.jpg")), {}, {}, true,
         QStringLiteral("The file could not be opened (Größe.jpg)")},
        {"601 with the wide detail", 601, {}, QStringLiteral("b.jpg"), {}, false,
         QStringLiteral("Cropping the picture b.jpg failed!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Not const, because FormatWOCError may write a system report into the record's detail.
        TWOCError e = MakeWOCError(c.code, c.tag, c.detail, c.wide);
        const QByteArray text = FormatWOCError(e, c.append);
        EXPECT_EQ(Utf8ToWide(text), c.expected);
        // The UTF-8 mark is present exactly when the text has characters beyond ASCII; plain texts
        // stay plain bytes.
        EXPECT_EQ(HasUtf8Bom(text), HasNonAsciiChars(c.expected));
    }
}

// Codes 600 to 613 get a report about the machine in their detail. It must be added once only and
// must not reach the customer's text, however often a record is formatted or wrapped again.
TEST_F(ErrorsTest, ImageErrorsGetOneSystemReport)
{
    TWOCError e = MakeWOCError(602, "BC.PFSBMC.GBSCM", "orig");
    // This call also changes e: the report read in the next lines is in e.Detail afterwards.
    const QString text = Utf8ToWide(FormatWOCError(e, true));
    const QString base = QStringLiteral(
        "A picture could not be computed. Please contact the support. Details: ");
    const QStringList lines = Utf8ToWide(e.Detail).split(QStringLiteral("\r\n"));
    // The report has eight lines: code, tag, original detail, system version, processor, memory,
    // swap file and GDI objects. ASSERT is needed because the lines are accessed by index below.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("Code=602"));
    EXPECT_EQ(lines[1], QStringLiteral("BC.PFSBMC.GBSCM"));
    EXPECT_EQ(lines[2], QStringLiteral("orig"));
    EXPECT_EQ(lines[3], Utf8ToWide(GetWindowsVersionText()));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("CPU: Arch.="))) << lines[4].toStdString();
    // Memory figures differ between machines and runs, so only the form of the line is checked.
    // The same goes for the swap file.
    EXPECT_TRUE(lines[5].contains(QRegularExpression(QStringLiteral("^RAM:\\d+MB/\\d+MB Belegt: \\d+%$"))));
    EXPECT_TRUE(lines[6].contains(QRegularExpression(QStringLiteral("^Swapdatei:\\d+MB/\\d+MB$"))));
    EXPECT_EQ(lines[7], QStringLiteral("GDIObjs=0"));
    // The customer reads the detail; the report is for the support, in the report window.
    EXPECT_EQ(text, base + QStringLiteral(" (orig) @BC.PFSBMC.GBSCM"));
    // The latest report can also be fetched on its own, for the report window.
    EXPECT_EQ(GetGDIErrorInfoText(), Utf8ToWide(e.Detail));

    // 603 gets the report too, and shows none of it.
    TWOCError e603 = MakeWOCError(603, "T", {}, QStringLiteral("x"));
    EXPECT_EQ(Utf8ToWide(FormatWOCError(e603, true)), QStringLiteral("x [x] @T"));
    // The record had no detail, so the third line of the report is empty and two line breaks
    // follow each other.
    EXPECT_TRUE(e603.Detail.startsWith("Code=603\r\nT\r\n\r\n"));

    // A record formatted again (an exception raised anew under another tag) keeps one report and
    // still shows only its detail, also one of several lines.
    for (const QByteArray& detail : {QByteArray("orig"), QByteArray("line one\r\nline two")}) {
        SCOPED_TRACE(detail.toStdString());
        TWOCError first = MakeWOCError(600, "A", detail, QStringLiteral("p.jpg"));
        (void)FormatWOCError(first, true);
        // Takes the detail with its report as input, just as a record wrapped a second time does.
        TWOCError again = MakeWOCError(600, "B", first.Detail, QStringLiteral("p.jpg"));
        const QString shown = Utf8ToWide(FormatWOCError(again, true));
        // Only the original detail may appear in the parentheses. The two-line case shows that it
        // is recovered from the report whole, not just its first line.
        EXPECT_TRUE(shown.endsWith(QStringLiteral(" (") + Utf8ToWide(detail) + QStringLiteral(") [p.jpg] @B")))
            << shown.toStdString();
        for (const char* report : {"Code=", "CPU:", "RAM:", "Swapdatei", "GDIObjs"})
            EXPECT_FALSE(shown.contains(QLatin1String(report))) << report;
        EXPECT_EQ(again.Detail.count("Swapdatei"), 1);
    }

    // Formatting again, or a detail that already holds a report in any case, adds none.
    const QByteArray once = e.Detail;
    FormatWOCError(e, true);
    EXPECT_EQ(e.Detail, once);
    // The word for the swap file alone, in any letter case, makes a detail count as having a
    // report. Nothing else of one is present here, and still the text comes back unchanged.
    EXPECT_EQ(AppendSystemReport(605, "T", "had a SWAPDATEI line"), "had a SWAPDATEI line");
    // Codes outside 600..613 get none.
    TWOCError other = MakeWOCError(614, "T", "d");
    FormatWOCError(other, true);
    EXPECT_EQ(other.Detail, "d");
}

TEST_F(ErrorsTest, TextsOfCodes)
{
    EXPECT_EQ(GetErrorCodeText(5), "Cancelled by the user");
    EXPECT_EQ(ErrorCodeToWide(216),
              QStringLiteral("There is not enough disk space! Please change your selection."));
    // This text leaves out the appended parts: neither the tag nor the wide detail appears. The
    // "d" is there because an unknown code carries its detail in the message itself.
    EXPECT_EQ(GetWOCErrorText(MakeWOCError(77, "T", "d", QStringLiteral("w"))), "Error (code 77): d");
    EXPECT_EQ(GetErrorCodeText(99999), "This is just a test");
}

// Without the lab's language texts the program's own messages are English: no message of the
// table reads German, and a code without a message of its own reads "Error (code 1)".
TEST_F(ErrorsTest, TheBuiltInMessagesAreEnglish)
{
    // Looks for umlauts and sharp s anywhere, and for common German words only as whole words.
    // Without the word boundaries "der" would match inside an English word such as "order".
    static const QRegularExpression kGerman(QStringLiteral("[\u00e4\u00f6\u00fc\u00df]|\\b(Fehler|Bitte|nicht|Datei|"
                                                           "konnte|wurde|Gutschein|Sie|der|die|das)\\b"));
    // Goes through every code that has a message, so a new entry in the table is checked without
    // changing this test.
    for (const int32_t code : ErrorCodesWithMessage()) {
        SCOPED_TRACE(code);
        const QString text = ErrorCodeToWide(code);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(kGerman.match(text).hasMatch()) << text.toStdString();
    }
    EXPECT_EQ(ErrorCodeToWide(1), QStringLiteral("Error (code 1)"));
    EXPECT_EQ(ErrorCodeToWide(160), QStringLiteral("The voucher is invalid."));
    // The base message still holds its %s; ErrorCodeToWide above returns it with the number filled
    // in.
    EXPECT_EQ(ErrorBaseMessage(4711), QStringLiteral("Error (code %s)"));
}

// The customer's language texts replace the base messages, keep their placeholders filled as
// before, and leave the table's message wherever they give none.
TEST_F(ErrorsTest, LanguageTextsReplaceTheBaseMessages)
{
    // Keys are "WOCError_" and the code, with "Other" for codes that have no message of their own.
    // There are no entries for 118 and 48, because both take the text of 40.
    const QHash<QByteArray, QString> texts = {
        {"WOCError_40", QStringLiteral("Server problem (code %s).")},
        {"WOCError_46", QStringLiteral("No internet connection. ")},
        {"WOCError_52", QStringLiteral("Uploading %s failed.")},
        {"WOCError_160", QStringLiteral("Invalid voucher.")},
        {"WOCError_3002", QStringLiteral("Page %d is empty.")},
        {"WOCError_Other", QStringLiteral("Error (code %s)")},
        {"WOCError_5", QString()}, // an empty text is none
    };
    // The function refers to the local map, so it must be replaced before the test ends, as the
    // last lines do. For a key that is not in the map, value() gives a null string, which counts
    // as no text.
    SetErrorTextSource([&texts](const QByteArray& key) { return texts.value(key); });
    // The rules for filling placeholders stay those of the built-in texts: 40 and 118 insert their
    // trimmed detail, 48 inserts 2000, 52 inserts the wide detail, and the %d of 3002 stays as it
    // is.
    const FormatCase cases[] = {
        {"46", 46, {}, {}, {}, false, QStringLiteral("No internet connection. ")},
        {"40 fills its code", 40, " 123 ", {}, "P.X", true, QStringLiteral("Server problem (code 123). ( 123 ) @P.X")},
        {"118 shares the text of 40", 118, "7", {}, {}, false, QStringLiteral("Server problem (code 7).")},
        {"48 shares it with 2000", 48, "9", {}, {}, false, QStringLiteral("Server problem (code 2000).")},
        {"52 fills the wide detail", 52, {}, QStringLiteral("a.jpg"), {}, false, QStringLiteral("Uploading a.jpg failed.")},
        {"160 without detail", 160, {}, {}, {}, false, QStringLiteral("Invalid voucher.")},
        {"160 with detail is the detail", 160, "Expired", {}, {}, false, QStringLiteral("Expired")},
        {"3002 left unfilled", 3002, {}, {}, {}, false, QStringLiteral("Page %d is empty.")},
        {"a code without its own message", 12345, "boom", {}, {}, true, QStringLiteral("Error (code 12345): boom")},
        {"an empty text keeps the table's", 5, {}, {}, {}, false, QStringLiteral("Cancelled by the user")},
        {"no text keeps the table's", 215, {}, {}, {}, false,
         QStringLiteral("The cart could not be saved!")},
        {"603 shows the wide detail", 603, {}, QStringLiteral("x.jpg"), {}, false, QStringLiteral("x.jpg")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWOCError e = MakeWOCError(c.code, c.tag, c.detail, c.wide);
        EXPECT_EQ(Utf8ToWide(FormatWOCError(e, c.append)), c.expected);
    }
    // A source that fails leaves the table's message.
    SetErrorTextSource([](const QByteArray&) -> QString { throw std::runtime_error("no texts"); });
    EXPECT_EQ(GetErrorCodeText(5), "Cancelled by the user");
    // An empty function removes the source. The first 15 characters, "The connection ", are enough
    // to tell the built-in text of code 46 from the replaced one.
    SetErrorTextSource({});
    EXPECT_EQ(Utf8ToWide(GetErrorCodeText(46)).left(15), QStringLiteral("The connection "));
}

TEST_F(ErrorsTest, LastErrorAndLog)
{
    // The checks on ReportLog below need the log to be switched on.
    LoadConfig("EnableReportLog=1\n");
    EXPECT_FALSE(HasWOCError(GetLastWOCError()));
    // SetLastWOCError formats, logs and stores the error. The returned record carries the system
    // report, since 605 is an image code, while the stored one keeps the plain detail.
    const TWOCError returned = SetLastWOCError(605, "IU.Save", "orig", QStringLiteral("w"));
    EXPECT_TRUE(returned.Detail.contains("Swapdatei:"));
    const TWOCError last = GetLastWOCError();
    EXPECT_EQ(last.Code, 605);
    EXPECT_EQ(last.Detail, "orig"); // the stored copy has no report
    // The log has the customer's text and, for the support, the report.
    EXPECT_TRUE(ReportLog().contains("The picture could not be saved correctly. (orig) [w] @IU.Save"));
    EXPECT_TRUE(ReportLog().contains("Code=605"));
    EXPECT_TRUE(ReportLog().contains("Swapdatei:"));
    ClearLastWOCError();
    EXPECT_EQ(GetLastWOCError().Code, 0);
    EXPECT_TRUE(GetLastWOCError().Detail.isEmpty());
    // After clearing, this way of taking the last error sees code 0 as well.
    EXPECT_EQ(AssignLastWOCError().Code, 0);

    try {
        // Creating the exception already stores and logs the error, even before it is thrown. No
        // further call is made before the checks in the handler.
        throw EWOCException::CreateCode(211, "XMLUtils2.ReadXMLAsIni", "d", QStringLiteral("f.xml"));
    } catch (const std::exception& e) {
        const QByteArray expected = "The file could not be opened (d) [f.xml] @XMLUtils2.ReadXMLAsIni";
        EXPECT_EQ(Utf8ToWide(e.what()), QString::fromUtf8(expected));
        EXPECT_EQ(GetLastWOCError().Code, 211);
        EXPECT_EQ(GetLastWOCError().SourceTag, "XMLUtils2.ReadXMLAsIni");
        // A log entry is indented by two blanks and ends in CR LF, so the match covers the
        // complete message line.
        EXPECT_TRUE(ReportLog().contains(QByteArray("  " + expected + "\r\n")));
    }
}

// Four threads store errors while the main thread reads the last one. Each read must give a
// complete record of some thread, or the empty one.
TEST_F(ErrorsTest, LastErrorFromWorkerThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                try {
                    // Each thread uses its own code, 1000 to 1003. Creating the exception is what
                    // stores the error, so it can be dropped right away.
                    throw EWOCException::CreateCode(1000 + t, "Worker.Run", QByteArray::number(i));
                } catch (const EWOCException&) {
                }
        });
    for (int i = 0; i < 200; ++i) {
        const TWOCError e = GetLastWOCError();
        // Code 0 is allowed because the first reads may come before any thread has stored
        // something.
        EXPECT_TRUE(e.Code == 0 || (e.Code >= 1000 && e.Code < 1004));
    }
    for (auto& t : threads)
        t.join();
    // Which thread was last is open, so only the tag that all of them share is checked.
    EXPECT_EQ(GetLastWOCError().SourceTag, "Worker.Run");
}

// A class of its own, to show that types derived from the transport exception are recognised and
// that their own name is recorded.
class TestTransportError : public ETransportException {
public:
    using ETransportException::ETransportException;
};

// Each kind of exception maps to a code: the program's own keeps its code, a transport error
// becomes 40 and anything else becomes 2.
TEST_F(ErrorsTest, CreateFromException)
{
    const EWOCException own = EWOCException::CreateCode(217, "Old.Tag", "d", QStringLiteral("w"));
    // Wrapping an error of the program changes the tag only, so the code and both details of the
    // first cause survive.
    const EWOCException rewrapped = EWOCException::CreateFromException(own, "New.Tag");
    EXPECT_EQ(rewrapped.Code(), 217);
    EXPECT_EQ(rewrapped.Error().SourceTag, "New.Tag");
    EXPECT_EQ(rewrapped.Error().Detail, "d");
    EXPECT_EQ(rewrapped.Error().WideDetail, QStringLiteral("w"));

    const EWOCException transport =
        EWOCException::CreateFromException(TestTransportError(" 503 "), "INA.Post");
    EXPECT_EQ(transport.Code(), 40);
    // The detail keeps its blanks, while the message below shows the number trimmed.
    EXPECT_EQ(transport.Error().Detail, " 503 ");
    // The wide detail names the exception's class. Only the end is compared, because the full name
    // includes the namespaces.
    EXPECT_TRUE(transport.Error().WideDetail.endsWith(QStringLiteral("TestTransportError")));
    // Compares the beginning only, as the appended detail, class name and tag follow it.
    EXPECT_EQ(Utf8ToWide(transport.Message()).left(kComm40.arg(QStringLiteral("503")).size()),
              kComm40.arg(QStringLiteral("503")));

    const EWOCException foreign =
        EWOCException::CreateFromException(std::runtime_error("Größe kaputt"), "X.Y");
    EXPECT_EQ(foreign.Code(), 2);
    EXPECT_EQ(Utf8ToWide(foreign.Error().Detail), QStringLiteral("Größe kaputt"));
    EXPECT_EQ(foreign.Error().WideDetail, QStringLiteral("std::runtime_error"));
    // Creating the wrapper also stored the error, although nothing was thrown.
    EXPECT_EQ(GetLastWOCError().Code, 2);

    ClearLastWOCError();
    // The cast picks the overload: a bare nullptr would also convert to std::exception_ptr. With
    // no exception the message is just the tag, the code is 0 and the last error stays empty.
    const EWOCException none = EWOCException::CreateFromException(static_cast<const std::exception*>(nullptr), "Only.Tag");
    EXPECT_EQ(none.Message(), "Only.Tag");
    EXPECT_EQ(none.Code(), 0);
    EXPECT_EQ(GetLastWOCError().Code, 0);

    // A thrown value that is no std::exception, here an int, is still accepted and gets code 2.
    const EWOCException fromInt = EWOCException::CreateFromException(std::make_exception_ptr(42), "Int.Tag");
    EXPECT_EQ(fromInt.Code(), 2);
    // The pointer keeps the thrown type, so a transport error is recognised through it as well.
    const EWOCException fromPtr =
        EWOCException::CreateFromException(std::make_exception_ptr(TestTransportError("t")), "P.Tag");
    EXPECT_EQ(fromPtr.Code(), 40);

    const EWOCDebugModeException debug = EWOCDebugModeException::CreateCode(217, "Prod.Check");
    EXPECT_EQ(debug.Code(), 217);
    // Derives from EWOCException, so existing handlers catch it too.
    EXPECT_NE(dynamic_cast<const EWOCException*>(&debug), nullptr);
}

// RunTagged hands through the step's result. Whatever the step throws comes out as an
// EWOCException under the given tag.
TEST_F(ErrorsTest, ATaggedStepReturnsItsValueOrRaisesUnderItsTag)
{
    EXPECT_EQ(RunTagged("Step.Value", [] { return 7; }), 7);
    const QByteArray tag = "Step.Own";
    try {
        RunTagged(tag, [] { throw EWOCException::CreateCode(217, "Inner.Tag", "d"); });
        // FAIL returns from the test function, so reaching this line means that the step's
        // exception got lost.
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 217); // the step's code and detail stay
        EXPECT_EQ(e.Error().SourceTag, tag);
        EXPECT_EQ(e.Error().Detail, "d");
    }
    try {
        RunTagged("Step.Foreign", [] { throw std::runtime_error("broken"); });
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 2);
        EXPECT_EQ(e.Error().SourceTag, "Step.Foreign");
        EXPECT_EQ(e.Error().Detail, "broken");
    }
}

// Does the same mapping as the exception factory, but returns the record and throws nothing.
TEST_F(ErrorsTest, SetLastWOCErrorFromException)
{
    const TWOCError foreign = SetLastWOCErrorFromException(std::logic_error("bad"), "T.A");
    EXPECT_EQ(foreign.Code, 2);
    EXPECT_EQ(foreign.Detail, "bad");
    EXPECT_EQ(foreign.WideDetail, QStringLiteral("std::logic_error"));
    const TWOCError own =
        SetLastWOCErrorFromException(EWOCException::CreateCode(109, "T.Old", "c"), "T.B");
    EXPECT_EQ(own.Code, 109);
    EXPECT_EQ(own.SourceTag, "T.B");
    // Creating the inner exception had already stored "T.Old". The newer tag shows that the
    // converted record replaced it.
    EXPECT_EQ(GetLastWOCError().SourceTag, "T.B");
    const TWOCError fromPtr = SetLastWOCErrorFromException(std::make_exception_ptr(1.5), "T.C");
    EXPECT_EQ(fromPtr.Code, 2);
}

TEST_F(ErrorsTest, CartItemErrors)
{
    // Each message comes as a finished HTML list item, with its number filled in from args. Page
    // errors without an argument keep their %d, and 3007 is not among the known codes.
    const struct {
        int32_t code;
        TVarRecArray args;
        QString message;
    } cases[] = {
        {3001, {}, QStringLiteral("<li>The product is empty.</li>")},
        {3002, {}, QStringLiteral("<li>Page %d is empty.</li>")},
        {3003, {20}, QStringLiteral("<li>Please add additional photos to the dvd show. At least 20 pictures are required.</li>")},
        {3004, {99}, QStringLiteral("<li>Too many photos were added to the dvd show. The maximum amount of photos is 99.</li>")},
        {3005, {}, QStringLiteral("<li>The photobook is empty.</li>")},
        {3006, {}, QStringLiteral("<li>The calendar is empty</li>")},
        {3008, {}, QStringLiteral("<li>The product is incomplete. There is at least one image-placeholder empty!</li>")},
    };
    TCartItemErrors list;
    // Level 0 stands for an empty list; every error in the table has level 2.
    EXPECT_EQ(list.GetWorstLevel(), 0);
    EXPECT_EQ(list.GetHtmlList(), QStringLiteral("<ul></ul>"));
    for (const auto& c : cases) {
        TCartItemError item(c.code, c.args);
        EXPECT_EQ(item.GetMessage(), c.message);
        EXPECT_EQ(item.GetErrorLevel(), 2);
        list.Add(c.code, c.args);
    }
    EXPECT_EQ(list.Count(), 7);
    EXPECT_EQ(list.GetWorstLevel(), 2);
    // The index starts at zero, so 2 is the third error added.
    EXPECT_EQ(list.GetError(2)->Code(), 3003);
    TCartItemErrors one;
    one.Add(3001);
    // GetMessage already includes the li tags and the list puts its own around each message, so
    // they appear twice in the expected text.
    EXPECT_EQ(one.GetHtmlList(), QStringLiteral("<ul><li><li>The product is empty.</li></li></ul>"));

    try {
        // The constructor looks up the message, so an unknown code raises an error at once. That
        // error carries 3000 and not the code asked for.
        TCartItemError bad(3007);
        FAIL();
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 3000);
        EXPECT_EQ(e.Error().SourceTag, "TCartItemErrors.GetErrorMessage");
    }
}

TEST_F(ErrorsTest, GraphicsStatusNames)
{
    // Takes samples from 0 to 20 and one value beyond each end; values outside the range read
    // "Unknown".
    const std::pair<int, const char*> cases[] = {
        {0, "Ok"}, {1, "GenericError"}, {10, "FileNotFound"}, {13, "UnknownImageFormat"},
        {20, "PropertyNotSupported"}, {21, "Unknown"}, {-1, "Unknown"},
    };
    for (const auto& [status, name] : cases)
        EXPECT_EQ(GPStatusToText(status), name) << status;
}

TEST_F(ErrorsTest, DebugCallRaisesAtTheConfiguredPoint)
{
    // Counts in an int, because a uint8_t would wrap from 255 to 0 and the loop would never end.
    for (int point = 0; point < 256; ++point)
        EXPECT_NO_THROW(DebugCall(static_cast<uint8_t>(point))); // GDIP_Raises 0: never

    // From here on only point 8 raises; point 1 below must stay silent.
    LoadConfig("GDIP_Raises=8\n");
    try {
        DebugCall(8);
        FAIL() << "point 8 is configured";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 603);
        EXPECT_EQ(e.Error().SourceTag, "VerySimpleLoadGdiPlusBitmapFromFile");
        // 603 is an image code, so the detail starts with the system report: code, tag, then the
        // original detail "DebugCall".
        EXPECT_TRUE(e.Error().Detail.startsWith("Code=603\r\nVerySimpleLoadGdiPlusBitmapFromFile\r\nDebugCall\r\n"));
        EXPECT_EQ(e.Error().WideDetail, QStringLiteral("DebugCall"));
    }
    EXPECT_NO_THROW(DebugCall(1));

    // Only the low byte of the setting counts: 258 = 256 + 2 selects point 2. That point raises
    // its own code and tag.
    LoadConfig("GDIP_Raises=258\n");
    try {
        DebugCall(2);
        FAIL() << "258 selects point 2";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 601);
        EXPECT_EQ(e.Error().SourceTag, "GetCroppedBitmap");
    }
    // Code and tag can be given by the caller, but the configured point still decides whether
    // anything is raised.
    EXPECT_THROW(DebugCall(2, 999, "Own.Point"), EWOCException);
}

// A receiver of message 1398 as the main window will be one.
class Receiver : public QObject, public IAppMessageReceiver {
public:
    // Records what it was asked to show and on which thread. The returned 4 is the dialog's answer
    // and differs from the 0 that callers get when there is no window.
    int ShowAppMessage(int32_t code, const TErrorMsgParams& params) override
    {
        lastCode = code;
        lastParams = params;
        handledOn = QThread::currentThread();
        ++calls;
        return 4;
    }

    std::atomic<int> calls{0};
    int32_t lastCode = 0;
    TErrorMsgParams lastParams;
    QThread* handledOn = nullptr;

protected:
    bool event(QEvent* e) override
    {
        // DispatchAppMessage picks out the message and calls ShowAppMessage on this object.
        // Without this override the event would end in QObject::event and no answer would be
        // given.
        if (DispatchAppMessage(e, *this))
            return true;
        return QObject::event(e);
    }
};

// Without a message window the calls return 0 at once. With one they return the receiver's answer,
// also when they come from another thread.
TEST_F(ErrorsTest, ShowAppMessageDlg)
{
    const TWOCError error = MakeWOCError(212, "T");
    EXPECT_EQ(ShowAppMessageDlg(error, "text", {TAppMsgDlgBtn::bRetry, TAppMsgDlgBtn::bCancel}), 0);
    EXPECT_EQ(ShowWOCError(error), 0);

    Receiver receiver;
    SetAppMessageWindow(&receiver);
    EXPECT_EQ(GetAppMessageWindow(), &receiver);
    EXPECT_EQ(ShowAppMessageDlg(error, "text", {TAppMsgDlgBtn::bRetry, TAppMsgDlgBtn::bCancel}), 4);
    EXPECT_EQ(receiver.lastCode, 212);
    EXPECT_EQ(receiver.lastParams.Text, "text");
    EXPECT_EQ(receiver.lastParams.Buttons,
              (std::vector<TAppMsgDlgBtn>{TAppMsgDlgBtn::bRetry, TAppMsgDlgBtn::bCancel}));
    // The parameters of the last message stay available after the call.
    EXPECT_EQ(GetErrorMsgParams().Text, "text");

    EXPECT_EQ(ShowWOCError(error), 4);
    // ShowWOCError builds the text from the error itself and offers an OK button only.
    EXPECT_EQ(receiver.lastParams.Text, GetWOCErrorText(error));
    EXPECT_EQ(receiver.lastParams.Buttons, std::vector<TAppMsgDlgBtn>{TAppMsgDlgBtn::bOK});

    // From a worker: the main thread answers while the worker waits.
    auto worker = std::async(std::launch::async, [&] { return ShowWOCError(MakeWOCError(40, "W")); });
    ASSERT_TRUE(test::WaitUntil([&] {
        return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }, 10000));
    EXPECT_EQ(worker.get(), 4);
    EXPECT_EQ(receiver.lastCode, 40);
    // The receiver ran on the thread of this test, not on the worker that asked.
    EXPECT_EQ(receiver.handledOn, QThread::currentThread());

    // Removed while the receiver still exists; afterwards the calls return 0 again.
    SetAppMessageWindow(nullptr);
    EXPECT_EQ(ShowWOCError(error), 0);
}

// The version text depends on platform, major and minor number. Combinations that are not known
// read "unknown" but still show their build.
TEST_F(ErrorsTest, WindowsVersionTexts)
{
    // On the Win32Windows platform only the low 16 bits of the build count: 0x040A08AE gives
    // 0x08AE = 2222. A service pack follows the build after a colon if there is one, and the
    // Win32s row shows no build at all.
    const struct {
        TOSPlatform platform;
        uint32_t major, minor, build;
        const char* sp;
        const char* expected;
    } cases[] = {
        {TOSPlatform::Win32NT, 5, 1, 2600, "Service Pack 2", "Windows XP or .NET server (Build 2600: Service Pack 2)"},
        {TOSPlatform::Win32NT, 5, 0, 2195, "", "Windows 2000 (Build 2195)"},
        {TOSPlatform::Win32NT, 4, 1, 1381, "", "Windows NT 4.0 (Build 1381)"},
        {TOSPlatform::Win32NT, 3, 51, 1057, "", "Windows NT 3.51 (Build 1057)"},
        {TOSPlatform::Win32Windows, 4, 10, 0x040A08AE, "", "Windows 98 (Build 2222)"},
        {TOSPlatform::Win32Windows, 4, 90, 3000, "", "Windows ME (Build 3000)"},
        {TOSPlatform::Win32Windows, 4, 0, 950, "", "Windows 95 (Build 950)"},
        {TOSPlatform::Win32Windows, 4, 5, 1, "", "unknown (Build 1)"},
        {TOSPlatform::Win32NT, 6, 1, 7601, "", "unknown (Build 7601)"},
        {TOSPlatform::Win32s, 5, 1, 1, "", "Windows XP or .NET server"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatWindowsVersionText(c.platform, c.major, c.minor, c.build, c.sp), c.expected);
    // The real system differs from machine to machine, so only the build part is looked for.
    const QByteArray os = GetWindowsVersionText();
    EXPECT_TRUE(os.contains(" (Build ")) << os.toStdString();
    // Agrees with the last line of the system report, which reads GDIObjs=0.
    EXPECT_EQ(CountGDIObjects(), 0);
    EXPECT_FALSE(LoadProcessStatusLibrary());
}

} // namespace
} // namespace woc
