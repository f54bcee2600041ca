/*
 * Connects the organizer module to the running application. MakeApplicationOrganizerPorts fills a
 * TOrganizerPorts with callables that forward to the application object, to Qt or to local
 * helpers, and CreateApplicationOrganizer builds the single TCtxOrganizing from them. Many
 * callables keep a raw pointer to the application, so it must outlive the module. Renaming a
 * keyword goes through a slot that a local taker occupies while the dialog exists.
 */
#include "browser/organizer/organizer_ports.h"

#include "app/cart/cart.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/picture_views.h"
#include "app/core/shell_classes.h"
#include "app/core/woc_app.h"
#include "app/main/prints_base.h"
#include "app/main/prj_comps.h"
#include "browser/folders/folder_image_view.h"
#include "browser/organizer/keyword_edit_slot.h"
#include "browser/organizer/slide_show.h"
#include "foundation/files/registry.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/url_opener.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace woc {

namespace {

constexpr uint8_t kKeywordSaveProgress = 5;

// The rename dialog hands its edit over while it is open; the text is read when it closed OK.
class TKeywordEditTaker : public IKeywordEditTaker {
public:
    void SetKeywordEdit(QLineEdit* edit) override
    {
        Edit = edit;
        if (edit)
            LastText = edit->text();
    }
    // Turns null when the dialog destroys its edit, so testing Edit is enough even if the dialog
    // never withdrew it.
    QPointer<QLineEdit> Edit;
    QString LastText;
};

// Looks a value up machine-wide or through TRegistry. An absent value gives nullopt, which the
// caller can tell from a stored empty string.
std::optional<QString> ReadSettingsValue(bool systemScope, const QString& key, const QString& name)
{
    if (systemScope) {
        QSettings machine(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("photoorder"));
        machine.beginGroup(key);
        const QVariant value = machine.value(name);
        if (!value.isValid())
            return std::nullopt;
        return value.toString();
    }
    TRegistry registry;
    // A key written Software/App is opened here as \Software\App, while QSettings above takes the
    // slashes as group separators.
    if (!registry.OpenKeyReadOnly(QLatin1Char('\\') + QString(key).replace(QLatin1Char('/'), QLatin1Char('\\'))) ||
        !registry.ValueExists(name))
        return std::nullopt;
    return registry.ReadString(name);
}

} // namespace

void AddOrganizerPicturesAsPrints(TWOCApp& app, const QStringList& files)
{
    // The prints go to the prints group: it becomes the current product, whose order limits the
    // adding checks (the check before this one already asked about the cart's compatibility).
    if (app.Products)
        SelectProductByFullId(app.Products.get(), QByteArrayLiteral("Prints"), {});
    QStringList pictures = files;
    AddImagesAsPrints(pictures, nullptr);
    // The prints page's rows were made before these items: its next filling makes them anew.
    if (app.Cart)
        app.Cart->SetChanged(true);
    // Only the check mark: the customer's stored choice stays as it is.
    if (app.DataModule && app.DataModule->ActionViewSubfolders)
        app.DataModule->ActionViewSubfolders->setChecked(false);
}

