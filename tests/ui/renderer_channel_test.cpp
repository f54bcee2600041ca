// The DVD preview's channel against the real renderer program: the hand-off sequence over the
// real socket, the renderer's pictures, its failure reply without a style file, its end with the
// channel, and a connection of any other process refused.

#include "programs/sildravorender/play_order.h"
#include "ui/products/photobook/renderer_channel.h"
#include "ui/products/photobook/renderer_frames.h"
#include "ui/products/photobook/renderer_hand_off.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace woc {
namespace {

// Passes every request on and keeps its number.
class TRecordingChannel : public IRendererChannel {
public:
    // Keeps only a reference, so the server has to outlive this object.
    explicit TRecordingChannel(TRendererServer& server) : m_server(server) {}
    // The number is noted before the request is passed on, so a request that gets no answer is
    // listed too.
    int64_t Send(int request, int64_t w, int64_t l) override
    {
        Requests.push_back(request);
        return m_server.Send(request, w, l);
    }
    std::vector<int> Requests;

private:
    TRendererServer& m_server;
};

// Runs this thread's event loop until the condition holds, because the server's callbacks arrive
// through it. The condition is tested before the clock, so one that is already true succeeds
// without serving events. The limit is looked at only between rounds and cannot interrupt a
// condition that blocks.
bool ServeUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// A failed ASSERT leaves only this function; the calling test goes on. The file is closed on
// return, so the bytes are on hand for a renderer started afterwards.
void WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Ties the three parts into a loop: HandOff sends requests through Recorder to Server, and Server
// passes the renderer's replies back to HandOff. Tests look at what was recorded on the way, in
// Recorder.Requests, Replies, Pictures and Raised.
class RendererChannelTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        ASSERT_TRUE(QDir(Folder.path()).mkpath(QStringLiteral("files")));
        // A strong red, so that the slide can be told from a black picture by a single pixel.
        QImage red(64, 48, QImage::Format_RGB32);
        red.fill(QColor(220, 30, 30));
        Slide = Folder.filePath(QStringLiteral("slide.png"));
        ASSERT_TRUE(red.save(Slide));
        // Only the play order is written here. The style file is left to the tests, as one of them
        // needs it to be absent.
        WriteFile(Folder.filePath(QStringLiteral("files/sildravopreview.xml")),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<photoshowOrder version=\"1.0\" product=\"DVD\">"
                  "<menu><text>Summer</text></menu><slides count=\"1\"><slide number=\"1\" "
                  "file=\"{Data}/slide.png\"/></slides><discLabel/><inlay/></photoshowOrder>\n");
        // Has to come before StartRenderer, which hands the server's name to the child.
        ASSERT_TRUE(Server.Listen());
        HandOff.PanelPosition = [] { return QPoint(10, 20); };
        HandOff.NowMs = [this] { return uint64_t(Clock.elapsed()); };
        // Lets HandOff keep the event loop going while it waits; without it, neither the
        // connection nor a reply could come in during that time.
        HandOff.ServeEvents = [] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        };
        // Null as long as nobody is connected. Afterwards it is the recorder and not the server
        // itself, so that every request of the hand-off is noted.
        HandOff.FindChannel = [this]() -> IRendererChannel* {
            return Server.Connection() != nullptr ? &Recorder : nullptr;
        };
        // The code is stored first, so it is known even if HandOff.Reply throws. The exception is
        // caught here because it must not pass through Qt's event handling, and its text is kept
        // for the tests.
        Server.OnReply = [this](int code) {
            Replies.push_back(code);
            try {
                HandOff.Reply(code);
            } catch (const std::exception& e) {
                Raised = e.what();
            }
        };
        Server.OnPicture = [this](const QImage& picture) { Pictures.push_back(picture); };
        Server.OnDisconnected = [this] { HandOff.Forget(); };
        // NowMs reads this clock, and QElapsedTimer gives no defined value before its start, so it
        // has to run before the first hand-off.
        Clock.start();
    }

    // Closing the channel comes first, as the renderer ends with it. One that is still running
    // after 5 seconds is killed, and the last wait collects it before the QProcess member is
    // destroyed.
    void TearDown() override
    {
        Server.Close();
        if (Renderer.state() != QProcess::NotRunning && !Renderer.waitForFinished(5000))
            Renderer.kill();
        Renderer.waitForFinished(5000);
    }

    void StartRenderer()
    {
        Renderer.setProgram(QStringLiteral(WOC_SILDRAVORENDER));
        // The slide lies in the data folder the renderer is told.
        Renderer.setArguments({QStringLiteral("--channel"), Server.ServerName(), QStringLiteral("--data"), Folder.path()});
        Renderer.setWorkingDirectory(Folder.path());
        Renderer.start();
        ASSERT_TRUE(Renderer.waitForStarted(10000));
        // The process id exists only once the child runs. It is set before the test serves events
        // again, since without an expected process the server refuses every connection.
        Server.SetPeerProcess(Renderer.processId());
    }

    QTemporaryDir Folder;
    QString Slide;
    TRendererServer Server;
    // Declared after Server because it is built from a reference to it.
    TRecordingChannel Recorder{Server};
    TRendererHandOff HandOff;
    QElapsedTimer Clock;
    QProcess Renderer;
    std::vector<int> Replies;
    std::vector<QImage> Pictures;
    std::string Raised;
};

