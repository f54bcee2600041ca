/*
 * Shows modal message boxes, with the colour and folder dialogs beside them, and hooks the boxes
 * into the application object. A callback set by InstallAppMessageBox ends in ShowAppMessageBox,
 * which first looks for a stored answer and only then builds a TAppMessageBox. The box gives each
 * button a modal result, and that result comes back through exec as the answer. It may then be
 * stored under the message's key, so that a later call with the same key returns at once.
 */
#include "app/core/app_message_box.h"

#include "app/core/html_layout_guard.h"
#include "app/core/modal_dialogs.h"
#include "app/core/reg_configuration.h"
#include "foundation/files/path_macros.h"
#include "foundation/text/utf8_text.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace woc {

namespace {

constexpr char kDefaultCheckBoxCaption[] = "Do not show this message anymore.";

// The message's text view: a message may come from the lab (a login or order fault) and name
// pictures; only plain local files of a bounded size are read for them.
class TMessageTextView : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        // Stays null for a name with any other scheme, such as http, so nothing is fetched for it;
        // PageResourceAnswer decides what the view gets in that case.
        QVariant loaded;
        if (name.scheme().isEmpty() || name.isLocalFile()) {
            const QByteArray data = ReadPageResourceFile(name.isLocalFile() ? name.toLocalFile() : name.path());
            if (!data.isNull())
                loaded = type == QTextDocument::ImageResource ? QVariant(QImage::fromData(data)) : QVariant(data);
        }
        return PageResourceAnswer(loaded, name);
    }
};

} // namespace

int AppMsgDlgButtonResult(TAppMsgDlgBtn button)
{
    switch (button) {
    case TAppMsgDlgBtn::bYes:
    // Update shares the result of Yes, so a caller can't tell the two apart by the answer.
    case TAppMsgDlgBtn::bUpdate:
        return kMrYes;
    case TAppMsgDlgBtn::bNo:
        return kMrNo;
    case TAppMsgDlgBtn::bOK:
        return 1;
    case TAppMsgDlgBtn::bCancel:
        return kMrCancel;
    case TAppMsgDlgBtn::bAbort:
        return 3;
    case TAppMsgDlgBtn::bRetry:
        return kMrRetry;
    case TAppMsgDlgBtn::bIgnore:
        return 5;
    case TAppMsgDlgBtn::bAll:
        return 8;
    case TAppMsgDlgBtn::bNoToAll:
        return 9;
    case TAppMsgDlgBtn::bYesToAll:
        return 10;
    case TAppMsgDlgBtn::bClose:
        return 11;
    case TAppMsgDlgBtn::bHelp:
        return 12;
    case TAppMsgDlgBtn::bSave:
        return kMrSave;
    case TAppMsgDlgBtn::bNotSave:
        return kMrDontSave;
    case TAppMsgDlgBtn::bNext:
        return 102;
    case TAppMsgDlgBtn::bSkip:
        return 103;
    }
    return 0;
}

QString AppMsgDlgButtonCaption(TAppMsgDlgBtn button)
{
    // Indexed by the button's numeric value, so the order here must follow the enumerators of
    // TAppMsgDlgBtn, not the order of the switch above. A value past the end gives an empty
    // caption.
    static const char* const kCaptions[] = {"Yes",  "No",   "OK",   "Cancel",     "Abort", "Retry",
                                            "Ignore", "All", "No to All", "Yes to All", "Help", "Save",
                                            "Don't save", "Close", "Next", "Update", "Skip"};
    const auto index = static_cast<size_t>(button);
    return index < std::size(kCaptions) ? QString::fromLatin1(kCaptions[index]) : QString();
}

QString AppMsgDlgKindCaption(uint8_t kind)
{
    switch (kind) {
    case mkWarning:
        return QStringLiteral("Warning");
    case mkError:
        return QStringLiteral("Error");
    case mkConfirmation:
        return QStringLiteral("Confirm");
    default:
        return QStringLiteral("Information");
    }
}

QString AppMsgDlgHtml(const QString& text, uint8_t layout)
{
    switch (layout) {
    case mlLeft:
    case mlCenter:
    case mlRight: {
        // The layout number itself is the index, so mlLeft, mlCenter and mlRight must stay 0, 1
        // and 2. Both arguments go into one arg call, so a "%1" inside the message text is not
        // replaced.
        static const char* const kAlign[] = {"left", "center", "right"};
        return QStringLiteral("<html><body><div align=\"%1\">%2</div></body></html>")
            .arg(QLatin1String(kAlign[layout]), text);
    }
    case mlHtmlFile: {
        // The text is a file name here, and its macros are expanded before the read. A page that
        // can't be read gives an empty text, so the box still opens but without a message.
        const QByteArray page = ReadPageResourceFile(ExpandPathMacros(text));
        return page.isNull() ? QString() : Utf8ToWide(page);
    }
    default:
        return text;
    }
}

