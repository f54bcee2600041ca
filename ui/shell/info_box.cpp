/*
 * Asks the user a question or shows a message in a modal box and returns the number of the chosen
 * button. ShowInfoBox first looks for a stored answer, then orders the buttons, has
 * TFormInfoBox::Prepare build and size the box, runs it, and stores the answer when the check box
 * is ticked. Button definitions, positions and text wrapping are worked out by free functions that
 * need no window. InstallInfoBox connects all this to the application's dialog callbacks and to
 * the shell's questions. The picture fetcher is process-wide and has to be set before a box can
 * show remote pictures.
 */
#include "ui/shell/info_box.h"

#include "app/core/html_layout_guard.h"
#include "app/core/modal_dialogs.h"
#include "app/core/reg_configuration.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/log.h"
#include "foundation/log/program_folders.h"
#include "foundation/messages/handover.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/small_helpers.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/url_opener.h"
#include "ui/shell/dialog_buttons.h"
#include "ui/shell/shell_styles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QThread>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

constexpr char kDefaultCheckBoxCaption[] = "Do not show this message anymore.";
constexpr int kButtonMinWidth = 80;
constexpr int kButtonHeight = 28;
constexpr int kBottomHeight = 40;
// The lowest a box fitted to a short message becomes.
constexpr int kMinimumFittedHeight = 150;
constexpr int kMargin = 10;

// Empty until SetInfoBoxPictureFetcher is called, so users test it before calling it.
TInfoBoxPictureFetcher& Fetcher()
{
    static TInfoBoxPictureFetcher fetcher;
    return fetcher;
}

// Halves go to the even neighbour, as the rest of the program's pixel arithmetic.
QScreen* ScreenOf(const QWidget* widget)
{
    // Can still be null when the program has no screen at all, which the callers check for.
    if (widget != nullptr && widget->screen() != nullptr)
        return widget->screen();
    return QGuiApplication::primaryScreen();
}

} // namespace

// ---- The request ---------------------------------------------------------------------------------

TInfoBoxRequest TInfoBoxRequest::FromParams(const QString& text, const TMessageDialogParams& params)
{
    TInfoBoxRequest request;
    request.Text = text;
    request.Layout = params.Layout;
    request.Kind = params.Kind;
    request.Buttons = params.Buttons;
    request.Width = params.Width;
    request.Height = params.Height;
    request.CheckBoxCaption = params.CheckBoxCaption;
    request.DontShowKey = params.DontShowKey;
    request.CustomButtons = params.CustomButtons;
    return request;
}

TInfoBoxRequest TInfoBoxRequest::FromCustomButtonArgs(const QByteArray& text, const TCustomButtonDlgArgs& args,
                                                      const TCustomButtonRecArray& customButtons)
{
    TInfoBoxRequest request;
    request.Text = Utf8ToWide(text);
    request.Layout = mlLeft;
    // The range is checked before the value is narrowed to eight bits, so a large number cannot
    // wrap round into a valid kind. Anything outside becomes an information message.
    request.Kind = args.DlgType >= mkWarning && args.DlgType <= mkAdvice ? uint8_t(args.DlgType) : uint8_t(mkInformation);
    request.Buttons = args.Buttons;
    request.CustomButtons = customButtons;
    return request;
}

// ---- Buttons and their places --------------------------------------------------------------------