TEST_F(RendererChannelTest, RealRendererConnectsGetsReadyAndPaintsTheShow)
{
    // Short times bring the first slide soon after the menu, well within ServeUntil's 20 seconds.
    WriteFile(Folder.filePath(QStringLiteral("files/sildravostyle.xml")),
              "<style name=\"Quick\" blendtime=\"0.2\" imagetime=\"0.3\"/>");
    StartRenderer();
    HandOff.WaitForRenderer();
    ASSERT_TRUE(ServeUntil([this] { return Recorder.Requests.size() >= 5; })) << Raised;
    EXPECT_EQ(Replies, std::vector<int>{TRendererHandOff::kReplyReady});
    // The whole sequence is compared, so order matters and an extra request fails as well. The
    // failure tests below see 1125 alone, which shows that the other four go out only after the
    // ready reply.
    EXPECT_EQ(Recorder.Requests, (std::vector<int>{1125, 1227, 1228, 1229, 1224}));
    EXPECT_EQ(Raised, "");

    // The menu, then the red slide: a picture of the asked size that is not all black.
    ASSERT_TRUE(ServeUntil([this] {
        // Looks through all pictures so far, as the menu comes before the slide. The slide's
        // colour of 220, 30, 30 meets both limits, red above 150 and green below 80; black fails
        // the first.
        for (const QImage& p : Pictures)
            if (qRed(p.pixel(p.width() / 2, p.height() / 2)) > 150 && qGreen(p.pixel(p.width() / 2, p.height() / 2)) < 80)
                return true;
        return false;
    }));
    // There is a first picture for certain, since the wait above succeeded only by finding one.
    EXPECT_EQ(Pictures.front().size(), QSize(TRendererHandOff::kPreviewWidth, TRendererHandOff::kPreviewHeight));

    HandOff.Stop();
    Server.Close();
    // The process has to end by itself here; TearDown's kill would hide a renderer that stays.
    EXPECT_TRUE(Renderer.waitForFinished(10000)) << "the renderer ends with its channel";
}

// SetUp wrote a play order but no style file. The renderer still connects and gets 1125, then
// answers with the failure code; HandOff turns it into the exception kept in Raised and sends
// nothing more.
TEST_F(RendererChannelTest, RendererWithoutStyleFileRepliesStyleMissing)
{
    StartRenderer();
    HandOff.WaitForRenderer();
    ASSERT_TRUE(ServeUntil([this] { return !Replies.empty(); }));
    EXPECT_EQ(Replies, std::vector<int>{TRendererHandOff::kReplyStyleMissing});
    EXPECT_NE(Raised.find("(preview could not find style file)"), std::string::npos) << Raised;
    EXPECT_EQ(Recorder.Requests, std::vector<int>{1125});
}

TEST_F(RendererChannelTest, RendererWithABrokenPlayOrderRepliesInternalError)
{
    WriteFile(Folder.filePath(QStringLiteral("files/sildravostyle.xml")), "<style blendtime=\"1\" imagetime=\"2\"/>");
    // Replaces the play order from SetUp with well-formed XML under another root element, which
    // ReadPlayOrder refuses. The style file is present, so the reply cannot be about that.
    WriteFile(Folder.filePath(QStringLiteral("files/sildravopreview.xml")), "<product_def/>");
    StartRenderer();
    HandOff.WaitForRenderer();
    ASSERT_TRUE(ServeUntil([this] { return !Replies.empty(); }));
    EXPECT_EQ(Replies, std::vector<int>{TRendererHandOff::kReplyInternalError});
    EXPECT_NE(Raised.find("(preview: internal error)"), std::string::npos) << Raised;
    EXPECT_EQ(Recorder.Requests, std::vector<int>{1125});
}

TEST_F(RendererChannelTest, ForeignPeerIsRefused)
{
    // The page expects its own child; this test process is not it.
    StartRenderer();
    QLocalSocket intruder;
    intruder.connectToServer(Server.ServerName());
    // Says only that the system took the connection. The server's refusal comes later and is seen
    // as a disconnect.
    ASSERT_TRUE(intruder.waitForConnected(5000));
    bool dropped = false;
    // The server acts on the connection when ServeUntil runs the event loop, so a handler attached
    // here is in time for the drop.
    QObject::connect(&intruder, &QLocalSocket::disconnected, [&dropped] { dropped = true; });
    ASSERT_TRUE(ServeUntil([&] { return dropped; }));
    // The real child still gets in afterwards.
    ASSERT_TRUE(ServeUntil([this] { return Server.Connection() != nullptr; }));
}

