/*
 * Drives the theme page of a DVD show: it turns the options read from a file into combo choices,
 * still pictures and preview videos, and keeps texts and times in step between the controls, the
 * editor's data and the show document. The frame builds the controls and hands their pointers to
 * the editor, which then binds and fills them. A theme choice runs from display name to internal
 * name to option, and from there to the preview area and the data's parameters. Times go from the
 * data to the show once, while loading; after that RefreshTexts copies them from the show back to
 * the data. Each preview area owns at most one player, made on Play and given up when it reports
 * completion.
 */
#include "ui/products/dvd/dvd_theme_editor.h"

#include "app/core/language_texts.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "model/documents/dvd_show_document.h"
#include "ui/products/dvd/dvd_content_editor.h"
#include "ui/products/dvd/preview_player.h"
#include "ui/shell/shell_styles.h"

#include <algorithm>

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <stdexcept>

#include <QRegularExpression>

namespace woc {

namespace {

// These three names serve two lookups: they pick the option file's parameter for each combo, and
// they are the keys of the stored choices in the data. A change here has to match both.
constexpr char kThemeParam[] = "Theme";
constexpr char kTransitionParam[] = "TransitionStyle";
constexpr char kEffectParam[] = "Effect";

// Blank names come back unchanged instead of going through the tag expansion. Items added to the
// combos and names looked up later both pass through here, so they compare equal.
QString Expanded(const QString& displayName)
{
    return displayName.trimmed().isEmpty() ? displayName : ExpandTextTags(displayName, ttLang);
}

// Searches the options of every parameter in file order and returns the first match, so an
// internal name used under two parameters gives the earlier one. The pointer leads into the given
// options and holds only while they are not changed.
const TDVDOption* FindOption(const TDVDShowOptions& options, const QByteArray& internalName)
{
    for (const TDVDParameter& parameter : options) {
        for (const TDVDOption& option : parameter.Options) {
            if (option.InternalName == internalName)
                return &option;
        }
    }
    return nullptr;
}

// Times are whole numbers with 10000 to the second, shown with one decimal: 45000 gives "4.5", and
// 5000 gives "0.5". Finer fractions are lost in the text only, not in the stored value.
QString Seconds(int64_t fixed4)
{
    return QString::asprintf("%.1f", double(fixed4) / 10000.0);
}

} // namespace

// ---- Editor ---------------------------------------------------------------------------------

TDVDThemeEditor::TDVDThemeEditor(TPageDef* page)
    : TDVDThemeEditor(page, ReadDVDShowOptions(QString::fromLatin1(kDVDShowOptionsFile), false))
{
}

// Show stays null when there is no page or its document is not a DVD show; the methods that write
// to the show test for that and then work on the data alone.
TDVDThemeEditor::TDVDThemeEditor(TPageDef* page, TDVDShowOptions options, TPreviewPlayerMaker makePlayer)
    : TPageEditor(page), Options(std::move(options)), m_makePlayer(std::move(makePlayer))
{
    if (page != nullptr)
        Show = dynamic_cast<TDVDShowDocument*>(page->GetDocument());
}

// The callbacks hold a pointer to this editor, and the players are destroyed with m_areas after
// this body. Clearing them first keeps a player that reports completion while going away from
// calling PlayerCompleted on an editor already being torn down.
TDVDThemeEditor::~TDVDThemeEditor()
{
    for (TPreviewArea& area : m_areas) {
        if (area.Player)
            area.Player->OnCompleted = nullptr;
    }
}

// The data made here is of the class EditorData() casts to; another class would make that cast
// give null and turn the methods relying on it into no-ops for the data.
TPageEditor::TDataFactory TDVDThemeEditor::GetDataClass() const
{
    return []() -> std::shared_ptr<TPageEditorData> { return std::make_shared<TDVDThemeEditorData>(); };
}

// Null when no data is set or it is of another class, so each caller tests the result.
TDVDThemeEditorData* TDVDThemeEditor::EditorData() const
{
    return dynamic_cast<TDVDThemeEditorData*>(Data.get());
}

void TDVDThemeEditor::SetData(std::shared_ptr<TPageEditorData> data)
{
    // The base goes first because EditorData() reads the base's Data. The parameter has been moved
    // from by then and can't be used to reach the object.
    TPageEditor::SetData(std::move(data));
    if (TDVDThemeEditorData* themeData = EditorData())
        themeData->Document = Show;
}

// Brings the stored parameters in line with the options file: entries the file doesn't know are
// dropped, and missing ones get the file's default. Only parameter names are compared; a stored
// value that no option carries stays as it is.
void TDVDThemeEditor::DataAssigned()
{
    TDVDThemeEditorData* data = EditorData();
    if (data == nullptr)
        return;
    auto known = [&](const QString& name) {
        for (const TDVDParameter& parameter : Options) {
            if (QString::fromLatin1(parameter.InternalName) == name)
                return true;
        }
        return false;
    };
    // Runs from the back so an erase shifts only entries already visited. The test decrements
    // after comparing, which lets the unsigned index stop at 0 and handles an empty list.
    for (size_t i = data->Params.size(); i-- > 0;) {
        if (!known(data->Params[i].first)) {
            LogWide(QStringLiteral("Removing invalid editor option: ") + data->Params[i].first);
            data->Params.erase(data->Params.begin() + qsizetype(i));
        }
    }
    // After this loop each parameter of the file has an entry in the data, so LoadControls finds a
    // value for each combo it selects.
    for (const TDVDParameter& parameter : Options) {
        const QString name = QString::fromLatin1(parameter.InternalName);
        if (!data->HasParam(name)) {
            LogWide(QStringLiteral("Parameter ") + name + QStringLiteral(" not found. Adding default"));
            data->Params.emplace_back(name, parameter.Default);
        }
    }
}

// Needs the control pointers already set, since a control that is still null is passed over and
// never bound later. The text edits can be bound before loading because LoadControls blocks their
// signals while it fills them.
void TDVDThemeEditor::FrameAssigned()
{
    if (TitleEdit != nullptr)
        QObject::connect(TitleEdit, &QLineEdit::textChanged, TitleEdit, [this] { TitleChange(); });
    if (AuthorEdit != nullptr)
        QObject::connect(AuthorEdit, &QLineEdit::textChanged, AuthorEdit, [this] { AuthorChange(); });
    if (SubtitleEdit != nullptr)
        QObject::connect(SubtitleEdit, &QLineEdit::textChanged, SubtitleEdit, [this] { SubtitleChange(); });
    LoadControls();
    // Bound after loading: filling the combos is no choice of the user.
    if (ThemeCombo != nullptr)
        QObject::connect(ThemeCombo, &QComboBox::currentIndexChanged, ThemeCombo, [this] { ThemeChange(); });
    if (EffectCombo != nullptr)
        QObject::connect(EffectCombo, &QComboBox::currentIndexChanged, EffectCombo, [this] { EffectChange(); });
    if (TransitionCombo != nullptr)
        QObject::connect(TransitionCombo, &QComboBox::currentIndexChanged, TransitionCombo,
                         [this] { TransitionChange(); });
    // The index is captured by value and doubles as the TArea value, so the enumerators must stay
    // 0 to 2 in step with the positions in m_areas.
    for (int i = 0; i < 3; ++i) {
        if (m_areas[size_t(i)].Button != nullptr)
            m_areas[size_t(i)].Button->OnClick = [this, i](QObject*) { PlayClick(TArea(i)); };
    }
}

// Fills the controls a single time: the combos are filled by appending, so a second run would
// double their items. Without data it does nothing and leaves Loaded false, so a later call can
// still do the work.
void TDVDThemeEditor::LoadControls()
{
    TDVDThemeEditorData* data = EditorData();
    if (Loaded || data == nullptr)
        return;
    {
        // Blocks the edits' change signals, which would otherwise write the loaded texts straight
        // back to the show. A blocker on a null pointer does nothing, so these come before the
        // null tests.
        const QSignalBlocker t(TitleEdit), a(AuthorEdit), s(SubtitleEdit);
        if (TitleEdit != nullptr)
            TitleEdit->SetWideText(data->Title);
        if (SubtitleEdit != nullptr)
            SubtitleEdit->SetWideText(data->Subtitle);
        if (AuthorEdit != nullptr)
            AuthorEdit->SetWideText(data->Author);
    }
    if (TimePerImageEdit != nullptr)
        TimePerImageEdit->SetWideText(Seconds(data->TimePerImage) + QStringLiteral(" sec"));
    if (TransitionTimeEdit != nullptr)
        TransitionTimeEdit->SetWideText(Seconds(data->TransitionTime) + QStringLiteral(" sec"));
    // The stored times reach the show whole, fractions included (a theme whose style names no
    // times keeps 4.5 s rather than 4 s).
    if (Show != nullptr) {
        // This has to come before ThemeChange below: it calls RefreshTexts, which copies the
        // show's times into the data and would replace the stored times with whatever the show
        // held before.
        Show->BlendTime = data->TransitionTime;
        Show->ImageTime = data->TimePerImage;
    }
    // Matches each parameter of the file to its combo by internal name; a parameter with no combo
    // here is passed over, and its value simply stays in the data.
    for (const TDVDParameter& parameter : Options) {
        TECComboBox* combo = parameter.InternalName == kThemeParam        ? ThemeCombo
                             : parameter.InternalName == kTransitionParam ? TransitionCombo
                             : parameter.InternalName == kEffectParam     ? EffectCombo
                                                                          : nullptr;
        if (combo == nullptr)
            continue;
        const QSignalBlocker blocker(combo);
        for (const TDVDOption& option : parameter.Options)
            combo->addItem(Expanded(option.DispName));
        // A combo selects its first item by itself when it goes from empty to filled. Resetting to
        // -1 leaves nothing chosen until the stored value is looked up.
        combo->setCurrentIndex(-1);
    }
    if (ThemeCombo != nullptr) {
        const QSignalBlocker blocker(ThemeCombo);
        // The data stores internal names while the combo lists display names, so the stored value
        // is translated first and then found by its text. When no item has that text, findText
        // gives -1 and nothing is selected.
        ThemeCombo->setCurrentIndex(ThemeCombo->findText(DisplayNameOf(data->GetParam(QString::fromLatin1(kThemeParam)))));
    }
    auto select = [&](TECComboBox* combo, const char* param) {
        if (combo == nullptr)
            return;
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(combo->findText(DisplayNameOf(data->GetParam(QString::fromLatin1(param)))));
    };
    select(EffectCombo, kEffectParam);
    select(TransitionCombo, kTransitionParam);
    // Called by hand because selecting above sent no signal: this sets the area's video and still
    // picture, and refreshes the texts. It copes with a missing combo, which the other two change
    // methods do not, hence the tests before those.
    ThemeChange();
    if (EffectCombo != nullptr)
        EffectChange();
    if (TransitionCombo != nullptr)
        TransitionChange();
    ShowStill(aTheme);
    ShowStill(aTransition);
    ShowStill(aEffect);
    Loaded = true;
}

// A parameter's own name wins over an option's, even if the parameter comes later: after an option
// matches, the outer loop goes on, and only a parameter match ends it. If an option of the first
// parameter and the third parameter itself share a name, the third parameter's display name is
// returned. An unknown name gives an empty string.
QString TDVDThemeEditor::DisplayNameOf(const QByteArray& internalName) const
{
    QString found;
    bool have = false;
    for (const TDVDParameter& parameter : Options) {
        if (parameter.InternalName == internalName) {
            found = parameter.DispName;
            have = true;
            break;
        }
        for (const TDVDOption& option : parameter.Options) {
            if (!have && option.InternalName == internalName) {
                found = option.DispName;
                have = true;
            }
        }
    }
    return Expanded(found);
}

// Compares expanded names, as the combos show them, and returns at the first match in file order,
// a parameter ahead of its own options. The way back from a combo's text therefore relies on
// display names being distinct across the whole file.
QByteArray TDVDThemeEditor::InternalNameOf(const QString& displayName) const
{
    for (const TDVDParameter& parameter : Options) {
        if (Expanded(parameter.DispName) == displayName)
            return parameter.InternalName;
        for (const TDVDOption& option : parameter.Options) {
            if (Expanded(option.DispName) == displayName)
                return option.InternalName;
        }
    }
    return {};
}

// Goes from display name to internal name to option, then expands the path's placeholders.
// PlayClick takes an empty result to mean there is nothing to play.
QString TDVDThemeEditor::PreviewVideoOf(const QString& displayName) const
{
    const TDVDOption* option = FindOption(Options, InternalNameOf(displayName));
    return option ? ExpandPathMacros(option->DispAvi) : QString();
}

// Same route as PreviewVideoOf; ShowStill takes an empty result to mean it should leave the
// picture as it is.
QString TDVDThemeEditor::StillImageOf(const QString& displayName) const
{
    const TDVDOption* option = FindOption(Options, InternalNameOf(displayName));
    return option ? ExpandPathMacros(option->StillImage) : QString();
}

// The warning is returned as the file has it, without the tag expansion that display names get. An
// empty one hides the warning picture in EffectChange.
QString TDVDThemeEditor::WarningOf(const QString& displayName) const
{
    const TDVDOption* option = FindOption(Options, InternalNameOf(displayName));
    return option ? option->Warning : QString();
}

// The choice goes into the data under its internal name, so it doesn't depend on the language of
// the combo's text. RefreshTexts comes last, so the count and times are read after the new theme
// is stored.
void TDVDThemeEditor::ThemeChange()
{
    const QString text = ThemeCombo != nullptr ? ThemeCombo->currentText() : QString();
    m_areas[aTheme].Video = PreviewVideoOf(text);
    m_areas[aTheme].Still = StillImageOf(text);
    ShowStill(aTheme);
    if (TDVDThemeEditorData* data = EditorData())
        data->SetParam(QString::fromLatin1(kThemeParam), InternalNameOf(text));
    RefreshTexts();
}

// Uses the combo without a test: LoadControls checks it before calling, and the signal comes from
// the combo itself. Unlike ThemeChange, this updates the preview area and the warning but writes
// nothing to the data.
void TDVDThemeEditor::EffectChange()
{
    const QString text = EffectCombo->currentText();
    m_areas[aEffect].Video = PreviewVideoOf(text);
    m_areas[aEffect].Still = StillImageOf(text);
    const QString warning = WarningOf(text);
    if (WarningImage != nullptr) {
        WarningImage->setToolTip(warning);
        WarningImage->setVisible(!warning.isEmpty());
    }
    ShowStill(aEffect);
}

// Needs an existing combo, as EffectChange does, and likewise touches only its preview area.
void TDVDThemeEditor::TransitionChange()
{
    const QString text = TransitionCombo->currentText();
    m_areas[aTransition].Video = PreviewVideoOf(text);
    m_areas[aTransition].Still = StillImageOf(text);
    ShowStill(aTransition);
}

// Runs on every change of the edit's text, so the data and the show both follow the typing. It is
// bound only when the edit exists, which is why TitleEdit is used untested.
void TDVDThemeEditor::TitleChange()
{
    const QString text = TitleEdit->WideText();
    if (TDVDThemeEditorData* data = EditorData())
        data->Title = text;
    if (Show != nullptr)
        Show->SetTitle(text);
}

// The author and subtitle pair as saving pairs them: the author edit is the show's author.
void TDVDThemeEditor::AuthorChange()
{
    const QString text = AuthorEdit->WideText();
    if (TDVDThemeEditorData* data = EditorData())
        data->Author = text;
    if (Show != nullptr)
        Show->SetAuthor(text);
}

void TDVDThemeEditor::SubtitleChange()
{
    const QString text = SubtitleEdit->WideText();
    if (TDVDThemeEditorData* data = EditorData())
        data->Subtitle = text;
    if (Show != nullptr)
        Show->SetSubtitle(text);
}

bool TDVDThemeEditor::SaveToDocument(TLeave /*leave*/)
{
    // The texts went into the document as they were typed: writing them again changes nothing.
    if (Show == nullptr)
        return false;
    // The fields are assigned directly and written by the one WriteTexts call below, where typing
    // goes through the show's setters one text at a time. A missing edit leaves its field alone.
    if (TitleEdit != nullptr)
        Show->Title = TitleEdit->WideText();
    if (AuthorEdit != nullptr)
        Show->Author = AuthorEdit->WideText();
    if (SubtitleEdit != nullptr)
        Show->Subtitle = SubtitleEdit->WideText();
    Show->WriteTexts();
    return false;
}

void TDVDThemeEditor::Activate(int /*reason*/)
{
    // The show's pictures can change while another page is open, so the count and running time are
    // worked out again each time this page is entered.
    RefreshTexts();
    if (OnHideDVDControls)
        OnHideDVDControls();
}

QString RunningTimeCaption(const QString& runningTimeText)
{
    // Matches a digit directly followed by "min" or "sec" as the end of a word: "2min, 5sec"
    // becomes "2 min, 5 sec", while "5seconds" and text already spaced stay unchanged. Static, so
    // the pattern is built only once.
    static const QRegularExpression joined(QStringLiteral("(\\d)(min|sec)\\b"));
    QString caption = runningTimeText;
    caption.replace(joined, QStringLiteral("\\1 \\2"));
    return caption;
}

// Works in one direction, from the show to the labels, the edits and the data. Without a show it
// leaves all of them untouched, including what LoadControls wrote.
void TDVDThemeEditor::RefreshTexts()
{
    if (Show == nullptr)
        return;
    // The recount comes before the running time is asked for, so both labels describe the same set
    // of pictures.
    const int count = Show->UpdateImageCount();
    if (EstimatedTimeLabel != nullptr)
        EstimatedTimeLabel->SetWideCaption(RunningTimeCaption(Show->GetRunningTimeText()));
    if (PictureCountLabel != nullptr)
        PictureCountLabel->SetWideCaption(QString::number(count) + QStringLiteral(" pictures"));
    if (TimePerImageEdit != nullptr)
        TimePerImageEdit->SetWideText(Seconds(Show->ImageTime));
    if (TransitionTimeEdit != nullptr)
        TransitionTimeEdit->SetWideText(Seconds(Show->BlendTime));
    // The stored choices keep the times the show runs with.
    if (TDVDThemeEditorData* data = EditorData()) {
        data->TimePerImage = Show->ImageTime;
        data->TransitionTime = Show->BlendTime;
    }
}

// With no still picture named or no label, the area keeps what it showed before. A named picture
// that can't be loaded throws std::runtime_error before the label is touched, so callers don't get
// as far as their next step.
void TDVDThemeEditor::ShowStill(TArea which)
{
    TPreviewArea& area = m_areas[which];
    if (area.Still.isEmpty() || area.Image == nullptr)
        return;
    QImage picture(area.Still);
    if (picture.isNull())
        throw std::runtime_error(QString(QStringLiteral("Cannot load picture ") + area.Still).toStdString());
    area.Image->setPixmap(QPixmap::fromImage(picture));
    area.Image->setVisible(true);
}

void TDVDThemeEditor::PlayClick(TArea which)
{
    TPreviewArea& area = m_areas[which];
    // A second click only asks the player to stop. Playing is not cleared here: PlayerCompleted is
    // the one place that does so, whether the video ended or was stopped, once the player reports
    // it.
    if (area.Playing) {
        if (area.Player)
            area.Player->Stop();
        return;
    }
    if (area.Video.isEmpty())
        return;
    // A maker passed to the constructor takes precedence over the built-in player. The callback is
    // set before Open and Play, so it is in place whenever the player first has something to
    // report.
    if (!area.Player) {
        area.Player = m_makePlayer ? m_makePlayer(area.Panel) : MakePreviewPlayer(area.Panel);
        area.Player->OnCompleted = [this, which] { PlayerCompleted(which); };
        area.Player->Open(area.Video);
    }
    if (area.Panel != nullptr)
        area.Panel->setVisible(true);
    // The still picture is a child covering the whole panel and would hide the video.
    if (area.Image != nullptr)
        area.Image->setVisible(false);
    // Set before Play: if the player reports completion from inside that call, PlayerCompleted
    // clears the flag and nothing afterwards sets it again.
    area.Playing = true;
    area.Player->Play();
}

// Returns the area to its idle state. The move leaves area.Player empty, so the next PlayClick
// makes a new player and opens the video chosen by then.
void TDVDThemeEditor::PlayerCompleted(TArea which)
{
    TPreviewArea& area = m_areas[which];
    area.Playing = false;
    if (area.Player) {
        // The player lives on until the event loop runs the timer; with the callback gone, nothing
        // it reports in that time reaches the editor.
        area.Player->OnCompleted = nullptr;
        // Freed after the player's own call has returned.
        QTimer::singleShot(0, [player = std::shared_ptr<IPreviewPlayer>(std::move(area.Player))] {});
    }
    if (area.Image != nullptr)
        area.Image->setVisible(true);
}

// ---- Frame ----------------------------------------------------------------------------------

namespace {

// Equal to kThemeLeft plus kColumnWidth, 340 + 320 = 660. Change the three together, or
// ArrangeThemeColumn will give a full-width page another size than the constructor did.
constexpr int kContentWidth = 660;
constexpr int kContentHeight = 440;
// A 4:3 picture. In the full column of 320 it is centred by its left edge of 40, since (320 - 240)
// / 2 = 40.
constexpr QSize kPreviewSize(240, 180);
// The theme's column beside the texts, and the least width it takes on a narrow page.
constexpr int kThemeLeft = 340;
constexpr int kColumnWidth = 320;
// Below this the column stops shrinking, so the content is never narrower than 340 + 180 = 520.
constexpr int kNarrowestColumn = 180;

// Like the other helpers here, this makes the control a child of its parent, which then owns and
// deletes it. The object name is the form's name for the control.
TECLabel* MakeCaption(QWidget* parent, const char* name, const char* caption, const QRect& bounds)
{
    auto* label = new TECLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->SetStyle(PickStyle("label", "BG01_Text", "Standard"));
    // The design's caption in the lab's words.
    label->SetLabelCaption(TranslatedCaption(caption));
    SetBounds(label, bounds);
    return label;
}

// Read-only edits show values the user can't type, as with the two times, which come from the
// show.
TECEdit* MakeEdit(QWidget* parent, const char* name, const QRect& bounds, bool readOnly = false)
{
    auto* edit = new TECEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetStyle("Standard");
    edit->setReadOnly(readOnly);
    SetBounds(edit, bounds);
    return edit;
}

TECComboBox* MakeCombo(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* combo = new TECComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->SetECStyle("Standard");
    SetBounds(combo, bounds);
    return combo;
}

TECButton* MakePlayButton(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* button = new TECButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    button->SetCaption(LanguageTextOrKey("play").toUtf8());
    SetBounds(button, bounds);
    return button;
}

// A black surface the video plays on, with the still picture over it.
QWidget* MakePreview(QWidget* parent, const char* name, const char* imageName, QLabel*& image, const QPoint& at)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(name));
    // A plain child widget doesn't paint its own background, so without this the black set in the
    // palette would not appear.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::black);
    panel->setPalette(palette);
    SetBounds(panel, QRect(at, kPreviewSize));
    image = new QLabel(panel);
    image->setObjectName(QLatin1String(imageName));
    // Stretches a picture of any size to the label, so stills need not have the panel's size. The
    // label starts hidden and appears once ShowStill has a picture for it.
    image->setScaledContents(true);
    image->setGeometry(panel->rect());
    image->hide();
    return panel;
}

