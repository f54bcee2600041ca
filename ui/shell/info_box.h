#pragma once
// The program's one message box: an HTML text under a header that shows the message's kind, a
// row of skinned buttons and, for messages with a key, the "do not show again" box whose answer
// the registry configuration keeps.
//
// Both ways of asking (the application object's dialog entry points and the dialog with custom
// buttons) become one request. The buttons are reversed once, by the application's
// ArrangeDialogButtons. A message whose key already has an answer returns it without showing
// anything; an answer is stored only when the box is ticked, none is stored yet and the answer
// is not Cancel.
//
// The text's pictures come through the resource manager; remote ones only from the lab's https
// host. Clicked links go to OpenUrlWithShell, which opens web and mail addresses only. A text
// names a file to show only when it starts with "file://".
//
// Main thread.

#include "foundation/files/shell_operations.h"
#include "app/core/woc_app.h"
#include "controls/base/ec_html.h"
#include "controls/base/unicode_form.h"
#include "foundation/ui/form_utils.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace woc {

class TECButton;
class TECCheckBox;
class TECPanel;

// What a message box is asked to show.
struct TInfoBoxRequest {
    QString Text;
    uint8_t Layout = mlLeft;
    uint8_t Kind = mkInformation;
    std::vector<TAppMsgDlgBtn> Buttons;
    int32_t Width = 0;  // applied above 100
    int32_t Height = 0; // applied above 100
    QByteArray CheckBoxCaption;
    QByteArray DontShowKey;
    std::vector<TCustomButtonRec> CustomButtons;

    static TInfoBoxRequest FromParams(const QString& text, const TMessageDialogParams& params);
    // The dialog with custom buttons: its type is the kind, its text HTML-wrapped as layout 0.
    static TInfoBoxRequest FromCustomButtonArgs(const QByteArray& text, const TCustomButtonDlgArgs& args,
                                                const TCustomButtonRecArray& customButtons);
};

// One button of the box: component name (also its picture name), caption, modal result.
struct TInfoBoxButtonDef {
    QString Name;
    QByteArray Caption;
    int Result = 0;
};

// The button of a standard kind; none for bNoToAll and bHelp.
std::optional<TInfoBoxButtonDef> InfoBoxButtonDef(TAppMsgDlgBtn kind);
// The buttons in creation order: the custom ones ("CustomButton_<i>"), then the standard kinds
// in the given order (callers arrange them first).
std::vector<TInfoBoxButtonDef> InfoBoxButtonDefs(const std::vector<TAppMsgDlgBtn>& arrangedKinds,
                                                 const std::vector<TCustomButtonRec>& customButtons);

// The kinds in the order the desktop's dialogs give buttons of their roles (QDialogButtonBox's
// layout for the style in use): Yes and OK accept, No declines, Cancel and Close reject.
std::vector<TAppMsgDlgBtn> InfoBoxPlatformOrder(const std::vector<TAppMsgDlgBtn>& kinds);

// The left edges of the buttons on a panel of `clientWidth` by the placement mode ("center",
// "left", "rightmiddle", anything else right), compared without case.
std::vector<int> PlaceInfoBoxButtons(int clientWidth, const std::vector<int>& widths, const QString& mode,
                                     int offset, int space);

// Caption and picture name of the header by the message kind.
QByteArray InfoBoxKindCaption(uint8_t kind);
QByteArray InfoBoxKindPicture(uint8_t kind);

// The document of layouts 0 to 3 (a body, a centred or right-aligned block, the text as is).
QString InfoBoxHtml(const QString& text, uint8_t layout);
// The file a "file://" text names (placeholders expanded); empty when the text does not start
// with "file://".
QString InfoBoxFileName(const QString& text);
// The number after a marker such as "InfoWndWidth=" up to the next blank; 0 when missing or
// not a number.
int InfoBoxMarkerValue(const QString& document, const QString& marker);
// A text that is an HTML page of its own ("<html", "<!doctype" first): the box keeps the size its
// caller gives it instead of fitting it to the text.
bool IsWholeHtmlPage(const QString& text);

// Whether a picture address of a message may be fetched: https on the lab's host only.
bool IsAllowedRemotePicture(const QUrl& url, const QString& labHost);
// The lab's host: that of the setting "updateurl".
QString LabHost(const TWOCApp& app);
// Fetches a remote picture the rules allow; none installed: remote pictures stay empty.
using TInfoBoxPictureFetcher = std::function<bool(const QUrl& url, QByteArray& data)>;
void SetInfoBoxPictureFetcher(TInfoBoxPictureFetcher fetcher);

// The message text's viewer: pictures through the resource manager.
class TInfoBoxBrowser : public TECHtmlViewer {
    Q_OBJECT

public:
    explicit TInfoBoxBrowser(QWidget* parent = nullptr);
    // The application whose lab may serve remote pictures; none: only local ones load.
    void SetApp(const TWOCApp* app) { m_app = app; }

protected:
    QVariant LoadPageResource(int type, const QUrl& name) override;

private:
    const TWOCApp* m_app = nullptr;
};

class TFormInfoBox : public TUnicodeForm {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 396;
    static constexpr int kDesignHeight = 264;

    explicit TFormInfoBox(QWidget* parent = nullptr);

    // Fills the box for the request (buttons already arranged in `kinds`).
    void Prepare(const TWOCApp& app, const TInfoBoxRequest& request, const std::vector<TAppMsgDlgBtn>& kinds);

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    TInfoBoxBrowser* Browser = nullptr;
    TECPanel* BottomPanel = nullptr;
    TECCheckBox* CheckBox = nullptr;
    std::vector<TECButton*> Buttons; // in creation order

    void reject() override;

private:
    void LoadText(const TInfoBoxRequest& request);
    void WidenForBottom(const TWOCApp& app, bool withCheckBox);
    void PlaceBottom(const TWOCApp& app);
    // A message shorter than its area stands in the middle of it, not above an empty band.
    void CentreText();
    void FitHeightToText();
};

// Shows the message and returns the answer (a stored answer unshown).
int ShowInfoBox(TWOCApp& app, const TInfoBoxRequest& request, QWidget* parent);

// The question of a shell file operation as the box asks it.
QString ShellConfirmText(TShellConfirm kind, const QStringList& paths);

// Makes the box the program's dialog service: the dialog entry points of `app` and the dialog
// with custom buttons. Boxes are centred on `mainWindow`; while it lives.
void InstallInfoBox(TWOCApp& app, QWidget* mainWindow);

} // namespace woc
