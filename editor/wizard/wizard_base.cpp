/*
 * Drives the photo book assistant from its start to the finished book. StartWizard decides whether
 * to open at all, creates the dialog through a replaceable factory and runs it against a host that
 * stands for the editor. Inside the dialog, TWizardNavigation computes which page follows or
 * precedes another from a few flags, while TWizardBase shows pages, checks the selection, asks the
 * user about problems and triggers the build. Next and Back store the input of the page being left
 * before they change page; the book is built on the way to the Finish page, not after it. The
 * current page and the navigation flag together determine the button states.
 */
#include "editor/wizard/wizard_base.h"

#include "editor/wizard/wizard_host.h"

#include "app/catalogue/photobook_generation.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "foundation/log/log.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>
#include <vector>

namespace woc {

namespace {

const char kOffHint[] = "The Photo Album Assistant will not appear for the next construction of the photo album. "
                        "You can re-activate the Photo Album Assistant in program options.";
const char kNoPictures[] = "You have not yet selected any pictures for your photobook.<br><br>You can add pictures "
                           "on the page \"photos\".";
const char kInvalidParameter[] = "Photo Album Assistant: internal error, invalid parameter";

// Custom-button results of the tab questions.
constexpr int32_t kOpenPhotosTab = 1001;
constexpr int32_t kOpenCompositionTab = 1002;
constexpr int32_t kOpenPageLayoutTab = 1003;

// A dialog may lack some of the controls, so a null pointer is ignored here and callers need no
// check of their own.
void SetVisible(QWidget* w, bool on)
{
    if (w)
        w->setVisible(on);
}

void SetEnabled(QWidget* w, bool on)
{
    if (w)
        w->setEnabled(on);
}

// Strips the mnemonic marker, so a tab labelled "&Photos" gives a button labelled "Photos". A null
// tab, or one that is not in the tab widget, gives an empty caption.
QByteArray TabCaption(QTabWidget* tabs, QWidget* tab)
{
    if (!tabs || !tab)
        return {};
    const int index = tabs->indexOf(tab);
    return index < 0 ? QByteArray() : tabs->tabText(index).remove(QLatin1Char('&')).toUtf8();
}

} // namespace

// The constructor calls this once, so a setting changed while the wizard is open has no effect on
// it. The second argument of each getter is the value used when the setting is absent.
TWizardSettings TWizardSettings::Read(const TWOCApp& app)
{
    TWizardSettings s;
    s.FormatSelectionBorderColor = app.GetIntSetting("pb_wizard_formatselectionborder_color", 10136843);
    s.FormatSelectionBorderWidth = app.GetIntSetting("pb_wizard_formatselectionborder_width", 3);
    s.DisallowContinuationWithTooManyPictures =
        app.GetBoolSetting("disallow_wizard_continuation_with_too_many_pictures_selected", false);
    s.ImmediateWarningIfFull = app.GetBoolSetting("wizard_immediate_warning_if_photobook_is_full", true);
    s.GaugeAdditionalPages = app.GetIntSetting("pb_wizard_gauge_additional_pages", 0);
    s.AllowAddWhenFull = app.GetBoolSetting("pb_wizard_allow_add_when_book_already_full", false);
    s.AskAboutDuplicates = app.GetBoolSetting("pb_wizard_add_selection_even_if_duplicate", false);
    s.NavigateThroughSubpages = app.GetBoolSetting("pb_wizard_navigate_trough_subpages", false);
    s.DisableOptimizationMessage = app.GetBoolSetting("pb_wizard_disable_optimization_message", false);
    s.ShowIntroPage = app.GetBoolSetting("pb_wizard_show_intro_page", false);
    s.ShowMaxPagesAtGaugeWhenOnlyOnePicCount =
        app.GetBoolSetting("pb_wizard_show_max_pages_at_gauge_when_only_one_piccount", false);
    s.Version = app.GetIntSetting("pb_wizard_version", 3);
    // This alone does not offer the format choice: the wizard must also have been started with
    // force.
    s.CanChangeFormat = app.GetBoolSetting("pb_wizard_can_change_photobook_format", true);
    return s;
}

// ---- Navigation ----

TWizardPage TWizardNavigation::PageAfterIntro(TWizardPage current) const
{
    // The test on `current` keeps the introduction from leading to itself. Start passes None and
    // so can get Intro, while NextTarget passes Intro and falls through to Inside.
    if (SkipFormatChoice && ShowIntroSetting && HasIntro && current != TWizardPage::Intro)
        return TWizardPage::Intro;
    return TWizardPage::Inside;
}

// With the format choice the path is Intro, FormatSelect, Inside, Cover; without it, Intro leads
// straight to Inside. The cover page is left out when the cover has nothing to fill in, and the
// target is then Finish. Cover itself gives None, because its way forward is Create and not Next.
TWizardPage TWizardNavigation::NextTarget(TWizardPage current, bool coverHasFrames) const
{
    switch (current) {
    case TWizardPage::FormatSelect:
        return PageAfterIntro(current);
    case TWizardPage::Intro:
        if (!SkipFormatChoice && HasFormatSelect)
            return TWizardPage::FormatSelect;
        return PageAfterIntro(current);
    case TWizardPage::Inside:
        return coverHasFrames ? TWizardPage::Cover : TWizardPage::Finish;
    default:
        return TWizardPage::None;
    }
}

// Mirrors NextTarget, and None means there is no page to go back to. Finish ends in the default
// branch, so a built book does not lead back into the wizard.
TWizardPage TWizardNavigation::BackTarget(TWizardPage current) const
{
    switch (current) {
    case TWizardPage::Cover:
        return TWizardPage::Inside;
    case TWizardPage::Inside:
        if (!SkipFormatChoice && HasFormatSelect)
            return TWizardPage::FormatSelect;
        if (HasIntro && ShowIntroSetting)
            return TWizardPage::Intro;
        return TWizardPage::None;
    case TWizardPage::FormatSelect:
        return HasIntro && ShowIntroSetting ? TWizardPage::Intro : TWizardPage::None;
    default:
        return TWizardPage::None;
    }
}

// Decides only the state of the button; Back does not consult it. Inside with SkipFormatChoice
// false is therefore disabled here although BackTarget would name FormatSelect. Without a format
// page the result is false for every page.
bool TWizardNavigation::BackEnabled(TWizardPage current) const
{
    // A format once applied rebuilt the editor's book: the photos page does not lead back to
    // the format choice.
    return current != TWizardPage::Intro && HasFormatSelect &&
           (current != TWizardPage::FormatSelect || ShowIntroSetting) &&
           (current != TWizardPage::Inside || (SkipFormatChoice && ShowIntroSetting));
}

// ---- TWizardBase ----

TWizardBase::TWizardBase(TWOCApp& app, IWizardHost& host, const TWizardControls& controls, bool force)
    : m_app(app), m_host(host), m_c(controls), m_settings(TWizardSettings::Read(app))
{
    m_nav.HasIntro = m_c.IntroPage != nullptr;
    m_nav.HasFormatSelect = m_c.FormatSelectPage != nullptr;
    // An unforced start skips the format choice whatever the setting says. For example, force true
    // with CanChangeFormat true gives false here, and the wizard begins with the introduction or
    // the format page.
    m_nav.SkipFormatChoice = !(force && m_settings.CanChangeFormat);
    m_nav.ShowIntroSetting = m_settings.ShowIntroPage;
}

TWizardBase::~TWizardBase() = default;

// With the format choice, the first page is the introduction if it is both enabled and present,
// else the format page. Without it, PageAfterIntro picks between Intro and Inside; None is passed
// because no page is current yet.
void TWizardBase::Start()
{
    if (!m_nav.SkipFormatChoice) {
        ShowPage(m_settings.ShowIntroPage && m_c.IntroPage ? TWizardPage::Intro : TWizardPage::FormatSelect);
        return;
    }
    m_closeGuard = false;
    ShowPage(m_nav.PageAfterIntro(TWizardPage::None));
}

// Null stands for a page this dialog does not have as well as for None; ShowPage treats both as
// nothing to show.
QWidget* TWizardBase::PageWidget(TWizardPage page) const
{
    switch (page) {
    case TWizardPage::Intro: return m_c.IntroPage;
    case TWizardPage::FormatSelect: return m_c.FormatSelectPage;
    case TWizardPage::Inside: return m_c.InsidePage;
    case TWizardPage::Cover: return m_c.CoverPage;
    case TWizardPage::Finish: return m_c.FinishPage;
    default: return nullptr;
    }
}

void TWizardBase::UpdateButtons()
{
    const TWizardPage p = m_current;
    // The switch-off option is offered only on the introduction of a run without format choice.
    const bool offVisible = p == TWizardPage::Intro && m_nav.SkipFormatChoice;
    SetVisible(m_c.TurnWizardOffCheckbox, offVisible);
    SetVisible(m_c.TurnWizardOffLabel, offVisible);
    SetVisible(m_c.CancelButton, p != TWizardPage::Finish);
    SetVisible(m_c.ReadyButton, p == TWizardPage::Finish);
    SetVisible(m_c.NextButton,
               p == TWizardPage::FormatSelect || p == TWizardPage::Inside || p == TWizardPage::Intro);
    SetVisible(m_c.CreateButton, p == TWizardPage::Cover);
    SetVisible(m_c.BackButton, p != TWizardPage::Finish);
    // Reapplies the remembered state, because the Back and Create conditions depend on the page
    // and on the host's count and may have changed with m_current.
    SetNavigationEnabled(m_navigationEnabled);
}

// Remembers the state so that UpdateButtons can apply it again on another page. Create has an
// extra condition: when the setting forbids too many pictures, 3 left over keep it disabled, while
// 0 or a negative count lets it through. The count is read only during this call, so a change
// shows on the button after the next call.
void TWizardBase::SetNavigationEnabled(bool on)
{
    m_navigationEnabled = on;
    SetEnabled(m_c.NextButton, on);
    SetEnabled(m_c.CreateButton,
               on && (!m_settings.DisallowContinuationWithTooManyPictures || m_host.LeftOverCount() <= 0));
    SetEnabled(m_c.BackButton, on && m_nav.BackEnabled(m_current));
}

void TWizardBase::Closing()
{
    // The checkbox counts as it stands at closing, so a tick removed again before then stores
    // nothing. m_offStored makes repeated calls harmless, and it is set before the message opens,
    // so a call made meanwhile returns here too.
    if (m_offStored || !m_c.TurnWizardOffCheckbox || !m_c.TurnWizardOffCheckbox->isChecked())
        return;
    m_offStored = true;
    // ShowPage may already have shown the hint when the user left the introduction; the shared
    // flag limits it to once per wizard.
    if (!m_offHintShown) {
        m_offHintShown = true;
        m_app.ShowMessageDialog(kOffHint, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
    }
    // A forced start (the user's request) still opens the wizard.
    if (m_app.RegConfig)
        m_app.RegConfig->WriteElementBool("ShowPhotobookWizard", false);
}

void TWizardBase::ShowPage(TWizardPage page)
{
    QWidget* widget = PageWidget(page);
    // Without a widget for the page, the current page, the buttons and the header all stay as they
    // were.
    if (!widget)
        return;
    // This has to run before m_current is overwritten, since it tests the page being left. It only
    // informs the user; Closing stores the choice.
    if (m_current == TWizardPage::Intro && page != TWizardPage::Intro && m_c.TurnWizardOffCheckbox &&
        m_c.TurnWizardOffCheckbox->isChecked() && !m_offHintShown) {
        m_offHintShown = true;
        m_app.ShowMessageDialog(kOffHint, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
    }
    // Must precede UpdateButtons, which derives visibility and the Back state from m_current.
    m_current = page;
    UpdateButtons();
    QString caption;
    QByteArray picture;
    switch (page) {
    case TWizardPage::Intro:
        caption = QStringLiteral("Introduction");
        picture = "WizardIntroduction";
        m_host.LoadXnf(page, QDir(m_app.DataFolder).filePath(QStringLiteral("WizIntro.xnf")));
        break;
    case TWizardPage::FormatSelect:
        picture = "WizardFormatSelection";
        break;
    case TWizardPage::Inside:
        caption = QStringLiteral("Select pictures for your photobook");
        picture = "WizardPictures";
        if (!m_insideVisited)
            m_host.SetUpPhotosPage();
        // Stepping through the tabs keeps the tab reached, once the page was set up.
        if (!(m_settings.NavigateThroughSubpages && m_insideVisited))
            ShowTab(m_c.PhotosTab);
        // Set only after both tests above, which need to know whether this is the first visit. The
        // first visit always opens the photos tab; later ones do so unless stepping through the
        // tabs is on.
        m_insideVisited = true;
        break;
    case TWizardPage::Cover:
        caption = QStringLiteral("Specify cover title and title page");
        picture = "WizardCoverPicture";
        m_host.FillCoverPage();
        break;
    case TWizardPage::Finish:
        caption = QStringLiteral("Your photobook has been created");
        picture = "WizardFinishPage";
        // The three texts are set before WizFinish.xnf is loaded, so they are in place when the
        // page content is read.
        SetTextOverride("PBWizPhotobookSize", m_host.SizeName());
        SetTextOverride("PBWizPhotobookPrice", m_host.PriceText());
        SetTextOverride("PBWizPhotobookFormat", m_host.FormatName());
        m_host.LoadXnf(page, QDir(m_app.DataFolder).filePath(QStringLiteral("WizFinish.xnf")));
        break;
    default:
        break;
    }
    // Every page sets the header, so no page keeps the caption of the one before.
    if (m_c.HeaderButton)
        m_c.HeaderButton->setText(caption);
    else
        m_host.ShowHeaderCaption(caption);
    m_host.ShowHeaderPicture(picture);
    if (m_c.ContentPanel && m_c.ContentPanel->indexOf(widget) >= 0)
        m_c.ContentPanel->setCurrentWidget(widget);
}

void TWizardBase::ShowTab(QWidget* tab)
{
    if (m_c.InsideTabs && tab && m_c.InsideTabs->indexOf(tab) >= 0)
        m_c.InsideTabs->setCurrentWidget(tab);
}

// Moves by `direction` among the visible tabs and returns false at either end, which tells Next
// and Back to leave the page instead. With tabs 0, 1 and 3 visible and 1 current, a step of +1
// goes to position 2, which is tab 3; another step gives position 3, beyond the list of three, and
// returns false.
bool TWizardBase::StepTab(int direction)
{
    QTabWidget* tabs = m_c.InsideTabs;
    if (!tabs)
        return false;
    // Visible tabs in the order the user sees them.
    std::vector<int> visible;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            visible.push_back(i);
    const auto at = std::find(visible.begin(), visible.end(), tabs->currentIndex());
    // Reached when there is no current tab or the current one is hidden; there is no position to
    // step from.
    if (at == visible.end())
        return false;
    const auto pos = at - visible.begin() + direction;
    if (pos < 0 || pos >= qsizetype(visible.size()))
        return false;
    tabs->setCurrentIndex(visible[size_t(pos)]);
    return true;
}

QString TWizardBase::TooManyText() const
{
    return QStringList{LanguageTextOrKey("You have added more images than the photobook can currently contain. You "
                                         "have the following options:"),
                       QString(), LanguageTextOrKey(" - Remove some images in the \"Composition\" tab."),
                       LanguageTextOrKey(" - Change the Layout settings in the \"Page Layout\" tab.")}
        .join(QStringLiteral("<br>"));
}

void TWizardBase::ShowTooMany()
{
    const std::vector<TCustomButtonRec> buttons = {
        {TabCaption(m_c.InsideTabs, m_c.CompositionTab), kOpenCompositionTab},
        {TabCaption(m_c.InsideTabs, m_c.PageLayoutTab), kOpenPageLayoutTab},
    };
    // The dialog has no standard buttons, only the two tab buttons. An answer that matches neither
    // code leaves the current tab as it is.
    const int answer = m_app.ShowMessageDialogW(TooManyText(), mlLeft, mkWarning, {}, 0, 0, {}, {}, buttons);
    if (answer == kOpenCompositionTab)
        ShowTab(m_c.CompositionTab);
    else if (answer == kOpenPageLayoutTab)
        ShowTab(m_c.PageLayoutTab);
}

// True means the user chose to go to a tab, and Next then stays on the page. OK, like any other
// answer, returns false and lets Next continue with a partly empty book.
bool TWizardBase::AskNotFilled()
{
    const QString text =
        QStringList{LanguageTextOrKey("The wizard was unable to completely fill your photobook. You can ignore this and "
                                      "fill empty pages manually. Or you can optimize your photobook now with the "
                                      "following options:"),
                    QString(), LanguageTextOrKey(" - Add more images in the \"Photos\" tab."),
                    LanguageTextOrKey(" - Remove some images in the \"Composition\" tab."),
                    LanguageTextOrKey(" - Change the Layout settings in the \"Page Layout\" tab.")}
            .join(QStringLiteral("<br>"));
    const std::vector<TCustomButtonRec> buttons = {
        {TabCaption(m_c.InsideTabs, m_c.PhotosTab), kOpenPhotosTab},
        {TabCaption(m_c.InsideTabs, m_c.CompositionTab), kOpenCompositionTab},
        {TabCaption(m_c.InsideTabs, m_c.PageLayoutTab), kOpenPageLayoutTab},
    };
    // 512 wide and 384 high: the three tab buttons and OK fit side by side (384 wide cut the
    // first one off).
    const int answer = m_app.ShowMessageDialogW(text, mlLeft, mkConfirmation, {TAppMsgDlgBtn::bOK}, 512, 384, {}, {},
                                                buttons);
    switch (answer) {
    case kOpenPhotosTab: ShowTab(m_c.PhotosTab); return true;
    case kOpenCompositionTab: ShowTab(m_c.CompositionTab); return true;
    case kOpenPageLayoutTab: ShowTab(m_c.PageLayoutTab); return true;
    default: return false;
    }
}

void TWizardBase::Next()
{
    if (m_current == TWizardPage::Inside) {
        // Stepping comes first, so the checks below run only when Next is pressed on the last
        // visible tab.
        if (m_settings.NavigateThroughSubpages && StepTab(1))
            return;
        if (Selection.isEmpty()) {
            m_app.ShowMessageDialog(kNoPictures, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
            return;
        }
        // Without the setting, an overflow does not stop the user: with OverflowCount 5 both this
        // test and the next one fail, and Next goes on without a message.
        if (OverflowCount > 0 && m_settings.DisallowContinuationWithTooManyPictures) {
            ShowTooMany();
            return;
        }
        // AskNotFilled stands last because it opens a dialog; the cheaper conditions must all hold
        // before the user is asked.
        if (!m_settings.DisableOptimizationMessage && !m_host.BookFilled() && OverflowCount == 0 && AskNotFilled())
            return;
    }
    // Kept in a local because ShowPage and Create change m_current, while the decisions below are
    // about the page being left.
    const TWizardPage from = m_current;
    SetNavigationEnabled(false);
    m_host.StoreInput(from);
    TWizardPage target = m_nav.NextTarget(from, from == TWizardPage::Inside && m_host.CoverHasFramesOrText());
    if (from == TWizardPage::FormatSelect) {
        // The format is applied before the next page is shown, so the photos page is set up for
        // the new book and not the previous one.
        m_host.ApplySelectedFormat();
        m_formatChanged = true;
        m_closeGuard = false;
    }
    // Only the flag is set. The buttons follow through UpdateButtons, called by ShowPage or by the
    // last branch, so they are enabled by the rules of the page reached and not of the one left.
    m_navigationEnabled = true;
    // With no cover page to show, the book is built at once; Create shows the Finish page itself.
    if (target == TWizardPage::Finish && from == TWizardPage::Inside)
        Create();
    else if (target != TWizardPage::None)
        ShowPage(target);
    else
        UpdateButtons();
    // Tested after the page change, so m_current is the page reached. The guard is set only once
    // the run works on a settled format, either because the choice was skipped or because a format
    // was applied. The early returns above leave it untouched.
    if (m_current != TWizardPage::Finish && (m_nav.SkipFormatChoice || m_formatChanged))
        m_closeGuard = true;
}

void TWizardBase::Back()
{
    if (m_current == TWizardPage::Inside && m_settings.NavigateThroughSubpages && StepTab(-1))
        return;
    // The input is stored even when there turns out to be no page to go back to. Unlike Next, Back
    // does not check the selection, so an unfinished page can be left this way.
    m_host.StoreInput(m_current);
    const TWizardPage target = m_nav.BackTarget(m_current);
    if (target != TWizardPage::None)
        ShowPage(target);
}

// Stops the fill count first, then stores the input and builds, so that no trial pass is left to
// compete with the real build. Finish is shown only if BuildBook returns normally.
void TWizardBase::Create()
{
    // A second call while a build is still running, for instance from another click, is ignored.
    if (m_building)
        return;
    m_building = true;
    try {
        m_host.StopFillCount();
        m_closeGuard = false;
        m_host.StoreInput(TWizardPage::None);
        LogMessage("TERMINATED");
        // Counted before the build, so an attempt that throws is included.
        ++m_buildCount;
        m_host.BuildBook();
    } catch (...) {
        // Without this reset a failed build would block every later attempt at the test above. The
        // exception still goes on to the caller.
        m_building = false;
        throw;
    }
    m_building = false;
    ShowPage(TWizardPage::Finish);
}

// ---- Start ----

TWizardDialogFactory& WizardDialogFactory()
{
    // Created on first use, so code that registers a factory during static initialisation does not
    // depend on the order of source files. It is empty until something is assigned through the
    // returned reference.
    static TWizardDialogFactory factory;
    return factory;
}

// Returns true when the wizard finished with result 1, was skipped, changed something, or was not
// shown because the user switched it off. False covers a cancelled run as well as a start that was
// impossible: no factory, a price model other than 1, or no dialog.
bool StartWizard(TWOCApp& app, IPhotoBookEditor& editor, int32_t priceModel, bool force)
{
    // Reads the value that Closing writes. A missing entry counts as switched on, and force
    // bypasses the test.
    if (!force && app.RegConfig && !app.RegConfig->GetBoolValue("ShowPhotobookWizard", true))
        return true;
    if (!WizardDialogFactory())
        return false;
    if (priceModel != 1) {
        app.ShowMessageDialog(kInvalidParameter, mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
        return false;
    }
    std::unique_ptr<IWizardDialog> dialog = WizardDialogFactory()();
    if (!dialog)
        return false;
    bool skipped = false;
    bool changed = false;
    // The host holds the editor's lock for the run; a format chosen meanwhile may have replaced
    // the editor, so the book is finished on the one there is now, before the lock ends.
    TEditorWizardHost host(app, editor);
    const int result = dialog->Run(host, force, skipped, changed);
    // Runs whatever the result was, a cancelled run included. The editor is fetched from the host
    // again because `editor` may refer to one that has been replaced.
    if (IPhotoBookEditor* now = host.Editor())
        now->FinishGeneratedBook();
    return result == 1 || skipped || changed;
}

} // namespace woc