TECPanel* MakeScreen(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* screen = new TECPanel(parent);
    screen->setObjectName(QLatin1String(name));
    screen->SetStyle(PickStyle("panel", "BG01", "Standard"));
    SetBounds(screen, bounds);
    return screen;
}

} // namespace

// Builds the whole form at fixed positions under a build guard, which is let go before the button
// looks are refreshed and the content is centred. Those last two steps need all the controls to
// exist.
TDVDThemeEditorFrame::TDVDThemeEditorFrame(QWidget* owner)
    : TPageEditorFrame(owner, QStringLiteral("TDVDThemeEditorFrame"))
{
    setObjectName(QStringLiteral("DVDThemeEditorFrame"));
    // Leaves a margin of 20 on each side of the content, 660 + 40 = 700 by 440 + 40 = 480,
    // matching the content panel's start at (20, 20).
    resize(kContentWidth + 40, kContentHeight + 40);
    auto building = std::make_unique<TFormBuildGuard>(this);

    BackgroundPanel = new TECPanel(this);
    BackgroundPanel->setObjectName(QStringLiteral("BackgroundPanel"));
    BackgroundPanel->SetStyle(PickStyle("panel", "BG01", "Standard"));
    SetBounds(BackgroundPanel, rect());
    SetAlign(BackgroundPanel, alClient);
    ContentPanel = MakeScreen(BackgroundPanel, "ContentPanel", QRect(20, 20, kContentWidth, kContentHeight));
    // No anchors: CenterContents places the panel itself, and does so only while the anchors are
    // 0.
    SetAnchors(ContentPanel, 0);

    // DVD texts.
    TECPanel* infos = MakeScreen(ContentPanel, "DVDInfosBox", QRect(0, 0, 320, 150));
    MakeCaption(infos, "DVDInfosLabel", "DVD Infos:", QRect(10, 6, 300, 20));
    MakeCaption(infos, "DVDTitleLabel", "Title of your DVD:", QRect(10, 34, 130, 20));
    DVDTitleEdit = MakeEdit(infos, "DVDTitleEdit", QRect(145, 32, 165, 24));
    MakeCaption(infos, "DVDAuthorLabel", "Author:", QRect(10, 72, 130, 20));
    DVDAuthorEdit = MakeEdit(infos, "DVDAuthorEdit", QRect(145, 70, 165, 24));
    MakeCaption(infos, "DVDSubtitleLabel", "Subtitle:", QRect(10, 110, 130, 20));
    DVDSubtitleEdit = MakeEdit(infos, "DVDSubtitleEdit", QRect(145, 108, 165, 24));

    // Timing.
    TECPanel* times = MakeScreen(ContentPanel, "TimeSettingsBox", QRect(0, 160, 320, 150));
    MakeCaption(times, "TimeSettingsLabel", "Time settings:", QRect(10, 6, 300, 20));
    MakeCaption(times, "TimePerImageLabel", "Time per image:", QRect(10, 34, 130, 20));
    TimePerImageEdit = MakeEdit(times, "TimePerImageEdit", QRect(145, 32, 80, 24), true);
    // Stand in until LoadControls writes the stored times.
    TimePerImageEdit->SetWideText(QStringLiteral("4.5"));
    MakeCaption(times, "TransitionTimeLabel", "Transition time:", QRect(10, 64, 130, 20));
    TransitionTimeEdit = MakeEdit(times, "TransitionTimeEdit", QRect(145, 62, 80, 24), true);
    TransitionTimeEdit->SetWideText(QStringLiteral("0.5"));
    MakeCaption(times, "EstimatedDurationLabel", "Estimated duration:", QRect(10, 94, 130, 20));
    // Left blank here; RefreshTexts fills this and the picture count once there is a show.
    EstimatedTimeLabel = MakeCaption(times, "EstimatedTimeLabel", "", QRect(145, 94, 165, 20));
    PictureCountLabel = MakeCaption(times, "PictureCountLabel", "", QRect(145, 120, 165, 20));

    // Theme.
    ThemeScreen = MakeScreen(ContentPanel, "ThemeScreen", QRect(kThemeLeft, 0, kColumnWidth, 270));
    MakeCaption(ThemeScreen, "ThemeLabel", "Theme:", QRect(10, 6, 300, 20));
    ThemeComboBox = MakeCombo(ThemeScreen, "ThemeComboBox", QRect(10, 32, 208, 24));
    ThemePlayButton = MakePlayButton(ThemeScreen, "ThemePlayButton", QRect(226, 30, 88, 28));
    ThemePreviewPanel = MakePreview(ThemeScreen, "ThemePreviewPanel", "ThemeImage", ThemeImage, QPoint(40, 70));

    // Effect and transition style: kept hidden by the form.
    EffectScreen = MakeScreen(ContentPanel, "EffectScreen", QRect(0, 320, 320, 270));
    MakeCaption(EffectScreen, "EffectLabel", "Effect:", QRect(10, 6, 300, 20));
    EffectComboBox = MakeCombo(EffectScreen, "EffectComboBox", QRect(10, 32, 208, 24));
    EffectPlayButton = MakePlayButton(EffectScreen, "EffectPlayButton", QRect(226, 30, 88, 28));
    EffectPreviewPanel = MakePreview(EffectScreen, "EffectPreviewPanel", "EffectImage", EffectImage, QPoint(40, 70));
    PanZoomWarningImage = new TECImage(EffectScreen);
    PanZoomWarningImage->setObjectName(QStringLiteral("PanZoomWarningImage"));
    PanZoomWarningImage->SetResourceID("Images/warning_small.png");
    SetBounds(PanZoomWarningImage, QRect(286, 70, 24, 24));
    PanZoomWarningImage->hide();
    EffectScreen->hide();

    // This box and the effect box run from 320 to 590, past the content height of 440. They fit
    // only because they are hidden; showing them needs a taller content panel.
    TransitionScreen = MakeScreen(ContentPanel, "TransitionScreen", QRect(340, 320, 320, 270));
    MakeCaption(TransitionScreen, "TransitionStyleLabel", "Transition style:", QRect(10, 6, 300, 20));
    TransitionStyleComboBox = MakeCombo(TransitionScreen, "TransitionStyleComboBox", QRect(10, 32, 208, 24));
    TransitionPlayButton = MakePlayButton(TransitionScreen, "TransitionPlayButton", QRect(226, 30, 88, 28));
    TransitionPreviewPanel =
        MakePreview(TransitionScreen, "TransitionPreviewPanel", "TransitionImage", TransitionImage, QPoint(40, 70));
    TransitionScreen->hide();

    building.reset();
    RefreshButtonLooks(this);
    CenterContents();
}

