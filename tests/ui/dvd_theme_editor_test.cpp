// The DVD show's theme page: the combos from the options file, the default theme and its times,
// the warning picture of effects, the preview players and the check of the stored choices.

#include "editor/photobook/dvd_show_options.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "model/documents/dvd_show_document.h"
#include "ui/products/dvd/dvd_theme_editor.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_text_controls.h"
#include "ui/products/dvd/preview_player.h"
#include "ui_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMediaPlayer>
#include <QThread>

namespace woc {
namespace {

// Records what the editor asks of its players; completion as the real one gives it.
struct TPlayerLog {
    // Counted by the fixture's factory, not by the player, so it tells how many players the editor
    // asked for.
    int Made = 0;
    QStringList Opened;
    int Plays = 0;
    int Stops = 0;
    // The widget handed over with the latest request for a player.
    QWidget* Display = nullptr;
};

// Writes into a log owned by the fixture, so the counts outlive each player the editor throws
// away. It never completes by itself: only Stop does that.
class TFakePlayer : public IPreviewPlayer {
public:
    explicit TFakePlayer(TPlayerLog& log) : m_log(log) {}
    void Open(const QString& file) override { m_log.Opened << file; }
    void Play() override { ++m_log.Plays; }
    void Stop() override
    {
        // Counted before the callback, which runs inside Stop and may lead the editor to let go of
        // this player. Nothing here touches the object afterwards.
        ++m_log.Stops;
        if (OnCompleted)
            OnCompleted();
    }

private:
    TPlayerLog& m_log;
};

// The defaults Classic and Cut stand second in their lists, so a combo that simply showed its
// first entry would be noticed. Only Lively has a clip and a still, and only PanZoom has a
// warning; the tests rely on these differences.
constexpr char kOptions[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<DVDShowOptions>
  <parameter internal_name="Theme" dispname="Theme" default="Classic">
    <option internal_name="Lively" dispname="Lively" style="{Data}\Documents\DVDShowLively.xml"
            dispavi="{Data}\lively.webm" stillImage="{Data}\Images\picture_added.png"/>
    <option internal_name="Classic" dispname="Classic" style="{Data}\Documents\DVDShowClassic.xml"/>
  </parameter>
  <parameter internal_name="TransitionStyle" dispname="Transition style" default="Cut">
    <option internal_name="Crossfade" dispname="Crossfade"/>
    <option internal_name="Cut" dispname="Hard cut"/>
  </parameter>
  <parameter internal_name="Effect" dispname="Effect" default="None">
    <option internal_name="None" dispname="No effect"/>
    <option internal_name="PanZoom" dispname="Pan and zoom" warning="Edges are cropped."/>
  </parameter>
</DVDShowOptions>)";

// Keeps the show, the frame and the player log, while each test owns its editor. Players are
// fakes, so no test of this fixture needs a video file or a media backend.
class DVDThemeEditorTest : public test::UiTest {
protected:
    DVDThemeEditorTest()
    {
        const QString file = test::DemoDataPath("Documents/DemoDVDShow.xml");
        int64_t version = 11000;
        EXPECT_TRUE(Show.LoadFromFile(file, file, version, -1, -1, {}));
    }

    // Parses anew on every call, so the data object and the editor of a test get equal but
    // separate lists.
    TDVDShowOptions Options() const
    {
        return ParseDVDShowOptions(TXMLDocument::Parse(kOptions)->DocumentNode(), false);
    }

    // An editor on the show's theme page with its frame attached.
    std::unique_ptr<TDVDThemeEditor> Open(std::shared_ptr<TDVDThemeEditorData> data)
    {
        // Page 0 is the theme page. The factory records the display and hands out a fake each time
        // the editor wants a player.
        auto editor = std::make_unique<TDVDThemeEditor>(Show.Pages.GetItem(0), Options(), [this](QWidget* display) {
            ++Players.Made;
            Players.Display = display;
            return std::make_unique<TFakePlayer>(Players);
        });
        editor->SetData(std::move(data));
        // The frame stays with the fixture while the editor goes back to the test, whose local
        // variable is destroyed first. Here the editor therefore ends before its frame.
        Frame = std::make_unique<TDVDThemeEditorFrame>(nullptr);
        Frame->Attach(editor.get());
        return editor;
    }

