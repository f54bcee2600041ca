/*
 * Builds the form that chooses where an in-house order is written and checks the input on OK.
 * Browse fills the read-only base folder box, and OK passes both boxes through CheckInhouseOutput,
 * which joins them into one path or returns an error text for the frame to show. An accepted path
 * goes out through SetInhouseOutputFolder before the dialog ends with 1, because the caller reads
 * it afterwards. The path lives in one static string and, when there is a workflow, also in that
 * workflow. Building the frame empties both, so a cancelled dialog leaves no path from an earlier
 * order.
 */
#include "ui/pages/inhouse_production.h"

#include "app/core/app_message_box.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/order/order_workflow.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/files/file_utils.h"
#include "ui/shell/shell_styles.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QValidator>

#include <memory>

namespace woc {

namespace {

// Created on the first call and handed out by reference, so the setter and the getter below work
// on the same string.
QString& OutputSlot()
{
    static QString folder;
    return folder;
}

// Refuses the characters a folder name cannot hold as they are typed.
class TFolderNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Invalid makes the line edit drop the whole change: pasting "a:b" leaves the text as it was.
    // An empty box is Acceptable here, as CheckInhouseOutput is what reports a missing name.
    State validate(QString& input, int&) const override
    {
        for (QChar c : input)
            if (!IsInhouseNameCharAllowed(c))
                return Invalid;
        return Acceptable;
    }
};

// Both kinds count because Browse stores native separators while the join in CheckInhouseOutput
// adds a slash. An empty path gives false.
bool EndsWithSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

} // namespace

void SetInhouseOutputFolder(TOrderWorkflow* flow, const QString& folder)
{
    // Kept even without a workflow, so InhouseOutputFolder() answers in that case too.
    OutputSlot() = folder;
    // The main window writes the order there once the dialog closed with OK.
    if (flow != nullptr)
        flow->InhouseOutputFolder = folder;
}

QString InhouseOutputFolder()
{
    return OutputSlot();
}

bool IsInhouseNameCharAllowed(QChar c)
{
    // The dot is let through, since "v1.2" is a usable name; names made of dots alone are caught
    // in CheckInhouseOutput.
    static const QString refused = QStringLiteral("\"*/:<>?\\|");
    return !refused.contains(c);
}

// Touches nothing on disk and creates no folder. With base "C:\Out\" and name "Order1" Output
// becomes "C:\Out\Order1"; a base without the final separator gets a slash first. Output stays
// empty whenever Error is set.
TInhouseCheck CheckInhouseOutput(const QString& baseFolder, const QString& folderName)
{
    TInhouseCheck check;
    const QString name = CleanFileName(folderName.trimmed());
    // ".." has two dots in two characters and is refused, as it would lead to the parent of the
    // base folder; "a.." has two in three and passes.
    if (name.isEmpty() || name.count(QLatin1Char('.')) == name.size()) {
        check.Error = QString::fromLatin1(kInhouseNoNameText);
        return check;
    }
    if (baseFolder.isEmpty()) {
        check.Error = QString::fromLatin1(kInhouseNoBaseText);
        return check;
    }
    // isDir() is false for a plain file as well as for a missing path, so both get this message.
    if (!QFileInfo(baseFolder).isDir()) {
        check.Error = QString::fromLatin1(kInhouseBaseMissingText);
        return check;
    }
    // The base folder text ends with its separator; the name follows it directly.
    check.Output = (EndsWithSeparator(baseFolder) ? baseFolder : baseFolder + QLatin1Char('/')) + name;
    check.Exists = QFileInfo::exists(check.Output);
    return check;
}