// Hands over plain pointers; the frame's widget tree keeps owning the controls. It has to run
// before the editor's FrameAssigned, which skips whatever is still null. An editor of another
// class is left alone.
void TDVDThemeEditorFrame::ConnectEditor()
{
    auto* editor = dynamic_cast<TDVDThemeEditor*>(Editor());
    if (editor == nullptr)
        return;
    editor->TitleEdit = DVDTitleEdit;
    editor->AuthorEdit = DVDAuthorEdit;
    editor->SubtitleEdit = DVDSubtitleEdit;
    editor->TimePerImageEdit = TimePerImageEdit;
    editor->TransitionTimeEdit = TransitionTimeEdit;
    editor->ThemeCombo = ThemeComboBox;
    editor->EffectCombo = EffectComboBox;
    editor->TransitionCombo = TransitionStyleComboBox;
    editor->EstimatedTimeLabel = EstimatedTimeLabel;
    editor->PictureCountLabel = PictureCountLabel;
    editor->WarningImage = PanZoomWarningImage;
    auto area = [&](TDVDThemeEditor::TArea which, QWidget* panel, QLabel* image, TECButton* button) {
        TDVDThemeEditor::TPreviewArea& a = editor->Area(which);
        a.Panel = panel;
        a.Image = image;
        a.Button = button;
    };
    area(TDVDThemeEditor::aTheme, ThemePreviewPanel, ThemeImage, ThemePlayButton);
    area(TDVDThemeEditor::aEffect, EffectPreviewPanel, EffectImage, EffectPlayButton);
    area(TDVDThemeEditor::aTransition, TransitionPreviewPanel, TransitionImage, TransitionPlayButton);
}