TOrganizerPorts MakeApplicationOrganizerPorts(TWOCApp& app)
{
    TOrganizerPorts ports;
    // The lambdas copy this pointer; they run after this function has returned, when a reference
    // to a local would dangle.
    TWOCApp* a = &app;
    ports.Setting = [a](const QByteArray& name) { return a->GetSettingDef(name, {}); };
    ports.ShowMessage = [a](const QString& text) {
        a->ShowMessageDialogW(text, mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
    };
    ports.AskYesNo = [a](const QString& title, const QString& text) {
        const auto buttons = std::vector<TAppMsgDlgBtn>{TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo};
        // An empty title selects the untitled dialog. Any result other than kMrYes counts as a
        // refusal.
        return (title.isEmpty() ? a->ShowMessageDialogW(text, mlLeft, mkConfirmation, buttons, 0, 0)
                                : a->ShowTitledMessageDialogW(WideToUtf8(title), text, mlLeft, mkConfirmation, buttons)) == kMrYes;
    };
    ports.ExecuteAction = [a](int32_t action, const QString& arguments) { return a->ExecuteAction(action, arguments); };
    ports.ShowProgress = [](double fraction, const std::function<void()>& onAbort) {
        // The callback is captured by value, since the posted message may be handled after the
        // caller's object is gone.
        PostAppProgress(kKeywordSaveProgress, {}, [onAbort](QObject*) { onAbort(); }, static_cast<float>(fraction));
    };
    ports.HideProgress = [] { PostAppProgress(kAppProgressHide, {}, {}, -1); };
    ports.NowMs = [] {
        // One timer for the process, started by the first call; only the difference between two
        // readings has a meaning.
        static QElapsedTimer timer;
        if (!timer.isValid())
            timer.start();
        return timer.elapsed();
    };
    ports.Pause = [](int milliseconds) {
        // The nested loop keeps events flowing during the wait, so other handlers can run before
        // this returns.
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    };
    ports.ReadRegistryValue = ReadSettingsValue;
    ports.StartProgram = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    ports.OpenUrl = [](const QString& url) { return OpenUrlWithShell(url); };
    ports.ShowOrganizingPage = [a] {
        // Static, so a later call passes the page made before; the QPointer becomes null once that
        // widget is destroyed.
        static QPointer<QWidget> page;
        bool refused = false;
        a->ShowPage(MainPanel(), page, 0, true, [](QWidget* host) { return MakeShellClass(TShellClass::OrganizingPage, host); },
                    &refused);
        return !refused && page;
    };
    ports.CurrentViewFiles = [a](bool all) { return a->ActiveImageView ? a->ActiveImageView->GetFileNames(all) : QStringList(); };
    ports.CurrentViewImageCount = [a] { return a->ActiveImageView ? a->ActiveImageView->GetImageCount() : 0; };
    ports.CheckPrintsProduct = [a] { return a->CanAddProductNamed("Prints"); };
    ports.AddPrints = [a](const QStringList& files) { AddOrganizerPicturesAsPrints(*a, files); };
    ports.CheckDiscRecorder = [a] { return a->CheckCDRecorder(true); };
    ports.RunSlideShow = [a](const QStringList& files) {
        ShowSlideShow(files, QString::fromUtf8(a->GetSettingDef("slideshow_dll", {})),
                      QString::fromUtf8(a->GetSettingDef("slideshow_Exe", {})), MainPanel(),
                      QCoreApplication::applicationDirPath());
    };
    ports.AskKeywordName = [](QString& text) {
        TKeywordEditTaker taker;
        // The slot is filled before the dialog is made, so the dialog can hand over its edit while
        // it is built; the prefill below relies on that.
        OrganizingKeywordTaker() = &taker;
        std::unique_ptr<QWidget> dialog(MakeShellClass(TShellClass::RenameKeywordDialog, MainPanel()));
        auto* modal = qobject_cast<QDialog*>(dialog.get());
        bool accepted = false;
        if (modal) {
            if (taker.Edit)
                taker.Edit->setText(text);
            accepted = modal->exec() == QDialog::Accepted || modal->result() == 1;
            // The caller's text is replaced only after acceptance, so a cancelled rename leaves it
            // as it was.
            if (accepted && taker.Edit)
                text = taker.Edit->text();
        }
        // The dialog goes first: while it is destroyed it may still use the slot, whose taker
        // lives in this stack frame.
        dialog.reset();
        OrganizingKeywordTaker() = nullptr;
        return accepted;
    };
    ports.TreeRootShowsFolders = [a] {
        ITreeViewServer* server = a->GetTreeViewServer();
        return server && (server->IsRootDesktop() || server->IsRootHomeFolder());
    };
    ports.ClipboardSourceOnOrganizingPage = [a] {
        ITreeViewServer* server = a->GetTreeViewServer();
        // The class is matched by its meta-object name, namespace included; renaming the class
        // would make this false without a build error.
        return server && server->IsRootChangedElsewhere() && a->CurrentPage &&
               a->CurrentPage->inherits("woc::TFrameOrganizing");
    };
    ports.SetTreeRootToHomeFolder = [a] {
        if (ITreeViewServer* server = a->GetTreeViewServer())
            server->SetRootToHomeFolder();
    };
    ports.LoadCurrentViewIfEmpty = [a] {
        // A null view or one of another class fails the cast and is passed over.
        if (auto* view = dynamic_cast<TImageViewEx*>(a->ActiveImageView))
            view->LoadIfEmpty();
    };
    ports.BackupRegisterFile =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(QStringLiteral("backup_register"));
    return ports;
}

TCtxOrganizing* CreateApplicationOrganizer(TWOCApp& app)
{
    // Later calls return the first module, and the application passed to them is not used.
    if (!GetCtxOrganizing())
        SetCtxOrganizing(std::make_unique<TCtxOrganizing>(MakeApplicationOrganizerPorts(app)));
    return GetCtxOrganizing();
}

} // namespace woc
