// The settings page over a temporary per-user store: what OK writes is read back from the store
// file itself, so a value written by mistake shows even when it equals the old one's text.
#include "ui/pages/settings_page.h"

#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "ui_fixture.h"

#include "app/core/action_table.h"
#include "foundation/messages/progress.h"

#include <QDialog>
#include <QFile>
#include <QMap>
#include <QCoreApplication>
#include <QMenu>
#include <QSettings>

#include <gtest/gtest.h>

namespace woc {
namespace {

// A port with one wrong character is not cut down to its digits but replaced as a whole: "65a"
// gives "0", not "65". Signs, a leading blank and digits outside ASCII count as wrong too, and an
// empty text also becomes "0".
TEST(SettingsProxyPort, OnlyPlainNumbersStay)
{
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"3128", "3128"}, {"0", "0"}, {"65a", "0"}, {"", "0"}, {"-1", "0"}, {" 80", "0"}, {"+80", "0"}, {"８０", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RepairProxyPort(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;
}

// Restores an environment variable at the end of a test.
class TEnvScope {
public:
    // Whether the variable existed is noted before it is overwritten. The old value alone would
    // not tell, since qgetenv returns an empty array both for an unset variable and for an empty
    // one.
    TEnvScope(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~TEnvScope()
    {
        // A variable that was not set before is removed again, because leaving it set but empty is
        // a different state for whoever reads it.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name has to outlive the scope; the fixture passes string
    // literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Gives each test a filled store, a dialog and a settings page that has already read that store.
// The two environment scopes point the session's configuration and data folders into the temporary
// folder, so an autostart entry made by the page does not land in the user's own session.
class SettingsPageTest : public test::UiTest {
protected:
    SettingsPageTest()
        : m_configHome("XDG_CONFIG_HOME", QFile::encodeName(TempPath(QStringLiteral("xdg-config")))),
          m_dataHome("XDG_DATA_HOME", QFile::encodeName(TempPath(QStringLiteral("xdg-data"))))
    {
        QDir().mkpath(TempPath(QStringLiteral("xdg-config")));
        QDir().mkpath(TempPath(QStringLiteral("xdg-data")));
        // Set before the page is made, because the page decides in its constructor which controls
        // it offers.
        App.Settings.SetValue("usedevcheck", "true");
        App.AutoSaveIntervals = {QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("15"), QStringLiteral("30")};
        // A proxy of the customer's own: the configuration does not follow the system's.
        TRegConfiguration::SetSystemProxyProvider([] { return TSystemProxySettings{}; });
        App.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\",
                                                             "Software\\DemoLab\\Account\\", "");
        TRegConfiguration& config = *App.RegConfig;
        // The known starting values. They are written before the refresh message below, which
        // makes the page read them; the tests compare against these numbers and texts.
        config.WriteElementInt("UndoLevels", 15);
        config.WriteElementInt("StdQuantity", 3);
        config.WriteElement("PBAutoSaveInterval", "15");
        config.WriteElementBool("ExtTypes", true);
        config.WriteElementBool("UseProxyServer", true);
        config.WriteElementBool("SyncIEProxy", false);
        config.WriteElement("ProxyHostname", "proxy.example");
        config.WriteElement("ProxyPort", "8080");
        config.WriteElementInt("DD State", 1);
        config.WriteElementW("MyPicturesPath", TempPath(QStringLiteral("pictures")));
        m_dialog.resize(560, 470);
        m_page = new TSettingsFrame(App, &m_dialog);
        // The path given here is the one that the autostart test looks for in the entry's Exec
        // line.
        m_page->DetectorProgram = [this] { return TempPath(QStringLiteral("program/devcheck")); };
        // The page fills its controls on this message, not in its constructor. Tests send it again
        // to make the page reread the store.
        SendWOCMessage(m_page, kPageRefreshMessage);
    }

    // Every value of the program's key in the store file, by its path below the key.
    QMap<QString, QString> Stored() const
    {
        // Reads the ini file directly and not through App.RegConfig. All values come back as text,
        // so a wrong stored type does not show here; a test that cares about the type has to read
        // it through TRegistry.
        QSettings store(TempPath(QStringLiteral("registry.ini")), QSettings::IniFormat);
        QMap<QString, QString> values;
        // Only names below the program's key are kept; the Account key is left out. The prefix is
        // 28 characters long, so "Software/DemoLab/PhotoOrder/UndoLevels" is listed as
        // "UndoLevels".
        for (const QString& key : store.allKeys())
            if (key.startsWith(QStringLiteral("Software/DemoLab/PhotoOrder/"), Qt::CaseInsensitive))
                values.insert(key.mid(28), store.value(key).toString());
        return values;
    }
    // The names whose value is new or differs, and those whose value is gone.
    static QStringList Changed(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
    {
        QStringList names;
        // Finds new names and differing values. A value written again unchanged is not listed, so
        // a test that wants to see a rewrite must first store something else.
        for (auto it = after.begin(); it != after.end(); ++it)
            if (!before.contains(it.key()) || before.value(it.key()) != it.value())
                names << it.key();
        // The second pass is needed for names that were removed, which the walk over the later
        // state cannot meet.
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!after.contains(it.key()))
                names << it.key();
        // Sorted without regard to case, so that the expected lists do not depend on which pass
        // found a name.
        names.sort(Qt::CaseInsensitive);
        return names;
    }
    // Where the entry is expected: the autostart folder below XDG_CONFIG_HOME, which the fixture
    // has pointed at the temporary xdg-config folder.
    QString AutostartEntry() const
    {
        return TempPath(QStringLiteral("xdg-config/autostart/")) + QLatin1String(kDeviceDetectionRunName)
            + QStringLiteral(".desktop");
    }

    // The provider is shared by the whole process, so the one set in the constructor must not stay
    // for later tests.
    ~SettingsPageTest() override { TRegConfiguration::SetSystemProxyProvider({}); }

    // Declared before the dialog and therefore destroyed after it: the variables keep their
    // temporary values until the dialog is gone, and only then get the old ones back.
    TEnvScope m_configHome;
    TEnvScope m_dataHome;
    QDialog m_dialog;
    TSettingsFrame* m_page = nullptr;
};

// Checks what the page shows after the refresh, then that OK on an untouched page writes just two
// values, the device detection state and the pictures folder.
TEST_F(SettingsPageTest, ShowReadsTheStoreAndOkUntouchedWritesOnlyTheAlwaysWrittenValues)
{
    EXPECT_EQ(m_page->UndoLevels->currentText(), "15");
    EXPECT_EQ(m_page->StdQuantity->currentText(), "3");
    // The store holds the bare "15"; the wording around the number is the page's.
    EXPECT_EQ(m_page->PBAutoSaveInterval->currentText(), "Every 15 min");
    EXPECT_TRUE(m_page->ExtTypes->isChecked());
    EXPECT_EQ(m_page->ProxyPort->text(), "8080");
    EXPECT_EQ(m_page->ProxyHostname->text(), "proxy.example");
    EXPECT_TRUE(m_page->ProxyHostname->isEnabled());
    // This button stands for the stored state 1. The autostart test shows the other two: 2 for
    // always and 0 for never.
    EXPECT_TRUE(m_page->ddAppRunningRadioButton->isChecked());
    EXPECT_EQ(m_page->CurrentTab(), 0);

    const QMap<QString, QString> before = Stored();
    // Stored again with new values behind the page, so a rewrite of either shows.
    App.RegConfig->WriteElementInt("DD State", 0);
    App.RegConfig->WriteElementW("MyPicturesPath", QStringLiteral("/elsewhere"));
    const QMap<QString, QString> moved = Stored();
    m_page->OKButtonClick();
    EXPECT_EQ(m_dialog.result(), 1);
    // OK has put the page's own 1 and pictures path over the 0 and "/elsewhere" stored meanwhile.
    // No other name differs, and the next check shows that the store is back at its starting
    // values.
    EXPECT_EQ(Changed(moved, Stored()), (QStringList{QStringLiteral("DD State"), QStringLiteral("MyPicturesPath")}));
    EXPECT_EQ(Stored(), before);
}

TEST_F(SettingsPageTest, AChangedValueIsWrittenByItsTypeAndOnlyOnce)
{
    const QMap<QString, QString> before = Stored();
    m_page->UndoLevels->setCurrentIndex(m_page->UndoLevels->findText(QStringLiteral("20")));
    // The tag carries the mark of a change: 100 is added to the 1 that the box has at rest. OK
    // writes the marked value and takes the mark off again.
    EXPECT_EQ(m_page->UndoLevels->property("Tag").toInt(), 101);
    m_page->OKButtonClick();
    EXPECT_EQ(Changed(before, Stored()), QStringList{QStringLiteral("UndoLevels")});
    // Read as an integer on purpose, because Stored() turns each value into text and would not
    // tell the number 20 from the string "20".
    TRegistry store;
    ASSERT_TRUE(store.OpenKey(QStringLiteral("\\Software\\DemoLab\\PhotoOrder"), false));
    EXPECT_EQ(store.ReadInteger(QStringLiteral("UndoLevels")), 20);
    store.CloseKey();
    EXPECT_EQ(App.RegConfig->GetIntValue("UndoLevels", 0), 20);
    // The mark is spent: the next OK after a reload writes nothing new.
    EXPECT_EQ(m_page->UndoLevels->property("Tag").toInt(), 1);

    // Changes made while the page fills itself are no user's changes.
    App.RegConfig->WriteElementInt("UndoLevels", 5);
    SendWOCMessage(m_page, kPageRefreshMessage);
    // The refill really moves the box from 20 to 5, so a page that took its own filling for a
    // user's change would show 101 on the next line.
    EXPECT_EQ(m_page->UndoLevels->currentText(), "5");
    EXPECT_EQ(m_page->UndoLevels->property("Tag").toInt(), 1);
}

TEST_F(SettingsPageTest, CancelWritesNothing)
{
    const QMap<QString, QString> before = Stored();
    m_page->UndoLevels->setCurrentIndex(0);
    // The detection state is a value that OK writes even without a change, so it is the one most
    // likely to slip through on Cancel.
    m_page->ddNeverRadioButton->setChecked(true);
    m_page->CancelButtonClick();
    EXPECT_EQ(m_dialog.result(), 2);
    EXPECT_EQ(Stored(), before);
}

TEST_F(SettingsPageTest, APastedPortThatIsNoNumberBecomesZero)
{
    // Switching the proxy off greys the fields that belong to it, and switching it on again frees
    // them.
    m_page->UseProxyServer->setChecked(false);
    EXPECT_FALSE(m_page->ProxyPort->isEnabled());
    EXPECT_FALSE(m_page->PassLabel->isEnabled());
    m_page->UseProxyServer->setChecked(true);
    EXPECT_TRUE(m_page->ProxyPort->isEnabled());
    // The box is back at the checked state it started with and is marked all the same: the mark
    // records that a change happened, it does not compare with the stored value.
    EXPECT_EQ(m_page->UseProxyServer->property("Tag").toInt(), 106);
    // Set as a whole text, past the key handler, as pasting does. The repair therefore has to work
    // on the text change itself.
    m_page->ProxyPort->setText(QStringLiteral("65a"));
    EXPECT_EQ(m_page->ProxyPort->text(), "0");
    m_page->ProxyPort->setText(QStringLiteral("3128"));
    EXPECT_EQ(m_page->ProxyPort->text(), "3128");

    // Typing lets only digits through; the host name refuses characters beyond ASCII.
    char16_t letter = u'a', digit = u'7', umlaut = u'\u00FC', plain = u'p';
    // The handlers get the character by reference and swallow it by setting it to 0; a character
    // they let through keeps its value.
    m_page->ProxyPort->OnWideKeyPress(m_page->ProxyPort, letter);
    m_page->ProxyPort->OnWideKeyPress(m_page->ProxyPort, digit);
    m_page->ProxyHostname->OnWideKeyPress(m_page->ProxyHostname, umlaut);
    m_page->ProxyHostname->OnWideKeyPress(m_page->ProxyHostname, plain);
    EXPECT_EQ(letter, 0);
    EXPECT_EQ(digit, u'7');
    EXPECT_EQ(umlaut, 0);
    EXPECT_EQ(plain, u'p');

    m_page->OKButtonClick();
    // Only the last text counts: the 0 that stood in the field for a while was never stored.
    EXPECT_EQ(App.RegConfig->GetIntValue("ProxyPort", 0), 3128);
    EXPECT_TRUE(App.RegConfig->GetBoolValue("UseProxyServer", false));
}

// Follows the choice both ways. Always stores 2 and creates the autostart entry; never stores 0,
// and after that OK the entry's file is gone.
TEST_F(SettingsPageTest, StartingWithTheSessionMakesTheAutostartEntryAndNeverRemovesIt)
{
    m_page->ShowTab(3);
    ASSERT_TRUE(App.RegConfig->IsAdmin);
    EXPECT_TRUE(m_page->ddAlwaysRadioButton->isEnabled());
    m_page->ddAlwaysRadioButton->setChecked(true);
    m_page->OKButtonClick();
    EXPECT_EQ(App.RegConfig->GetIntValue("DD State", -1), 2);
    QFile entry(AutostartEntry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << AutostartEntry().toStdString();
    const QString text = QString::fromUtf8(entry.readAll());
    entry.close();
    // The path stands in quotation marks, so that a folder name with blanks remains one argument
    // of the command.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + TempPath(QStringLiteral("program/devcheck")) + QLatin1Char('"'))) << text.toStdString();

    // Rereading the store brings the saved 2 back as the checked button, so the later change to
    // never starts from a loaded page and not from the leftover click.
    SendWOCMessage(m_page, kPageRefreshMessage);
    EXPECT_TRUE(m_page->ddAlwaysRadioButton->isChecked());
    m_page->ddNeverRadioButton->setChecked(true);
    m_page->OKButtonClick();
    EXPECT_EQ(App.RegConfig->GetIntValue("DD State", -1), 0);
    EXPECT_FALSE(QFile::exists(AutostartEntry()));
}

TEST_F(SettingsPageTest, TheResetButtonFollowsTheStoredAnswers)
{
    // Reads the label at each call, since the test looks at it before and after the text changes.
    const auto label = [this] { return m_page->ResetMessagesLabel->WideCaption(); };
    EXPECT_FALSE(m_page->ResetMessageButton->isEnabled());
    EXPECT_TRUE(label().contains(QLatin1String(kAllMessagesShownText)));

    App.RegConfig->SetMessageAnswer("ImageViewRotationInfoBar", 1);
    // The answer was stored behind the page's back. Leaving the first tab and coming back makes
    // the page look at the stored answers again.
    m_page->ShowTab(1);
    m_page->ShowTab(0);
    EXPECT_TRUE(m_page->ResetMessageButton->isEnabled());
    EXPECT_FALSE(label().contains(QLatin1String(kAllMessagesShownText)));
    EXPECT_TRUE(label().startsWith(QLatin1String(kResetMessagesText)));

    // The button removes the stored answer and then updates itself and the label at once, without
    // another change of tab.
    m_page->ResetMessageButtonClick();
    EXPECT_FALSE(App.RegConfig->HasMessageAnswer("ImageViewRotationInfoBar"));
    EXPECT_FALSE(m_page->ResetMessageButton->isEnabled());
    EXPECT_TRUE(label().contains(QLatin1String(kAllMessagesShownText)));
}

TEST_F(SettingsPageTest, TheSettingsListDecidesWhatIsOffered)
{
    EXPECT_FALSE(m_page->DevDetectionTabButton->isHidden());
    EXPECT_TRUE(m_page->StdFormat->isHidden());
    EXPECT_TRUE(m_page->DoOptimizePrintRadioButton->isHidden());
    EXPECT_TRUE(m_page->AutoDisconnect->isHidden()); // not supported unless the settings say so

    // The settings are changed only now, so the existing page keeps what it offers and a second
    // one has to be made to see the effect.
    App.Settings.SetValue("usedevcheck", "false");
    App.Settings.SetValue("supportcustomownpicturespath", "0");
    App.Settings.SetValue("support_auto_disconnect", "1");
    App.Settings.SetValue("show_tour", "0");
    // Checked before any refresh message, which shows that the constructor already hides the
    // controls. Being a local, this frame is gone before the fixture's dialog is destroyed.
    TSettingsFrame other(App, &m_dialog);
    EXPECT_TRUE(other.DevDetectionTabButton->isHidden());
    EXPECT_TRUE(other.CustomPicturePathEdit->isHidden());
    EXPECT_TRUE(other.CustomPathButton->isHidden());
    EXPECT_FALSE(other.AutoDisconnect->isHidden());
    EXPECT_TRUE(other.ShowTour->isHidden());

    // Without the pictures folder on offer, OK leaves it alone.
    SendWOCMessage(&other, kPageRefreshMessage);
    // Compares by value: a hidden path field written back as an empty text would show up here as a
    // changed MyPicturesPath.
    const QMap<QString, QString> before = Stored();
    other.OKButtonClick();
    EXPECT_EQ(Changed(before, Stored()), QStringList{});
}

// Records what the designer's menu sends on: the progress and the payment page reach the main
// window by message.
class TMainWindowStandIn : public QObject {
public:
    QList<std::pair<int, intptr_t>> Received; // message, wParam or progress kind
    bool event(QEvent* event) override
    {
        if (TWOCMessage* message = AsWOCMessage(event)) {
            const int msg = message->Msg();
            // For a progress message the kind is the low byte of LParam, so the rest is masked
            // off; for the others WParam is kept.
            Received.push_back({msg, msg == kAppProgressMessage ? (message->LParam & 0xFF) : message->WParam});
            return true;
        }
        return QObject::event(event);
    }
};

TEST_F(SettingsPageTest, TheDesignersMenuOpensEachWindowItNames)
{
    auto* menu = m_page->findChild<QMenu*>(QStringLiteral("DebugDlgPopupMenu"));
    ASSERT_NE(menu, nullptr);
    // Finds an entry by its exact text and reports whether there was one, so a missing or renamed
    // entry fails at the ASSERT instead of passing without any effect.
    const auto trigger = [menu](const char* text) {
        for (QAction* action : menu->actions())
            if (action->text() == QString::fromUtf8(text)) {
                action->trigger();
                return true;
            }
        return false;
    };
    TMainWindowStandIn window;
    // The receivers and the callback below point at locals of this test and are therefore cleared
    // at its end.
    SetAppProgressWindow(&window);
    SetNamedReceiver(kMainWindowReceiverName, &window);
    QList<int32_t> actions;
    App.ActionCallback = [&](int32_t action, const QStringList&) {
        actions << action;
        return true;
    };

    const struct {
        const char* entry;
        int kind;
        const char* caption;
    } progress[] = {{"Progress-Dlg - ImageView", 10, "psLoadImageView"},
                    {"Progress-Dlg - Dateioperation", 9, "psCartAction"},
                    {"Progress-Dlg - Serverkomm.", 3, "psNetProgress"}};
    for (const auto& c : progress) {
        SCOPED_TRACE(c.entry);
        // Emptied in each round, because the comparison expects exactly one message and not the
        // sum of the rounds.
        window.Received.clear();
        ASSERT_TRUE(trigger(c.entry));
        // Serves the event queue, so that a posted message has arrived before the list is
        // compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(window.Received, (QList<std::pair<int, intptr_t>>{{kAppProgressMessage, c.kind}}));
        EXPECT_EQ(GetAppProgressData().Caption, QByteArray(c.caption));
        EXPECT_FALSE(GetAppProgressData().OnCancel); // the program's own cancel ends it
    }

    // Drops any earlier question, so that Asked[0] is the one opened by this entry.
    Asked.clear();
    ASSERT_TRUE(trigger("Info-Dialog anpassen"));
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.startsWith(QLatin1String("DESIGNER: ")));
    EXPECT_EQ(Asked[0].Params.Width, 1024);
    EXPECT_EQ(Asked[0].Params.Buttons.size(), size_t(TAppMsgDlgBtn::bSkip) + 1); // one of every kind

    // This entry does not send a message to the window but goes through the action callback, which
    // records the number.
    ASSERT_TRUE(trigger("AutoSave-Dlg"));
    EXPECT_EQ(actions, QList<int32_t>{kActAutoSaveDialog});

    window.Received.clear();
    ASSERT_TRUE(trigger("OnlinePayment-Dlg (FormBasedPayment)"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Received, (QList<std::pair<int, intptr_t>>{{kPaymentPageMessage, 1}}));

    SetNamedReceiver(kMainWindowReceiverName, nullptr);
    SetAppProgressWindow(nullptr);
    App.ActionCallback = {};
}

} // namespace
} // namespace woc