// SetPeerProcess is not called in this test, so there is no process whose connection could be
// accepted.
TEST_F(RendererChannelTest, NoExpectedProcessAcceptsNobody)
{
    QLocalSocket intruder;
    intruder.connectToServer(Server.ServerName());
    ASSERT_TRUE(intruder.waitForConnected(5000));
    bool dropped = false;
    QObject::connect(&intruder, &QLocalSocket::disconnected, [&dropped] { dropped = true; });
    ASSERT_TRUE(ServeUntil([&] { return dropped; }));
    EXPECT_EQ(Server.Connection(), nullptr);
    EXPECT_EQ(Server.Send(1125, 1, 0), 0) << "nothing to send on counts as unanswered";
}

TEST(RendererServerTest, ListensUnderALongRuntimeFolder)
{
    // A runtime folder so deep that a socket in it would not fit a socket address: the preview
    // showed "Error: No error" and nothing else.
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // The folder name alone takes 90 bytes, which together with the base path and a socket's name
    // goes beyond the 108 bytes of a Linux socket address.
    const QString deep = base.path() + QLatin1Char('/') + QString(90, QLatin1Char('r'));
    ASSERT_TRUE(QDir().mkpath(deep));
    // A runtime folder has to be accessible to its owner only.
    ASSERT_TRUE(QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", deep.toUtf8());
    TRendererServer server;
    const bool listening = server.Listen();
    // qgetenv gives a null array for an unset variable and an empty one for a set but empty
    // variable, so both states come back as they were. This happens before the ASSERT, because a
    // failure there would leave the long folder to later tests of this process.
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
    ASSERT_TRUE(listening);
    // Staying below 108 leaves room for the terminating zero.
    EXPECT_LT(server.ServerName().toUtf8().size(), 108);
    QLocalSocket peer;
    peer.connectToServer(server.ServerName());
    EXPECT_TRUE(peer.waitForConnected(5000));
}

TEST(RendererFramesTest, FramesAndPicturesRoundTripAndBadOnesAreRefused)
{
    // Two frames in one buffer, the second without payload. Each call has to take exactly one
    // frame off the front, so the buffer is empty after the second. The -5 shows that the sign
    // survives.
    QByteArray buffer = EncodeRendererFrame(1227, EncodeRendererRequest(-5, 7));
    buffer += EncodeRendererFrame(1529);
    uint32_t code = 0;
    QByteArray payload;
    bool bad = false;
    ASSERT_TRUE(TakeRendererFrame(buffer, code, payload, bad));
    int64_t w = 0, l = 0;
    ASSERT_TRUE(DecodeRendererRequest(payload, w, l));
    EXPECT_EQ(code, 1227u);
    EXPECT_EQ(w, -5);
    EXPECT_EQ(l, 7);
    ASSERT_TRUE(TakeRendererFrame(buffer, code, payload, bad));
    EXPECT_EQ(code, 1529u);
    EXPECT_TRUE(buffer.isEmpty());

    QByteArray huge = EncodeRendererFrame(2);
    // Overwrites the length with ff ff ff 7f, which is 2147483647 in little-endian order. The
    // reader must set the bad flag and not wait for that many bytes.
    huge[4] = char(0xff), huge[5] = char(0xff), huge[6] = char(0xff), huge[7] = char(0x7f);
    EXPECT_FALSE(TakeRendererFrame(huge, code, payload, bad));
    EXPECT_TRUE(bad);

    // Unequal sides would reveal a swap of width and height.
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(QColor(1, 2, 3));
    EXPECT_EQ(DecodeRendererPicture(EncodeRendererPicture(picture)), picture);
    // A picture that lacks a single byte gives a null image, not one with an incomplete last row.
    QByteArray cut = EncodeRendererPicture(picture);
    cut.chop(1);
    EXPECT_TRUE(DecodeRendererPicture(cut).isNull());
    EXPECT_TRUE(DecodeRendererPicture(QByteArray(8, '\0')).isNull());
}

TEST(RendererPlayOrderTest, ReadsMenuTextsAndSlidesInOrderAndRefusesOtherFiles)
{
    render::TPlayOrder order;
    ASSERT_TRUE(render::ReadPlayOrder("<photoshowOrder><menu><text>Summer</text><text> </text></menu>"
                                      "<slides><slide file=\"/p/b.jpg\"/><slide file=\"\"/><slide file=\"/p/a.jpg\"/>"
                                      "</slides><discLabel><text>Label</text></discLabel></photoshowOrder>",
                                      order));
    // Of the three texts only "Summer" counts: the second is blank and the third belongs to the
    // disc label.
    EXPECT_EQ(order.MenuTexts, QStringList{QStringLiteral("Summer")}) << "blank texts and the label's are not the menu's";
    // The slide with an empty file name is dropped. The others keep their order in the file, b
    // before a, and are not sorted.
    EXPECT_EQ(order.Slides, QStringList({QStringLiteral("/p/b.jpg"), QStringLiteral("/p/a.jpg")}));
    EXPECT_FALSE(render::ReadPlayOrder("<product_def/>", order));
    // XML that breaks off is refused as a whole, although its root element is the right one.
    EXPECT_FALSE(render::ReadPlayOrder("<photoshowOrder><slides>", order));
    EXPECT_FALSE(render::ReadPlayOrder("", order));
}

// Pictures of the data folder and of the program's folder are stored with their placeholder.
TEST(RendererPlayOrderTest, SlidePathsOfTheDataAndProgramFoldersAreResolved)
{
    // A placeholder counts only at the very start and only with a slash or backslash behind it.
    // Its case does not matter, backslashes become slashes, and a folder that ends in a slash gets
    // no second one. With an empty data folder, or with an unknown placeholder, the stored path
    // comes back unchanged.
    const struct {
        const char* stored;
        const char* data;
        const char* expected;
    } cases[] = {
        {"{Data}/Samples/Beach_01.jpg", "/lab/Data", "/lab/Data/Samples/Beach_01.jpg"},
        {"{Data}\\Samples\\Hills\\Hills_01.jpg", "/lab/Data/", "/lab/Data/Samples/Hills/Hills_01.jpg"},
        {"{data}/a.jpg", "/lab/Data", "/lab/Data/a.jpg"},
        {"{App}/Images/a.png", "/lab/Data", "/opt/photoorder/Images/a.png"},
        {"{Data}/a.jpg", "", "{Data}/a.jpg"},
        {"{Data}a.jpg", "/lab/Data", "{Data}a.jpg"},
        {"{Data}", "/lab/Data", "{Data}"},
        {"/home/u/{Data}/a.jpg", "/lab/Data", "/home/u/{Data}/a.jpg"},
        {"{Pictures}/a.jpg", "/lab/Data", "{Pictures}/a.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(render::ExpandSlidePath(QString::fromUtf8(c.stored), QString::fromUtf8(c.data),
                                          QStringLiteral("/opt/photoorder")),
                  QString::fromUtf8(c.expected));
    }
}

