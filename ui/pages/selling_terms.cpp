/*
 * Builds two read-only information pages of the shop, the terms of sale with a Print button and
 * the card verification code help, each a header, an HTML viewer and a Close button. The
 * constructors lay out the controls but load no text. The text arrives when a frame receives
 * kPageRefreshMessage: its event handler fetches the page through LabHtmlPage and replaces the
 * viewer's content. Printing takes whatever the viewer holds at that moment, so the refresh has to
 * come first.
 */
#include "ui/pages/selling_terms.h"

#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/log.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "ui/shell/shell_styles.h"

#include <QBuffer>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace woc {

namespace {

// The viewer of a lab page: links stay in the program.
TECHtmlViewer* MakeLabPageViewer(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* viewer = new TECHtmlViewer(parent);
    viewer->setObjectName(QString::fromLatin1(name));
    viewer->SetStyle("Standard");
    viewer->setOpenLinks(false);
    SetBounds(viewer, bounds);
    return viewer;
}

// The frame's Close button in its bottom right corner; it ends the dialog with 1 and answers Esc.
TECButton* MakeCloseButton(QWidget* panel, int frameWidth, int frameHeight)
{
    auto* button = new TECButton(panel);
    button->setObjectName(QStringLiteral("CloseButton"));
    button->SetStyle(PickStyle("button", "Bottom_Blank", "Green"));
    button->SetIndivImageID("Close");
    button->SetCaption("Close");
    button->SetModalResult(1);
    button->SetCancel(true);
    // Leaves 10 pixels to the right and 14 below: in the 560 by 480 terms frame the button sits at
    // 460, 438. The sizes are passed in because the position must match the frame's design size,
    // from which the anchors then carry it along.
    SetBounds(button, QRect(frameWidth - 10 - 90, frameHeight - 42, 90, 28));
    SetAnchors(button, akRight | akBottom);
    return button;
}

} // namespace

TSellingTermsFrame::TSellingTermsFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SellingTermsFrame"));
    MarkAsFrame(this, QStringLiteral("TSellingTermsFrame"));
    constexpr int w = 560, h = 480;
    resize(w, h);
    // Held by pointer so that it can be ended before RefreshButtonLooks runs, not at the end of
    // the constructor; an exception on the way still releases it.
    auto building = std::make_unique<TFormBuildGuard>(this);

    BackgroundPanel = MakeBackgroundPanel(this);

    HeaderButton = MakeHeaderButton(BackgroundPanel, {}, "Terms and conditions");

    ContentBox = new TECPanel(BackgroundPanel);
    ContentBox->setObjectName(QStringLiteral("ContentBox"));
    ContentBox->SetStyle(PickStyle("panel", "PopupFrameTitle", "Box"));
    // 46 pixels stay free above for the header and 52 below for the buttons. With h = 480 the box
    // is 382 high and ends at 428, 10 above the button row at 438.
    SetBounds(ContentBox, QRect(10, 46, w - 20, h - 46 - 52));
    SetAnchors(ContentBox, akLeft | akTop | akRight | akBottom);

    TermsCaption = new TECLabel(ContentBox);
    TermsCaption->setObjectName(QStringLiteral("TermsCaption"));
    TermsCaption->SetStyle(PickStyle("label", "TitleBar", "Standard"));
    TermsCaption->SetLabelCaption("Terms and conditions");
    SetBounds(TermsCaption, QRect(0, 0, ContentBox->width(), 26));
    SetAlign(TermsCaption, alTop);
    // The window's header already names the terms; the caption stays for layouts that show it.
    TermsCaption->hide();

    TermsHTML = MakeLabPageViewer(ContentBox, "TermsHTML", QRect(0, 26, ContentBox->width(), ContentBox->height() - 26));
    SetAlign(TermsHTML, alClient);

    PrintButton = new TECButton(BackgroundPanel);
    PrintButton->setObjectName(QStringLiteral("PrintButton"));
    PrintButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    PrintButton->SetIndivImageID("Print");
    PrintButton->SetCaption("Print");
    // Counted from the right edge past the Close button: 560 - 200 = 360, so Print ends at 450 and
    // leaves a gap of 10 before Close at 460.
    SetBounds(PrintButton, QRect(w - 10 - 90 - 10 - 90, h - 42, 90, 28));
    SetAnchors(PrintButton, akRight | akBottom);
    PrintButton->OnClick = [this](QObject*) { PrintButtonClick(); };

    CloseButton = MakeCloseButton(BackgroundPanel, w, h);
    building.reset();
    RefreshButtonLooks(this);
}

// Returns an empty text both when there is no stream and when a standard exception is thrown; only
// the exception is logged. Callers set the result as it is, so a failed load blanks the viewer
// instead of keeping the former page.
QString LabHtmlPage(const char* resource)
{
    try {
        if (const std::unique_ptr<QBuffer> stream = ControlResources().GetResourceStream(QString::fromLatin1(resource)))
            return Utf8ToWide(stream->data());
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Lab page ") + resource + ": " + e.what());
    }
    return {};
}

// Each refresh message reads the resource again, so a changed page shows without rebuilding the
// frame. The message ends here; other events go on to QWidget.
bool TSellingTermsFrame::event(QEvent* event)
{
    if (AsWOCMessage(event, kPageRefreshMessage) != nullptr) {
        TermsHTML->setHtml(LabHtmlPage(kTermsPage));
        return true;
    }
    return QWidget::event(event);
}

void TSellingTermsFrame::PrintButtonClick()
{
    // Declared before the dialog, which keeps a pointer to it and writes the user's choices into
    // it; the printer must outlive the dialog.
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        TermsHTML->document()->print(&printer);
}

TCVCInfoFrame::TCVCInfoFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CVCInfoFrame"));
    MarkAsFrame(this, QStringLiteral("TCVCInfoFrame"));
    constexpr int w = 440, h = 330;
    resize(w, h);
    auto building = std::make_unique<TFormBuildGuard>(this);

    BackgroundPanel = MakeBackgroundPanel(this);
    HeaderButton = MakeHeaderButton(BackgroundPanel, {}, "Card verification code");

    // The viewer sits directly on the background panel here: 420 by 232, ending at 278, 10 above
    // the Close button at 288.
    InfoHTML = MakeLabPageViewer(BackgroundPanel, "InfoHTML", QRect(10, 46, w - 20, h - 46 - 52));
    SetAnchors(InfoHTML, akLeft | akTop | akRight | akBottom);

    CloseButton = MakeCloseButton(BackgroundPanel, w, h);
    building.reset();
    RefreshButtonLooks(this);
}

bool TCVCInfoFrame::event(QEvent* event)
{
    if (AsWOCMessage(event, kPageRefreshMessage) != nullptr) {
        InfoHTML->setHtml(LabHtmlPage(kCVCInfoPage));
        return true;
    }
    return QWidget::event(event);
}

} // namespace woc