TFrameInhouseProduction::TFrameInhouseProduction(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("FrameInhouseProduction"));
    MarkAsFrame(this, QStringLiteral("TFrameInhouseProduction"));
    // Header, the two fields and the button row; an error shows beside the buttons, so no band
    // stays empty while there is none.
    constexpr int w = 420, h = 204;
    resize(w, h);
    // Held by pointer so that it can be ended before the constructor returns; the button refresh
    // at the end has to run after it.
    auto building = std::make_unique<TFormBuildGuard>(this);

    BackgroundPanel = MakeBackgroundPanel(this);
    HeaderButton = MakeHeaderButton(BackgroundPanel, "InhouseProduction", "In-house production");

    auto label = [this](const char* name, const char* caption, QRect bounds) {
        return MakeLabel(BackgroundPanel, name, "Standard", caption, bounds);
    };
    FolderLabel = label("FolderLabel", "Name of output folder:", QRect(16, 46, 200, 18));
    FolderEdit = new TECEdit(BackgroundPanel);
    FolderEdit->setObjectName(QStringLiteral("FolderEdit"));
    FolderEdit->SetStyle("Standard");
    FolderEdit->setValidator(new TFolderNameValidator(FolderEdit));
    SetBounds(FolderEdit, QRect(16, 66, w - 32, 24));

    BaseFolderLabel = label("BaseFolderLabel", "Base directory:", QRect(16, 98, 200, 18));
    BaseFolderEdit = new TECEdit(BackgroundPanel);
    BaseFolderEdit->setObjectName(QStringLiteral("BaseFolderEdit"));
    BaseFolderEdit->SetStyle("Standard");
    // The text can change only through Browse or the remembered setting, yet OK still tests it,
    // since a remembered folder may be gone by now.
    BaseFolderEdit->setReadOnly(true);
    SetBounds(BaseFolderEdit, QRect(16, 118, w - 32 - 100, 24));

    BrowseButton = new TECButton(BackgroundPanel);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    BrowseButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    BrowseButton->SetCaption("Browse...");
    SetBounds(BrowseButton, QRect(w - 16 - 90, 116, 90, 28));
    BrowseButton->OnClick = [this](QObject*) { BrowseButtonClick(); };

    // Ends at x = 194 (16 + 178), 20 pixels before the OK button at 214, so a wrapped message does
    // not run under the buttons.
    ErrorLabel = label("ErrorLabel", "", QRect(16, h - 52, w - 16 - 200 - 10 - 16, 46));
    ErrorLabel->SetStyle(PickStyle("label", "Error", "Standard"));
    ErrorLabel->WordWrap = true;
    ErrorLabel->hide();

    OKButton = new TECButton(BackgroundPanel);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->SetStyle(PickStyle("button", "Bottom_Blank", "Green"));
    OKButton->SetIndivImageID("OKButton");
    OKButton->SetCaption("OK");
    OKButton->SetDefault(true);
    SetBounds(OKButton, QRect(w - 16 - 90 - 10 - 90, h - 44, 90, 28));
    OKButton->OnClick = [this](QObject*) { OKButtonClick(); };

    CancelButton = new TECButton(BackgroundPanel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    CancelButton->SetIndivImageID("CancelButton");
    CancelButton->SetCaption("Cancel");
    // Result 2 keeps a cancel distinct from the 1 that OKButtonClick passes to done().
    CancelButton->SetModalResult(2);
    CancelButton->SetCancel(true);
    SetBounds(CancelButton, QRect(w - 16 - 90, h - 44, 90, 28));

    // Must happen while the frame is built: a path left from an earlier order would otherwise look
    // like a choice made in this dialog.
    SetInhouseOutputFolder(m_services.Workflow(), QString());
    if (TWOCApp* app = m_services.App(); app && app->RegConfig)
        BaseFolderEdit->setText(app->RegConfig->GetElementW("InhouseOutputFolder", QString()));
    building.reset();
    RefreshButtonLooks(this);
}

void TFrameInhouseProduction::BrowseButtonClick()
{
    // The dialog starts at the present base folder; an empty answer leaves the box unchanged.
    QString folder = ShowFolderDialog(this, QString::fromLatin1(kInhouseBrowseTitle), BaseFolderEdit->text());
    if (folder.isEmpty())
        return;
    folder = QDir::toNativeSeparators(folder);
    if (!EndsWithSeparator(folder))
        folder += QDir::separator();
    BaseFolderEdit->setText(folder);
}

void TFrameInhouseProduction::ShowError(const QString& text)
{
    ErrorLabel->SetWideCaption(text);
    ErrorLabel->setVisible(!text.isEmpty());
}

void TFrameInhouseProduction::OKButtonClick()
{
    // Takes away the message of the previous attempt, which would otherwise stay while the
    // overwrite question is asked.
    ShowError(QString());
    const QString base = BaseFolderEdit->text();
    const TInhouseCheck check = CheckInhouseOutput(base, FolderEdit->text());
    if (!check.Error.isEmpty()) {
        ShowError(check.Error);
        return;
    }
    TWOCApp* app = m_services.App();
    // Any answer but 1 returns with the frame open and its input kept. Without an application
    // nobody can be asked, so an existing folder is not accepted.
    if (check.Exists
        && (app == nullptr
            || app->ShowMessageDialog(kInhouseOverwriteText, mlLeft, mkConfirmation,
                                      {TAppMsgDlgBtn::bOK, TAppMsgDlgBtn::bCancel}, 0, 0)
                   != 1))
        return;
    // Written only after the checks and the question, so a refused attempt does not replace the
    // remembered base folder. The output folder name is not remembered.
    if (app != nullptr && app->RegConfig)
        app->RegConfig->WriteElementW("InhouseOutputFolder", base);
    SetInhouseOutputFolder(m_services.Workflow(), check.Output);
    // In a window that is no dialog the cast gives null, and OK then just publishes the path.
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->done(1);
}

} // namespace woc