// A show names the pictures lying beside it without a folder; the renderer runs elsewhere.
TEST(RendererPlayOrderTest, BareSlideNamesLieInTheShowsFolder)
{
    // Only a bare name is put into the show's folder. A name with a folder part, an absolute path
    // and ".." stay as they are, "{Data}" still means the data folder, and an empty show folder
    // changes nothing.
    const struct {
        const char* stored;
        const char* show;
        const char* expected;
    } cases[] = {
        {"File_001.jpg", "/home/u/Shows", "/home/u/Shows/File_001.jpg"},
        {"File_001.jpg", "/home/u/Shows/", "/home/u/Shows/File_001.jpg"},
        {"File_001.jpg", "", "File_001.jpg"},
        {"sub/File_001.jpg", "/home/u/Shows", "sub/File_001.jpg"},
        {"..", "/home/u/Shows", ".."},
        {"/pics/a.jpg", "/home/u/Shows", "/pics/a.jpg"},
        {"{Data}/a.jpg", "/home/u/Shows", "/lab/Data/a.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(render::ExpandSlidePath(QString::fromUtf8(c.stored), QStringLiteral("/lab/Data"),
                                          QStringLiteral("/opt/photoorder"), QString::fromUtf8(c.show)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(RendererPlayOrderTest, StyleTimesOutsideTheirRangeKeepTheDefaults)
{
    // The defaults are 1 for the blend time and 4 for the image time. A negative number, 600, a
    // text that is no number and a missing attribute each leave the default in place and the read
    // still succeeds; only another root element makes it fail.
    const struct {
        const char* text;
        bool read;
        double blend, image;
    } cases[] = {
        {"<style blendtime=\"1.5\" imagetime=\"4\"/>", true, 1.5, 4},
        {"<style blendtime=\"-1\" imagetime=\"600\"/>", true, 1, 4},
        {"<style blendtime=\"x\"/>", true, 1, 4},
        {"<other/>", false, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new style for each case, so that the defaults are not those left by the case before.
        render::TRenderStyle style;
        EXPECT_EQ(render::ReadRenderStyle(c.text, style), c.read);
        // Comparing doubles exactly works because 1, 1.5 and 4 have exact binary forms.
        EXPECT_EQ(style.BlendTime, c.blend);
        EXPECT_EQ(style.ImageTime, c.image);
    }
}

} // namespace
} // namespace woc