std::optional<TInfoBoxButtonDef> InfoBoxButtonDef(TAppMsgDlgBtn kind)
{
    // The name serves twice: as the button's object name and, in Prepare, as the id of its icon.
    // Some results are shared, so a caller cannot tell those buttons apart by the answer: Close
    // gives 1 like OK, Refresh 6 like Yes, Skip 7 like No.
    auto def = [](const char* name, const char* caption, int result) {
        return TInfoBoxButtonDef{QString::fromLatin1(name), QByteArray(caption), result};
    };
    switch (kind) {
    case TAppMsgDlgBtn::bYes:
        return def("YesButton", "Yes", 6);
    case TAppMsgDlgBtn::bNo:
        return def("NoButton", "No", 7);
    case TAppMsgDlgBtn::bOK:
        return def("OKButton", "OK", 1);
    case TAppMsgDlgBtn::bCancel:
        return def("CancelButton", "Cancel", 2);
    case TAppMsgDlgBtn::bAbort:
        return def("AbortButton", "Cancel", 3);
    case TAppMsgDlgBtn::bRetry:
        return def("RetryButton", "Retry", 4);
    case TAppMsgDlgBtn::bIgnore:
        return def("IgnoreButton", "Ignore", 5);
    // The folder import asks with these two; without buttons its question could not be answered.
    case TAppMsgDlgBtn::bAll:
        return def("AllButton", "All", 8);
    case TAppMsgDlgBtn::bYesToAll:
        return def("YesToAllButton", "Yes to all", 10);
    case TAppMsgDlgBtn::bSave:
        return def("SaveButton", "Save", 100);
    case TAppMsgDlgBtn::bNotSave:
        return def("DoNotSaveButton", "Do not save", 101);
    case TAppMsgDlgBtn::bClose:
        return def("CloseButton", "Close", 1);
    case TAppMsgDlgBtn::bNext:
        return def("NextButton", "Next", 102);
    case TAppMsgDlgBtn::bUpdate:
        return def("UpdateButton", "Refresh", 6);
    case TAppMsgDlgBtn::bSkip:
        return def("SkipButton", "Skip", 7);
    case TAppMsgDlgBtn::bNoToAll:
    case TAppMsgDlgBtn::bHelp:
        break;
    }
    // A kind without a definition gets no button; InfoBoxButtonDefs passes over it.
    return std::nullopt;
}

std::vector<TInfoBoxButtonDef> InfoBoxButtonDefs(const std::vector<TAppMsgDlgBtn>& arrangedKinds,
                                                 const std::vector<TCustomButtonRec>& customButtons)
{
    // Custom buttons come first, in the order given, named CustomButton_0, CustomButton_1 and so
    // on. Prepare recognises them by that prefix.
    std::vector<TInfoBoxButtonDef> defs;
    for (size_t i = 0; i < customButtons.size(); ++i)
        defs.push_back({QStringLiteral("CustomButton_%1").arg(i), customButtons[i].Caption, customButtons[i].Result});
    for (TAppMsgDlgBtn kind : arrangedKinds)
        if (auto def = InfoBoxButtonDef(kind))
            defs.push_back(*def);
    return defs;
}

QDialogButtonBox::ButtonRole InfoBoxButtonRole(TAppMsgDlgBtn kind)
{
    // The role only decides the place in the row, not the answer. OK, Save, Retry and the other
    // kinds not listed count as accepting.
    switch (kind) {
    case TAppMsgDlgBtn::bYes:
    case TAppMsgDlgBtn::bUpdate: return QDialogButtonBox::YesRole;
    case TAppMsgDlgBtn::bNo:
    case TAppMsgDlgBtn::bSkip: return QDialogButtonBox::NoRole;
    case TAppMsgDlgBtn::bCancel:
    case TAppMsgDlgBtn::bAbort:
    case TAppMsgDlgBtn::bClose: return QDialogButtonBox::RejectRole;
    case TAppMsgDlgBtn::bNotSave: return QDialogButtonBox::DestructiveRole;
    case TAppMsgDlgBtn::bHelp: return QDialogButtonBox::HelpRole;
    default: return QDialogButtonBox::AcceptRole;
    }
}

std::vector<TAppMsgDlgBtn> InfoBoxPlatformOrder(const std::vector<TAppMsgDlgBtn>& kinds)
{
    std::vector<QDialogButtonBox::ButtonRole> roles;
    for (const TAppMsgDlgBtn kind : kinds)
        roles.push_back(InfoBoxButtonRole(kind));
    std::vector<TAppMsgDlgBtn> ordered;
    // The indexes returned refer to roles, which runs parallel to kinds, so both must keep the
    // same order and length.
    for (const size_t index : DesktopButtonOrder(roles))
        ordered.push_back(kinds[index]);
    return ordered;
}