TAppMessageBox::TAppMessageBox(const QString& text, const TMessageDialogParams& params,
                               const std::vector<TAppMsgDlgBtn>& buttons, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormInfoBox"));
    setWindowTitle(AppMsgDlgKindCaption(params.Kind));
    auto* layout = new QVBoxLayout(this);
    TextView = new TMessageTextView(this);
    TextView->setObjectName(QStringLiteral("InfoText"));
    // Links in a message never navigate the box away from its text.
    TextView->setOpenLinks(false);
    // A lab's fault text is laid out like any lab page: only when it is sure to finish.
    TextView->setHtml(HtmlForTextLayout(AppMsgDlgHtml(text, params.Layout)));
    layout->addWidget(TextView);
    // Without a key there is nothing to store an answer under, so DontShowBox stays null and
    // ShowAppMessageBox tests for that.
    if (!params.DontShowKey.isEmpty()) {
        // Trimmed only to recognise a blank caption, which gets the default one; any other caption
        // is shown with its blanks.
        const QByteArray caption = params.CheckBoxCaption.trimmed();
        DontShowBox = new QCheckBox(caption.isEmpty() ? QString::fromLatin1(kDefaultCheckBoxCaption)
                                                      : Utf8ToWide(params.CheckBoxCaption),
                                    this);
        DontShowBox->setObjectName(QStringLiteral("DontShowCheckBox"));
        layout->addWidget(DontShowBox);
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto addButton = [&](const QString& caption, int result, const QString& name) {
        auto* button = new QPushButton(caption, this);
        if (!name.isEmpty())
            button->setObjectName(name);
        // The result is captured by value because the click comes long after addButton has
        // returned. done closes the box and makes exec return this number.
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        row->addWidget(button);
        Buttons.push_back(button);
    };
    for (TAppMsgDlgBtn b : buttons)
        addButton(AppMsgDlgButtonCaption(b), AppMsgDlgButtonResult(b), QString());
    for (size_t i = 0; i < params.CustomButtons.size(); ++i)
        addButton(Utf8ToWide(params.CustomButtons[i].Caption), params.CustomButtons[i].Result,
                  QStringLiteral("CustomButton_%1").arg(i));
    layout->addLayout(row);
    // The default button is the first one after arranging, so reversing the button order also
    // changes what Enter presses. A box with custom buttons only takes the first of those.
    if (!Buttons.empty())
        Buttons.front()->setDefault(true);
    // Each side is replaced on its own: a Width of 400 with a Height of 0 gives 400 by the height
    // of the size hint. A value of exactly 100 still counts as not set.
    QSize size = sizeHint();
    if (params.Width > 100)
        size.setWidth(params.Width);
    if (params.Height > 100)
        size.setHeight(params.Height);
    resize(size);
}

void TAppMessageBox::reject()
{
    // The base class would finish with 0 here, which is not the cancel answer that
    // ShowAppMessageBox keeps from being stored.
    done(kMrCancel);
}

int ShowAppMessageBox(TWOCApp& app, const QString& text, const TMessageDialogParams& params, QWidget* parent)
{
    // May be null; then no answer is looked up or stored, and the box is shown every time.
    TRegConfiguration* config = app.RegConfig.get();
    const QByteArray& key = params.DontShowKey;
    if (!key.isEmpty() && config != nullptr && config->HasMessageAnswer(key))
        return config->GetMessageAnswer(key);
    // A copy, because arranging may reorder the list and the parameters are const.
    std::vector<TAppMsgDlgBtn> buttons = params.Buttons;
    app.ArrangeDialogButtons(buttons);
    TAppMessageBox box(text, params, buttons, parent);
    const int answer = box.exec();
    // The stored answer is looked up a second time because events are handled while the box is
    // open; an answer stored under the key in the meantime is kept. A box with a check box always
    // has a key, so the key needs no test here.
    if (box.DontShowBox != nullptr && box.DontShowBox->isChecked() && config != nullptr
        && !config->HasMessageAnswer(key) && answer != kMrCancel)
        config->SetMessageAnswer(key, answer);
    return answer;
}

bool ShowColorDialog(QColor& color, QWidget* parent)
{
    QColorDialog dialog(color, parent);
    // On the modal stack, so focus requests meanwhile go to the dialog.
    const int result = ShowModalDialog(&dialog, false);
    const QColor chosen = dialog.selectedColor();
    // The caller's colour is written only after both tests, so a cancelled dialog leaves it as it
    // was.
    if (result != QDialog::Accepted || !chosen.isValid())
        return false;
    color = chosen;
    return true;
}

QString ShowFolderDialog(QWidget* parent, const QString& title, const QString& start)
{
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const int result = ShowModalDialog(&dialog, false);
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void InstallAppMessageBox(TWOCApp& app, QWidget* parent)
{
    // Turns null when the window is destroyed, so a later message opens without a parent instead
    // of using a dead pointer. The application object is held by plain reference, so the callbacks
    // must not be called after it is gone.
    const QPointer<QWidget> owner(parent);
    app.DialogCallback = [&app, owner](const QByteArray& text, const TMessageDialogParams& params) {
        return ShowAppMessageBox(app, Utf8ToWide(text), params, owner.data());
    };
    app.DialogCallbackW = [&app, owner](const QString& text, const TMessageDialogParams& params) {
        return ShowAppMessageBox(app, text, params, owner.data());
    };
}

} // namespace woc