    static QStringList Items(const QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    TDVDShowDocument Show;
    std::unique_ptr<TDVDThemeEditorFrame> Frame;
    TPlayerLog Players;
};

TEST(DVDRunningTime, ThePagesShowABlankBetweenEachNumberAndItsUnit)
{
    // A blank that is already there is not doubled: "1 hr, 2min" gains one only before "min". An
    // empty text stays empty.
    const struct {
        const char* show;
        const char* shown;
    } cases[] = {
        {"55sec", "55 sec"},
        {"1 hr, 2min, 5sec", "1 hr, 2 min, 5 sec"},
        {"2 hrs, 10min", "2 hrs, 10 min"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.show);
        EXPECT_EQ(RunningTimeCaption(QString::fromLatin1(c.show)), QString::fromLatin1(c.shown));
    }
}

TEST_F(DVDThemeEditorTest, AShowWithoutAThemeGetsTheDefaultAndItsTimesInFileOrderedCombos)
{
    // No Params are set, so theme, transition and effect all have to come from the defaults of the
    // options.
    auto data = std::make_shared<TDVDThemeEditorData>(Options());
    data->Title = QStringLiteral("Summer");
    auto editor = Open(data);
    // The editor finds the show through the page it was given, and passes it on to the data.
    EXPECT_EQ(editor->Show, &Show);
    EXPECT_EQ(data->Document, &Show);
    // The combos list the display names in file order, neither sorted nor with the default moved
    // to the front.
    EXPECT_EQ(Items(Frame->ThemeComboBox), (QStringList{"Lively", "Classic"}));
    EXPECT_EQ(Items(Frame->TransitionStyleComboBox), (QStringList{"Crossfade", "Hard cut"}));
    EXPECT_EQ(Items(Frame->EffectComboBox), (QStringList{"No effect", "Pan and zoom"}));
    EXPECT_EQ(Frame->ThemeComboBox->currentText(), "Classic");
    EXPECT_EQ(Frame->TransitionStyleComboBox->currentText(), "Hard cut");
    EXPECT_EQ(Frame->DVDTitleEdit->WideText(), "Summer");
    // Classic: 1.5 s blends, 4 s per picture.
    EXPECT_EQ(Frame->TimePerImageEdit->WideText(), "4.0");
    EXPECT_EQ(Frame->TransitionTimeEdit->WideText(), "1.5");
    // Times are stored in ten-thousandths of a second: 4.0 s is 40000.
    EXPECT_EQ(Show.ImageTime, 40000);
    EXPECT_EQ(data->TimePerImage, 40000);
    EXPECT_EQ(Frame->PictureCountLabel->WideCaption(), QString::number(Show.ImageCount) + " pictures");
    EXPECT_EQ(Frame->EstimatedTimeLabel->WideCaption(), Show.GetRunningTimeText());
    EXPECT_TRUE(editor->Loaded);

    // Another theme: its style's times and the stored choice.
    Frame->ThemeComboBox->setCurrentIndex(0);
    // Moving from index 1 to 0 makes the combo signal a change, which stores the internal name and
    // loads the style's times.
    EXPECT_EQ(data->GetParam("Theme"), "Lively");
    // Missing choices are added in the order of the options, which puts Theme first; a changed
    // choice is found at the end of the list.
    EXPECT_EQ(data->Params.back().first, "Theme");
    EXPECT_EQ(Frame->TimePerImageEdit->WideText(), "2.5");
    EXPECT_EQ(Frame->TransitionTimeEdit->WideText(), "0.5");
    EXPECT_FALSE(Frame->ThemeImage->isHidden()) << "the theme's still picture is shown";
}

TEST_F(DVDThemeEditorTest, TheWarningPictureFollowsTheEffect)
{
    auto editor = Open(std::make_shared<TDVDThemeEditorData>(Options()));
    // Index 1 is PanZoom, the one option with a warning text; that text becomes the picture's tool
    // tip.
    Frame->EffectComboBox->setCurrentIndex(1);
    EXPECT_FALSE(Frame->PanZoomWarningImage->isHidden());
    EXPECT_EQ(Frame->PanZoomWarningImage->toolTip(), "Edges are cropped.");
    Frame->EffectComboBox->setCurrentIndex(0);
    EXPECT_TRUE(Frame->PanZoomWarningImage->isHidden());
}

TEST_F(DVDThemeEditorTest, PlayStopPlayMakesANewPlayerAndAnAreaWithoutVideoDoesNothing)
{
    auto data = std::make_shared<TDVDThemeEditorData>(Options());
    // Lively is chosen beforehand because it is the only option here with a clip.
    data->Params = {{QStringLiteral("Theme"), "Lively"}};
    auto editor = Open(data);
    ASSERT_EQ(Frame->ThemeComboBox->currentText(), "Lively");

    // PlayClick is a toggle: it starts a player when the area is idle and stops the one that is
    // playing.
    editor->PlayClick(TDVDThemeEditor::aTheme);
    EXPECT_TRUE(editor->IsPlaying(TDVDThemeEditor::aTheme));
    EXPECT_EQ(Players.Made, 1);
    EXPECT_EQ(Players.Display, Frame->ThemePreviewPanel);
    ASSERT_EQ(Players.Opened.size(), 1);
    // The options store {Data}\lively.webm; the player must receive the expanded path with a
    // forward slash.
    EXPECT_TRUE(Players.Opened[0].endsWith("/lively.webm")) << Players.Opened[0].toStdString();
    EXPECT_TRUE(Frame->ThemeImage->isHidden());

    editor->PlayClick(TDVDThemeEditor::aTheme);
    EXPECT_FALSE(editor->IsPlaying(TDVDThemeEditor::aTheme));
    // The fake completes inside Stop, so the editor is back to idle and shows the still as soon as
    // the click returns.
    EXPECT_EQ(Players.Stops, 1);
    EXPECT_FALSE(Frame->ThemeImage->isHidden()) << "the still picture again";

    editor->PlayClick(TDVDThemeEditor::aTheme);
    EXPECT_TRUE(editor->IsPlaying(TDVDThemeEditor::aTheme));
    // A stopped player is not started again: the third click asks the factory for a second one,
    // and each of the two was played once.
    EXPECT_EQ(Players.Made, 2);
    EXPECT_EQ(Players.Plays, 2);

    // Classic has no video; neither have the transitions.
    Frame->ThemeComboBox->setCurrentIndex(1);
    // The transition area has no clip for its choice, so the click must neither ask for a player
    // nor count as playing.
    editor->PlayClick(TDVDThemeEditor::aTransition);
    EXPECT_FALSE(editor->IsPlaying(TDVDThemeEditor::aTransition));
    EXPECT_EQ(Players.Made, 2);
}

TEST_F(DVDThemeEditorTest, UnknownChoicesAreRemovedAndMissingOnesGetTheirDefaultsWithLogLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Redirects the temporary folder before the configuration is loaded, so the report log lands
    // in this test's own directory. Declared after dir, it is undone before the directory is
    // deleted.
    test::TTempFolderOverride temp(dir.path());
    test::LoadDebugConfigText(dir.path(), "EnableReportLog=1\n");
    auto data = std::make_shared<TDVDThemeEditorData>(Options());
    // Music is no parameter of the options and has to go; Effect is known, and its value must
    // survive although it is not the default.
    data->Params = {{QStringLiteral("Music"), "Jazz"}, {QStringLiteral("Effect"), "PanZoom"}};
    // Needs neither frame nor player factory: SetData alone checks the stored choices.
    TDVDThemeEditor editor(Show.Pages.GetItem(0), Options());
    editor.SetData(data);
    // The kept choice stays in front, and the defaults follow in the order of the options.
    const std::vector<std::pair<QString, QByteArray>> expected = {
        {"Effect", "PanZoom"}, {"Theme", "Classic"}, {"TransitionStyle", "Cut"}};
    EXPECT_EQ(data->Params, expected);
    const QByteArray log = test::ReadFile(GetReportLogFileName());
    EXPECT_TRUE(log.contains("Removing invalid editor option: Music")) << log.toStdString();
    EXPECT_TRUE(log.contains("Parameter Theme not found. Adding default"));
    EXPECT_TRUE(log.contains("Parameter TransitionStyle not found. Adding default"));
    EXPECT_FALSE(log.contains("Parameter Effect not found"));
    // Logging is a setting of the whole program and must not stay on for later tests.
    ResetDebugConfig();
}

TEST_F(DVDThemeEditorTest, TitleAuthorAndSubtitleReachTheShowAsSavingPairsThem)
{
    auto data = std::make_shared<TDVDThemeEditorData>(Options());
    auto editor = Open(data);
    // Setting the text reaches the data and the show at once, as the checks before SaveToDocument
    // prove.
    Frame->DVDTitleEdit->SetWideText(QStringLiteral("Our summer"));
    Frame->DVDAuthorEdit->SetWideText(QStringLiteral("Zoë"));
    Frame->DVDSubtitleEdit->SetWideText(QStringLiteral("By the sea"));
    EXPECT_EQ(data->Title, "Our summer");
    EXPECT_EQ(data->Author, QStringLiteral("Zoë"));
    EXPECT_EQ(data->Subtitle, "By the sea");
    EXPECT_EQ(Show.Title, "Our summer");
    EXPECT_EQ(Show.Author, QStringLiteral("Zoë"));
    EXPECT_EQ(Show.Subtitle, "By the sea");
    // Saving must leave author and subtitle each in its own field; distinct texts would show the
    // two exchanged.
    editor->SaveToDocument(TPageEditor::TLeave::Customer);
    EXPECT_EQ(Show.Author, QStringLiteral("Zoë"));
    EXPECT_EQ(Show.Subtitle, "By the sea");
}

TEST_F(DVDThemeEditorTest, RegisteredForTheThemeAndPicturePages)
{
    // Installed twice because other tests of the same program may already have done so; a repeated
    // call must do no harm.
    InstallDVDShowEditors();
    InstallDVDShowEditors();
    // The name is given in lower case on purpose: the lookup ignores case.
    const TPageEditorClass* editorClass = FindPageEditorClass("tdvdthemeeditor");
    ASSERT_NE(editorClass, nullptr);
    EXPECT_EQ(editorClass->DataClassName, "TDVDThemeEditorData");
    // The program's data object reads the lab's options file.
    EXPECT_EQ(std::dynamic_pointer_cast<TDVDThemeEditorData>(editorClass->CreateData())->Options.size(), 3u);
    const TPageEditorClass* content = FindPageEditorClass("TDVDContentEditor");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->DataClassName, "TDVDContentData");
    EXPECT_TRUE(content->CreateFrame);
}

// On the designer's area of a 1024-pixel window the theme's column, its combo box, preview and
// Play button stand inside the page, clear of each other (the column ran under the tool column);
// a wide page keeps the full column.
TEST_F(DVDThemeEditorTest, TheThemeColumnFitsANarrowPage)
{
    const auto editor = Open(std::make_shared<TDVDThemeEditorData>());
    Frame->show();
    // The narrow width comes again after the wide one, so the column must also shrink back and not
    // merely start small. Both preview sizes keep the ratio 4:3.
    const struct {
        int width;
        QSize preview;
    } cases[] = {{540, QSize(180, 135)}, {800, QSize(240, 180)}, {540, QSize(180, 135)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Frame->resize(c.width, 460);
        EXPECT_EQ(Frame->ThemePreviewPanel->size(), c.preview);
        EXPECT_EQ(Frame->ThemeImage->size(), c.preview);
        const QRect page = Frame->rect();
        const QList<QWidget*> parts{static_cast<QWidget*>(Frame->ThemeComboBox), Frame->ThemePreviewPanel,
                                    static_cast<QWidget*>(Frame->ThemePlayButton)};
        for (int i = 0; i < parts.size(); ++i) {
            // The position is mapped to the frame, because geometry() is relative to a widget's
            // parent and could not be compared with the page's rectangle.
            const QRect place(parts[i]->mapTo(Frame.get(), QPoint(0, 0)), parts[i]->size());
            EXPECT_TRUE(page.contains(place)) << parts[i]->objectName().toStdString();
            // Starts after i, so each pair is compared once and no part with itself.
            for (int j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
                    << parts[i]->objectName().toStdString() << " and " << parts[j]->objectName().toStdString();
        }
    }
}

// The program's player over Qt Multimedia, without an audio device: a stop completes once and
// the player is freed with its video surface.
TEST(PreviewPlayer, TheMultimediaPlayerCompletesOnceOnStop)
{
    QWidget panel;
    panel.resize(240, 180);
    std::unique_ptr<IPreviewPlayer> player = MakePreviewPlayer(&panel);
    int completed = 0;
    player->OnCompleted = [&] { ++completed; };
    // Whether the missing file is refused here or only later, the player must still accept Play
    // and Stop afterwards.
    try {
        player->Open(test::DemoDataPath("NoSuchPreview.webm"));
    } catch (const std::exception&) {
        // A missing file may be refused at once or only while playing.
    }
    player->Play();
    player->Stop();
    // The second Stop finds nothing left to end and must not call OnCompleted again.
    player->Stop();
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1) << "the video surface lives in the panel";
    // Freeing the player has to take its video surface out of the panel, which itself lives on.
    player.reset();
    EXPECT_TRUE(panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
}

// The lab's shipped previews, as the theme page names them: every option has a still of the
// preview panel's size and a clip the program's player can decode, with a picture and a length.
TEST(PreviewPlayer, EveryShippedOptionHasItsStillAndAPlayableClip)
{
    const auto local = [](const QString& stored) {
        QString path = BackslashToSlash(stored);
        EXPECT_TRUE(path.startsWith(QStringLiteral("{Data}/"))) << stored.toStdString();
        // Cuts the seven characters of "{Data}/"; the check above reports a name that begins
        // differently.
        return test::DemoDataPath(path.mid(7));
    };
    // The media player reports through the event loop, so waiting has to keep processing events.
    // After at most about 20 s the condition is asked once more, and that answer is the result.
    const auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return done();
    };
    const TDVDShowOptions options = ReadDVDShowOptions(test::DemoDataPath("DVDShowOptions.dat"), false);
    int seen = 0;
    for (const TDVDParameter& parameter : options)
        for (const TDVDOption& option : parameter.Options) {
            ++seen;
            SCOPED_TRACE(option.InternalName.toStdString());
            // A missing or unreadable still gives a null image of size 0 x 0, so this also checks
            // that the file is there.
            EXPECT_EQ(QImage(local(option.StillImage)).size(), QSize(240, 180));
            QMediaPlayer player;
            player.setSource(QUrl::fromLocalFile(local(option.DispAvi)));
            // InvalidMedia ends the wait too, so a clip that cannot be decoded fails at once with
            // its error text instead of using up the time limit.
            ASSERT_TRUE(waitFor([&] {
                return player.mediaStatus() == QMediaPlayer::LoadedMedia || player.mediaStatus() == QMediaPlayer::InvalidMedia;
            }));
            EXPECT_EQ(player.mediaStatus(), QMediaPlayer::LoadedMedia) << player.errorString().toStdString();
            EXPECT_TRUE(player.hasVideo());
            // Durations are in milliseconds: at least one second.
            EXPECT_GE(player.duration(), 1000);
        }
    // Without this count an empty options list would pass, since the loops would check nothing.
    EXPECT_EQ(seen, 6);

    // The program's player plays the shortest clip to its end and completes once.
    QWidget panel;
    panel.resize(240, 180);
    std::unique_ptr<IPreviewPlayer> player = MakePreviewPlayer(&panel);
    int completed = 0;
    player->OnCompleted = [&] { ++completed; };
    player->Open(test::DemoDataPath("Images/DVDShow/Effect_None.webm"));
    player->Play();
    // Stop is not called here, so the completion must come from the clip reaching its end.
    EXPECT_TRUE(waitFor([&] { return completed > 0; }));
    EXPECT_EQ(completed, 1);
}

} // namespace
} // namespace woc