std::vector<int> PlaceInfoBoxButtons(int clientWidth, const std::vector<int>& widths, const QString& mode, int offset,
                                     int space)
{
    // Returns one left edge per width, in the same order. The edges are not limited to the client
    // area: buttons too wide for it get negative positions, which is why WidenForBottom runs
    // before the placing.
    const int count = int(widths.size());
    std::vector<int> lefts(widths.size(), 0);
    if (count == 0)
        return lefts;
    const QString m = mode.toLower();
    if (m == QLatin1String("center")) {
        int sum = 0;
        for (int w : widths)
            sum += w;
        // The row is centred with its gaps: three buttons of 80 with space 10 in a width of 400
        // leave (400 - 240 - 20) / 2 = 70, so they start at 70, 160 and 250.
        int left = RoundToInt((clientWidth - sum - (count - 1) * space) / 2.0);
        for (int i = 0; i < count; ++i) {
            lefts[i] = left;
            left += widths[i] + space;
        }
    } else if (m == QLatin1String("left")) {
        int left = offset;
        for (int i = 0; i < count; ++i) {
            lefts[i] = left;
            left += widths[i] + space;
        }
    } else if (m == QLatin1String("rightmiddle")) {
        // Here offset and space are measured to the middle of the buttons, so their widths do not
        // change the spacing. With width 400, offset 60, space 100 and two buttons of 80, the
        // lefts are 200 and 300, the middles 240 and 340.
        int running = offset;
        for (int i = count - 1; i >= 0; --i) {
            lefts[i] = clientWidth - RoundToInt(widths[i] / 2.0) - running;
            running += space;
        }
    } else {
        // "right" and any unknown mode: placed from the last button backwards. With width 400,
        // offset 10, space 10 and widths 80 and 100, the last one starts at 290 and the first at
        // 200, ending 10 before it.
        int running = offset;
        for (int i = count - 1; i >= 0; --i) {
            lefts[i] = clientWidth - widths[i] - running;
            running += widths[i] + space;
        }
    }
    return lefts;
}

QByteArray InfoBoxKindCaption(uint8_t kind)
{
    // Indexed by the kind's number, so the order has to follow the mk constants. A kind past the
    // end is shown as information.
    static const char* const kCaptions[] = {"Warning", "Error", "Information", "Confirm", "Information"};
    return kind < std::size(kCaptions) ? QByteArray(kCaptions[kind]) : QByteArray("Information");
}

QByteArray InfoBoxKindPicture(uint8_t kind)
{
    // Same order as the captions above; a new kind needs an entry in both tables.
    static const char* const kPictures[] = {"MsgDlgWarning", "MsgDlgError", "MsgDlgInformation", "MsgDlgConfirm",
                                            "MsgDlgAdvice"};
    return kind < std::size(kPictures) ? QByteArray(kPictures[kind]) : QByteArray("MsgDlgInformation");
}

// ---- The text ------------------------------------------------------------------------------------

QString InfoBoxHtml(const QString& text, uint8_t layout)
{
    // The three aligned layouts wrap the text in a page of their own. In every layout the text is
    // read as HTML, so a caller with plain names has to escape them, as ShellConfirmText does for
    // permanent deletion.
    switch (layout) {
    case mlLeft:
        return QStringLiteral("<html><body>") + text + QStringLiteral("</body></html>");
    case mlCenter:
        return QStringLiteral("<html><body><div style=\"text-align: center\">") + text
               + QStringLiteral("</div></body></html>");
    case mlRight:
        return QStringLiteral("<html><body><div style=\"text-align: right\">") + text
               + QStringLiteral("</div></body></html>");
    default:
        return text;
    }
}