void TDVDThemeEditorFrame::resizeEvent(QResizeEvent* event)
{
    TPageEditorFrame::resizeEvent(event);
    // Sized at once, ahead of centring, because CenterContents measures the background panel and
    // would otherwise work from its old width.
    SetBounds(BackgroundPanel, rect());
    CenterContents();
}

// The column is arranged first, since it may change the content's width. At 700 by 480 the content
// of 660 by 440 lands at (20, 20). On a page smaller than the content the offset stops at 0, so
// the top left corner stays visible.
void TDVDThemeEditorFrame::CenterContents()
{
    if (ContentPanel == nullptr || GetAnchors(ContentPanel) != 0)
        return;
    ArrangeThemeColumn();
    QRect bounds = ContentPanel->geometry();
    bounds.moveTopLeft(QPoint(std::max(0, (BackgroundPanel->width() - bounds.width()) / 2),
                              std::max(0, (BackgroundPanel->height() - bounds.height()) / 2)));
    SetBounds(ContentPanel, bounds);
}

void TDVDThemeEditorFrame::ArrangeThemeColumn()
{
    // Beside the texts the theme takes its full column where the page is wide enough; a narrower
    // page (the designer's area of a 1024-pixel window) gives it what is left, the preview scaled
    // to that width and the Play button under it, so nothing runs under the tool column.
    const int width = std::clamp(BackgroundPanel->width() - kThemeLeft, kNarrowestColumn, kColumnWidth);
    // Keeps the panel's place and changes only its size; CenterContents moves it afterwards.
    SetBounds(ContentPanel, QRect(ContentPanel->pos(), QSize(kThemeLeft + width, kContentHeight)));
    SetBounds(ThemeScreen, QRect(kThemeLeft, 0, width, 270));
    if (width == kColumnWidth) {
        SetBounds(ThemeComboBox, QRect(10, 32, 208, 24));
        SetBounds(ThemePlayButton, QRect(226, 30, 88, 28));
        SetBounds(ThemePreviewPanel, QRect(QPoint(40, 70), kPreviewSize));
    } else {
        // Worked example: a background 540 wide leaves 540 - 340 = 200 for the column, so inner is
        // 180 with 10 free on each side. The preview becomes 180 by 135, and the button starts at
        // 64 + 135 + 8 = 207.
        const int inner = width - 20;
        // Multiplies before dividing because these are whole numbers: 180 * 180 / 240 is 135,
        // while 180 / 240 alone would be 0.
        const QSize preview(inner, inner * kPreviewSize.height() / kPreviewSize.width());
        SetBounds(ThemeComboBox, QRect(10, 32, inner, 24));
        SetBounds(ThemePreviewPanel, QRect(QPoint(10, 64), preview));
        SetBounds(ThemePlayButton, QRect(10, 64 + preview.height() + 8, 88, 28));
    }
    // No layout ties the picture to its panel, so it has to be resized by hand whenever the panel
    // is.
    ThemeImage->setGeometry(ThemePreviewPanel->rect());
}

} // namespace woc

namespace woc {

// Each editor is looked up and registered on its own, so one already present doesn't keep the
// other from being added. The same string is used for the lookup and the registration; if they
// differed, a repeated call would register again.
void InstallDVDShowEditors()
{
    if (FindPageEditorClass("TDVDThemeEditor") == nullptr)
        RegisterPageEditor<TDVDThemeEditor, TDVDThemeEditorData, TDVDThemeEditorFrame>("TDVDThemeEditor",
                                                                                      "TDVDThemeEditorData");
    if (FindPageEditorClass("TDVDContentEditor") == nullptr)
        RegisterPageEditor<TDVDContentEditor, TDVDContentData, TDVDContentFrame>("TDVDContentEditor",
                                                                                "TDVDContentData");
}

} // namespace woc