QString InfoBoxFileName(const QString& text)
{
    // Only a text that starts with the scheme names a file: a message that merely mentions one
    // keeps its text.
    if (!text.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return QString();
    return ExpandPathMacros(text.mid(7));
}

int InfoBoxMarkerValue(const QString& document, const QString& marker)
{
    // The value runs to the next space or to the end of the document. "<!-- InfoWndWidth=640
    // InfoWndHeight=480 -->" gives 640 and 480, but "InfoWndWidth=640-->" is no number and gives
    // 0, the same as a missing marker.
    const int at = document.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return 0;
    const int start = at + int(marker.size());
    int end = document.indexOf(QLatin1Char(' '), start);
    if (end < 0)
        end = int(document.size());
    bool ok = false;
    const int value = document.mid(start, end - start).trimmed().toInt(&ok);
    return ok ? value : 0;
}

bool IsAllowedRemotePicture(const QUrl& url, const QString& labHost)
{
    // The whole host has to match, so a subdomain of the lab's host is refused. An empty lab host
    // refuses every address.
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
           && !labHost.isEmpty() && url.host().compare(labHost, Qt::CaseInsensitive) == 0;
}

QString LabHost(const TWOCApp& app)
{
    // Without the setting the host is empty, and then no remote picture is allowed.
    return QUrl(QString::fromUtf8(app.GetSettingDef("updateurl", QByteArray()))).host();
}

void SetInfoBoxPictureFetcher(TInfoBoxPictureFetcher fetcher)
{
    Fetcher() = std::move(fetcher);
}

TInfoBoxBrowser::TInfoBoxBrowser(QWidget* parent) : TECHtmlViewer(parent) {}

QVariant TInfoBoxBrowser::LoadPageResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource)
        return TECHtmlViewer::LoadPageResource(type, name);
    try {
        // Prepare sets this before it loads the text; without an application no remote picture is
        // fetched.
        const TWOCApp* app = m_app;
        // Names without a scheme and file names go on to the design resources below. Any other
        // scheme ends here: the picture is loaded only if the address is allowed, a fetcher is set
        // and the fetcher succeeds.
        if (!name.scheme().isEmpty() && name.scheme() != QLatin1String("file")) {
            QByteArray data;
            if (app != nullptr && IsAllowedRemotePicture(name, LabHost(*app)) && Fetcher() && Fetcher()(name, data))
                return QImage::fromData(data);
            LogMessage(QByteArray("Message picture not loaded: ") + name.toString().toUtf8());
            return QVariant();
        }
        // The design resources of the application (the process-wide ones without it).
        if (auto stream = ControlResources().GetResourceStream(name.toString(QUrl::PreferLocalFile)))
            return QImage::fromData(stream->data());
    } catch (const std::exception& e) {
        // Qt asks for pictures from within its own layout code, which an exception must not pass
        // through. The message then appears without the picture.
        LogMessage(QByteArray("Message picture ") + name.toString().toUtf8() + ": " + e.what());
    }
    return QVariant();
}

// ---- The box -------------------------------------------------------------------------------------

TFormInfoBox::TFormInfoBox(QWidget* parent) : TUnicodeForm(parent, QStringLiteral("TFormInfoBox"))
{
    setObjectName(QStringLiteral("FormInfoBox"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(kDesignWidth, kDesignHeight);
    TFormBuildGuard building(this);

    BackgroundPanel = MakeBackgroundPanel(this);
    // Icon and caption follow the kind of message.
    HeaderButton = MakeHeaderButton(BackgroundPanel, {}, {});

    BottomPanel = new TECPanel(BackgroundPanel);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->SetStyle(PickStyle("panel", "Spacer", "Standard"));
    SetBounds(BottomPanel, QRect(0, kDesignHeight - kBottomHeight, kDesignWidth, kBottomHeight));
    SetAlign(BottomPanel, alBottom);

    Browser = new TInfoBoxBrowser(BackgroundPanel);
    Browser->setObjectName(QStringLiteral("Browser"));
    Browser->SetStyle("Standard");
    Browser->setFrameShape(QFrame::NoFrame);
    Browser->setOpenLinks(false);
    Browser->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The text wraps at the box's width, so only the height can run over; the vertical bar appears
    // for messages longer than the box may grow.
    Browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Browser->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The header ends at 38 (top 8, height 30 in Prepare), so the text starts 8 below it and stops
    // 4 above the bottom panel.
    SetBounds(Browser, QRect(kMargin, 46, kDesignWidth - 2 * kMargin, kDesignHeight - 46 - kBottomHeight - 4));
    // Tied to all four sides, the viewer takes up every change of the box's size. The height
    // calculations rely on this: what lies outside the viewer stays constant.
    SetAnchors(Browser, akLeft | akTop | akRight | akBottom);
    // A link is the lab's or the server's: only web and mail addresses leave the program.
    Browser->OnLinkClick = [](QObject*, const QUrl& link) { OpenUrlWithShell(link.toString()); };
}

void TFormInfoBox::reject()
{
    // The system menu's close answers Cancel, which is never stored.
    done(kMrCancel);
}

void TFormInfoBox::LoadText(const TInfoBoxRequest& request)
{
    const QString fileName = InfoBoxFileName(request.Text);
    if (request.Text.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        // A plain file of bounded size only: a device named there would never end.
        const QByteArray page = ReadPageResourceFile(fileName);
        // A null result ends here with an empty viewer and the size unchanged; an empty but
        // non-null page is still laid out.
        if (page.isNull()) {
            Browser->clear();
            return;
        }
        const QString document = HtmlForTextLayout(Utf8ToWide(page));
        Browser->setHtml(document);
        // The parent's screen is used because the box itself has not been placed yet.
        QScreen* screen = ScreenOf(parentWidget());
        const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        const int markerWidth = InfoBoxMarkerValue(document, QStringLiteral("InfoWndWidth="));
        // A missing or unreadable marker gives 0 and so falls under the same limit as widths too
        // small to use. The width is settled before the height, since the wrapping depends on it.
        if (markerWidth > 100)
            resize(std::min(markerWidth, available.width()), height());
        const int wanted = InfoBoxMarkerValue(document, QStringLiteral("InfoWndHeight="));
        if (wanted > 100) {
            resize(width(), std::min(wanted, available.height()));
        } else {
            // Without a height marker the document is measured at the viewer's width. With a
            // document of 300.4 and 100 pixels of box around the viewer, the height becomes 301 +
            // 2 + 100 = 403, at most that of the screen.
            Browser->document()->setTextWidth(Browser->viewport()->width());
            const int chrome = height() - Browser->height();
            const int documentHeight = int(std::ceil(Browser->document()->size().height())) + 2;
            resize(width(), std::min(documentHeight + chrome, available.height()));
        }
        return;
    }
    if (request.Layout == mlHtmlFile) {
        // The text is a file name appended to the program folder as it stands; no separator is
        // added here.
        const QByteArray page = ReadPageResourceFile(GetExeFolder() + request.Text);
        Browser->setHtml(page.isNull() ? QString() : HtmlForTextLayout(Utf8ToWide(page)));
        return;
    }
    Browser->setHtml(HtmlForTextLayout(InfoBoxHtml(request.Text, request.Layout)));
}

void TFormInfoBox::Prepare(const TWOCApp& app, const TInfoBoxRequest& request, const std::vector<TAppMsgDlgBtn>& kinds)
{
    EnsureCreated();
    // The box places its answers itself, reversed where the lab asks for it.
    setProperty(kOwnButtonOrderProperty, true);
    // Has to come before LoadText, whose pictures may need the lab's host. The browser keeps only
    // the pointer, so the application must outlive the box.
    Browser->SetApp(&app);
    // Prepare can run again on the same box: the old buttons are deleted and their pointers
    // dropped, so the placing never meets a dead one.
    qDeleteAll(Buttons);
    Buttons.clear();
    SetCaption(app.AppTitle);
    // Sizes up to 100 count as not given and leave the size as it is; the shell's questions pass 0
    // for both.
    if (request.Width > 100)
        resize(request.Width, height());
    if (request.Height > 100)
        resize(width(), request.Height);
    HeaderButton->SetCaption(InfoBoxKindCaption(request.Kind));
    HeaderButton->SetIndivImageID(InfoBoxKindPicture(request.Kind));

    // Made for every message, even one without a key, because PlaceBottom and ShowInfoBox use it
    // unconditionally. Without a key it is hidden further down.
    delete CheckBox;
    CheckBox = new TECCheckBox(BottomPanel);
    CheckBox->setObjectName(QStringLiteral("DontShowCheckBox"));
    CheckBox->SetStyle(PickStyle("check_box", "BG01_Text", "Standard"));
    const QByteArray caption = request.CheckBoxCaption.trimmed();
    // Trimming only decides whether there is a caption; one that is more than blanks is set with
    // its spaces.
    CheckBox->SetCaption(caption.isEmpty() ? QByteArray(kDefaultCheckBoxCaption) : request.CheckBoxCaption);

    const int top = app.GetIntSetting("info_box_buttons_top", 5);
    for (const TInfoBoxButtonDef& def : InfoBoxButtonDefs(kinds, request.CustomButtons)) {
        auto* button = new TECButton(BottomPanel);
        SetOwner(button, this);
        button->setObjectName(def.Name);
        button->SetStyle(PickStyle("button", "Bottom_Blank", "Green"));
        // A lab's own button has a caption of its own and no icon that would fit it.
        if (!def.Name.startsWith(QLatin1String("CustomButton_")))
            button->SetIndivImageID(def.Name.toLatin1());
        button->SetCaption(def.Caption);
        button->SetAllowAllUp(false);
        button->SetModalResult(def.Result);
        // The main answer green, Cancel and Close with their cross, No and Do not save plain.
        ApplyDialogButtonLook(button, DialogButtonRoleOf(def.Name));
        button->UpdateLook();
        // Measured after style, icon and caption are set, since they decide the width. A button of
        // 64 becomes 80, one of 120 stays.
        button->setGeometry(0, top, std::max(button->width(), kButtonMinWidth), kButtonHeight);
        button->UpdateLook();
        Buttons.push_back(button);
    }
    // The text is loaded before the remaining sizing, because a file can resize the box by its
    // markers or its length.
    LoadText(request);
    ApplyFormLayout(this, 1);
    // A new caption sizes the header to it; the header spans the box again.
    SetBounds(HeaderButton, QRect(kMargin, 8, BackgroundPanel->width() - 2 * kMargin, 30));
    // Widening comes before the height is fitted: in a wider box the text wraps into fewer lines,
    // and a height measured earlier would be too large.
    WidenForBottom(app, !request.DontShowKey.isEmpty());
    // A page of its own (a help page an info button shows) is laid out for the size its caller
    // gives; a message is fitted to its text.
    if (!request.Text.startsWith(QLatin1String("file://"), Qt::CaseInsensitive) && !IsWholeHtmlPage(request.Text))
        FitHeightToText();
    // The places depend on the final width of the bottom panel, so no resizing may follow this.
    PlaceBottom(app);
    CheckBox->setVisible(!request.DontShowKey.isEmpty());
    // Comes last, because it shares out the height left over once the box has its final size.
    CentreText();
}

bool IsWholeHtmlPage(const QString& text)
{
    // Only the first 64 characters are looked at. A byte order mark is no white space to
    // trimmed(), so it is removed separately. "  <!DOCTYPE html>" counts as a page, "<b>Done</b>"
    // does not.
    QString start = text.left(64).trimmed();
    if (start.startsWith(QChar(0xFEFF)))
        start = start.mid(1).trimmed();
    return start.startsWith(QLatin1String("<html"), Qt::CaseInsensitive) ||
           start.startsWith(QLatin1String("<!doctype"), Qt::CaseInsensitive);
}

void TFormInfoBox::FitHeightToText()
{
    // The caller's height is the most the message may take: a one-line message does not stand
    // in a box two-thirds empty. The box keeps room for its header and buttons.
    Realign(this);
    Realign(BackgroundPanel);
    // The viewer's own rectangle: its viewport follows only when the box is shown.
    QTextDocument* document = Browser->document();
    document->setTextWidth(Browser->contentsRect().width());
    // Everything of the box that is not text. With 100 of it, a text 41.3 high wants 42 + 2 + 10 +
    // 100 = 154; one of 20 would want 132 and gets the minimum of 150.
    const int chrome = height() - Browser->contentsRect().height();
    // A margin's room beside the text's own, so the last line does not sit on the button band.
    const int wanted =
        std::max(int(std::ceil(document->size().height())) + 2 + kMargin + chrome, kMinimumFittedHeight);
    // The box only shrinks here. A longer message keeps the caller's height and scrolls.
    if (wanted < height())
        resize(width(), wanted);
    // The viewer has to take its new height now, because CentreText reads it.
    Realign(this);
    Realign(BackgroundPanel);
}

void TFormInfoBox::CentreText()
{
    QTextDocument* document = Browser->document();
    QTextFrame* root = document->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    const qreal margin = document->documentMargin();
    // Back to the plain margin before measuring; otherwise the space added by an earlier centring
    // would count as text.
    format.setTopMargin(margin);
    root->setFrameFormat(format);
    // The viewer's rectangle, not its viewport: before the box is first shown the viewport still
    // has the size of the design.
    document->setTextWidth(Browser->contentsRect().width());
    const int spare = Browser->contentsRect().height() - int(std::ceil(document->size().height()));
    // A negative value means the text is taller than the viewer and has to start at the top; 1
    // would halve to nothing.
    if (spare <= 1)
        return;
    // Half of the free height goes above the text: with a margin of 4 and 60 to spare the top
    // margin becomes 34.
    format.setTopMargin(margin + spare / 2);
    root->setFrameFormat(format);
}

void TFormInfoBox::WidenForBottom(const TWOCApp& app, bool withCheckBox)
{
    // Every button must stand inside the box, and the check box's caption is cut where the
    // buttons begin: a box too narrow for them grows (up to the screen). A caller's small width
    // (a question with three buttons asked at 266 pixels) would put the first buttons outside.
    Realign(this);
    Realign(BackgroundPanel);
    const int space = app.GetIntSetting("info_box_buttons_space", 10);
    // Left margin and right offset, then each button with its space. Three buttons of 80 with the
    // default settings need 10 + 10 + 3 * 90 = 290, so a panel of 266 lacks 24. The defaults have
    // to match those in PlaceBottom.
    int needed = 10 + app.GetIntSetting("info_box_buttons_offset", 10);
    if (withCheckBox)
        needed += CheckBox->sizeHint().width() + 10;
    for (const TECButton* button : Buttons)
        needed += button->width() + space;
    const int missing = needed - BottomPanel->width();
    if (missing <= 0)
        return;
    QScreen* screen = ScreenOf(parentWidget());
    // Without a screen to ask, the box grows by all that is missing.
    const int limit = screen ? screen->availableGeometry().width() : width() + missing;
    resize(std::min(width() + missing, limit), height());
}

void TFormInfoBox::PlaceBottom(const TWOCApp& app)
{
    // The box may just have been resized; the panel's width is only right after both levels are
    // aligned again.
    Realign(this);
    Realign(BackgroundPanel);
    std::vector<int> widths;
    for (TECButton* button : Buttons)
        widths.push_back(button->width());
    const std::vector<int> lefts = PlaceInfoBoxButtons(
        BottomPanel->width(), widths, QString::fromUtf8(app.GetSettingDef("info_box_buttons_position", "right")),
        app.GetIntSetting("info_box_buttons_offset", 10), app.GetIntSetting("info_box_buttons_space", 10));
    // Index of the button furthest left, where the check box has to end; it stays -1 when there
    // are no buttons.
    int leftmost = -1;
    for (size_t i = 0; i < Buttons.size(); ++i) {
        Buttons[i]->move(lefts[i], Buttons[i]->y());
        Buttons[i]->setVisible(true);
        Buttons[i]->ApplyStyle();
        if (leftmost < 0 || lefts[i] < lefts[size_t(leftmost)])
            leftmost = int(i);
    }
    const int boxHeight = std::max(CheckBox->sizeHint().height(), 16);
    if (leftmost >= 0) {
        const TECButton* button = Buttons[size_t(leftmost)];
        // Centred on the button's height and ending 10 before it: a button at 200 leaves a width
        // of 180 from 10 on. The width is kept from going negative when the button stands near the
        // left edge.
        CheckBox->setGeometry(10, button->y() + (button->height() - boxHeight) / 2, std::max(0, button->x() - 20),
                              boxHeight);
    } else {
        CheckBox->setGeometry(10, app.GetIntSetting("info_box_buttons_top", 5), BottomPanel->width(), boxHeight);
    }
}

int ShowInfoBox(TWOCApp& app, const TInfoBoxRequest& request, QWidget* parent)
{
    TRegConfiguration* config = app.RegConfig.get();
    const QByteArray& key = request.DontShowKey;
    // A stored answer is returned without showing anything. Without a key or a configuration the
    // question is asked each time.
    if (!key.isEmpty() && config != nullptr && config->HasMessageAnswer(key))
        return config->GetMessageAnswer(key);
    // One order everywhere, the desktop's; a lab that asks for the reverse gets it reversed.
    std::vector<TAppMsgDlgBtn> kinds = InfoBoxPlatformOrder(request.Buttons);
    app.ArrangeDialogButtons(kinds);
    TFormInfoBox box(parent);
    box.Prepare(app, request, kinds);
    // Done after Prepare, since centring needs the final size. Without a parent the position is
    // left to the window system.
    if (parent != nullptr)
        box.move(parent->geometry().center() - QPoint(box.width() / 2, box.height() / 2));
    const int answer = ShowModalDialog(&box, false);
    // Cancel is not stored, or the message would from then on cancel silently. The configuration
    // is asked again because other code can run while the box is open; an answer stored meanwhile
    // is kept.
    if (!key.isEmpty() && box.CheckBox->isChecked() && answer != kMrCancel && config != nullptr
        && !config->HasMessageAnswer(key))
        config->SetMessageAnswer(key, answer);
    return answer;
}

QString ShellConfirmText(TShellConfirm kind, const QStringList& paths)
{
    switch (kind) {
    case TShellConfirm::ReplaceEntry:
        // value(0) gives an empty name for an empty list, where first() would not be allowed.
        return QStringLiteral("\"%1\" exists already. Replace it?").arg(paths.value(0));
    case TShellConfirm::DeleteEntries:
        // A single item is named, several are only counted: three paths give "Move these 3 items
        // to the trash?".
        return paths.size() == 1 ? QStringLiteral("Move \"%1\" to the trash?").arg(paths.first())
                                 : QStringLiteral("Move these %1 items to the trash?").arg(paths.size());
    case TShellConfirm::DeletePermanently:
    {
        // Shown as HTML (one path a line): the names are text, never markup.
        QStringList escaped;
        for (const QString& path : paths)
            escaped << path.toHtmlEscaped();
        return QStringLiteral("These items cannot be moved to the trash. Delete them permanently?<br><br>")
               + escaped.join(QStringLiteral("<br>"));
    }
    }
    return {};
}

void InstallInfoBox(TWOCApp& app, QWidget* mainWindow)
{
    // Becomes null by itself when the main window is destroyed; later boxes then open without a
    // parent instead of using a dead pointer.
    const QPointer<QWidget> owner(mainWindow);
    // The application holds these two, so it is there whenever they are called.
    TWOCApp* a = &app;
    app.DialogCallback = [a, owner](const QByteArray& text, const TMessageDialogParams& params) {
        return ShowInfoBox(*a, TInfoBoxRequest::FromParams(Utf8ToWide(text), params), owner.data());
    };
    app.DialogCallbackW = [a, owner](const QString& text, const TMessageDialogParams& params) {
        return ShowInfoBox(*a, TInfoBoxRequest::FromParams(text, params), owner.data());
    };
    SetCustomButtonDlgHandler(
        [owner](QObject*, const QByteArray& text, const TCustomButtonDlgArgs& args,
                const TCustomButtonRecArray& customButtons) {
            // This handler is not held by the application, so it looks the application up at each
            // call. Without one the answer is 0.
            TWOCApp* a = GetWOCApp();
            return a ? ShowInfoBox(*a, TInfoBoxRequest::FromCustomButtonArgs(text, args, customButtons), owner.data())
                     : 0;
        },
        mainWindow);
    // The shell's questions (replace, delete) come from the file operations, some on workers:
    // the box is asked on the main thread, the worker waits for the answer.
    SetShellConfirmHandler([](TShellConfirm kind, const QStringList& paths) {
        // The paths are captured by reference, which holds because both ways below finish before
        // the handler returns.
        const auto ask = [kind, &paths] {
            TWOCApp* a = GetWOCApp();
            // Without an application nobody can be asked, and the answer is no: nothing is
            // replaced or deleted.
            if (a == nullptr)
                return false;
            const QString text = ShellConfirmText(kind, paths);
            const uint8_t layout = kind == TShellConfirm::DeletePermanently ? mlHtml : mlLeft;
            // Only Yes confirms. Closing the window gives Cancel and so counts as no.
            return a->ShowMessageDialogW(text, layout, mkConfirmation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0)
                   == kMrYes;
        };
        // On the main thread the box is opened directly; waiting there for a call into the same
        // thread could block it.
        if (QThread::currentThread() == qApp->thread())
            return ask();
        bool answer = false;
        // The worker reads the answer only after the wait ends, so the main thread has finished
        // writing to it by then.
        CallInThreadAndWait(qApp, [&] { answer = ask(); });
        return answer;
    });
}

} // namespace woc
