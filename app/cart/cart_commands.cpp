/*
 * Runs the cart commands that talk to the customer: loading a cart from a chosen file, saving it
 * under a chosen name, and reporting a file that cannot be read. The dialogs, the alternative file
 * type and the free-space figure come from one shared state filled by the setters, so a chooser
 * must be installed before a command can ask for a file. A save settles the temporary documents
 * first, then the name, folder and disk space, then the replace question, and only then calls the
 * cart's own Save. A load replaces the caller's cart object before it reads, so the earlier cart
 * does not come back when reading fails.
 */
#include "app/cart/cart_commands.h"

#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/catalogue/product_lists.h"
#include "app/core/app_settings.h"
#include "app/core/current_settings.h"
#include "app/core/language_texts.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/save_folder.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace woc {

namespace {

constexpr char kCartExtension[] = "psc";

// Without an application object nothing is shown and the answer is 0, so callers must be ready for
// an answer that no button gave.
int Ask(const QString& text, uint8_t kind, std::vector<TAppMsgDlgBtn> buttons)
{
    TWOCApp* app = GetWOCApp();
    return app ? app->ShowMessageDialogW(text, mlLeft, kind, std::move(buttons), 0, 0) : 0;
}

class TPlatformFileChooser : public ICartFileChooser {
public:
    bool ChooseOpenFile(const QString& filter, const QString&, QString& fileName) override
    {
        // The name passed in is where the dialog starts, and it is overwritten in either case:
        // after a cancel it is empty.
        fileName = QFileDialog::getOpenFileName(nullptr, QString(), fileName, filter);
        return !fileName.isEmpty();
    }
    bool ChooseSaveFile(const QString& filter, const QString& defaultExtension, QString& fileName) override
    {
        // Unlike the open dialog, a cancel here leaves `fileName` as the caller passed it.
        QFileDialog dialog(nullptr, QString(), QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets this one, so "Holiday" comes back as
        // "Holiday.psc" and the caller's check for an existing file sees the final name.
        dialog.setDefaultSuffix(defaultExtension);
        dialog.setOption(QFileDialog::DontConfirmOverwrite); // the command asks itself
        dialog.selectFile(SaveDialogStartPath(fileName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        fileName = dialog.selectedFiles().constFirst();
        RememberSaveFolder(fileName);
        return true;
    }
};

// Empty members are valid: no chooser means every choice is cancelled, no handler means no
// alternative type, and no disk source means the real drive is asked.
struct TCommandState {
    std::shared_ptr<ICartFileChooser> Chooser;
    TAlternativeFileHandler AlternativeHandler;
    QByteArray AlternativeExtension;
    std::function<int64_t(const QString&)> DiskFreeBytes;
};

TCommandState& State()
{
    // Created on first use, so a setter may run before this file's other statics would be ready.
    static TCommandState state;
    return state;
}

// Without an installed chooser there is no dialog to show: the choice counts as cancelled.
bool ChooseOpenFile(const QString& filter, QString& fileName)
{
    ICartFileChooser* chooser = State().Chooser.get();
    return chooser && chooser->ChooseOpenFile(filter, QString::fromLatin1(kCartExtension), fileName);
}

bool ChooseSaveFile(const QString& filter, QString& fileName)
{
    ICartFileChooser* chooser = State().Chooser.get();
    return chooser && chooser->ChooseSaveFile(filter, QString::fromLatin1(kCartExtension), fileName);
}

bool HasAlternativeHandler()
{
    // The extension is required too: an empty one would equal the empty suffix of a file such as
    // "cart" and send that file to the handler.
    return State().AlternativeHandler && !State().AlternativeExtension.isEmpty();
}

// "Vantilo shopping cart (*.psc)", with the alternative type when there is one.
QString CartFilter(bool withAlternative)
{
    QString patterns = QStringLiteral("*.") + QLatin1String(kCartExtension);
    // With the alternative extension "abc" the pattern part becomes "*.psc *.abc"; the save dialog
    // passes false and offers the cart type alone.
    if (withAlternative && HasAlternativeHandler())
        patterns += QStringLiteral(" *.") + QString::fromUtf8(State().AlternativeExtension);
    return LanguageTextOrKey("Vantilo shopping cart") + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// The picture folder name the file stores when it is a cart file; false for any other file.
bool ReadCartFrame(const QString& fileName, QString& pictureFolderName)
{
    // A file that cannot be read or parsed counts as no cart, so the save command then leaves
    // everything beside it alone.
    try {
        std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(fileName);
        const TXMLNode cart = document ? document->DocumentNode().FindChild("cart") : TXMLNode();
        if (cart.IsNull())
            return false;
        pictureFolderName = cart.GetAttribute("picture_foldername");
        return true;
    } catch (...) {
        return false;
    }
}

bool SamePath(const QString& a, const QString& b)
{
    // The canonical path resolves links and "..", so two spellings of one file compare equal. It
    // is empty for a file that does not exist, hence the test: two missing files must not count as
    // the same.
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

} // namespace

void SetCartFileChooser(std::shared_ptr<ICartFileChooser> chooser)
{
    State().Chooser = std::move(chooser);
}

// `extension` is given without the dot, since it is compared with a file's suffix, ignoring case.
void SetAlternativeFileHandler(TAlternativeFileHandler handler, const QByteArray& extension)
{
    State().AlternativeHandler = std::move(handler);
    State().AlternativeExtension = extension;
}

void SetDiskFreeBytesSource(std::function<int64_t(const QString& path)> source)
{
    State().DiskFreeBytes = std::move(source);
}

// The result says whether a file was picked in the dialog, not whether it loaded: with a name
// given by the caller it is false even after a good load. `read` is what reports a load that had
// nothing to tell the customer.
bool LoadCartWithDialog(TOwnedPtr<TCart>& cart, const QString& fileName, bool* read)
{
    bool result = false;
    if (read)
        *read = false;
    TWOCApp* app = GetWOCApp();
    QString name = fileName;
    try {
        if (name.isEmpty() && cart && cart->HandlingMode == 1) {
            // Leaving here comes before the cart is touched, so a cancelled dialog keeps the
            // current one.
            if (!ChooseOpenFile(CartFilter(true), name))
                return false;
            result = true;
            if (HasAlternativeHandler() &&
                QFileInfo(name).suffix().compare(QString::fromUtf8(State().AlternativeExtension), Qt::CaseInsensitive) ==
                    0) {
                // The handler takes over the whole file: the current cart stays as it is and
                // `read` stays false.
                State().AlternativeHandler(name);
                return result;
            }
        }
        // From here the old cart is gone, and pointers to it or its items that a caller still
        // holds are invalid.
        if (cart)
            cart->Clear();
        cart.reset();
        auto fresh = std::make_unique<TCart>(nullptr, uint8_t(AppIntSetting("cart_handling_mode", 1)),
                                             uint8_t(AppIntSetting("cart_support_compound_orders", 0)), false);
        if (app && app->Products)
            fresh->SetFixedItemList(CreateFixedItemList(*app->Products, nullptr));
        // The caller gets the new cart before Load runs, so a load that raises still leaves a cart
        // object behind rather than a null pointer.
        cart = TOwnedPtr<TCart>(fresh.release(), [](TCart* c) { delete c; });
        // Caught below, so the customer gets the usual report with this text as its reason.
        if (!app || !app->Products)
            throw std::runtime_error("no catalogue");
        QString message;
        if (!cart->Load(name, *app->Products, false, message))
            Ask(message, mkError, {TAppMsgDlgBtn::bOK});
        else if (read)
            *read = true;
    } catch (const std::exception& e) {
        // What is wrong with the file (its line, when the reader names one); the source and class
        // names went to the log when the error was made.
        ReportDamagedFile(LanguageTextOrKey("cart"), name, DamagedFileReason(e));
    } catch (...) {
        ReportDamagedFile(LanguageTextOrKey("cart"), name, QString());
    }
    return result;
}

QString DamagedFileReason(const std::exception& e)
{
    // The program's own exception without a detail has only its code and tag to say: the
    // report then gives its general reason.
    if (const auto* own = dynamic_cast<const EWOCException*>(&e))
        return Utf8ToWide(own->Error().Detail).trimmed();
    return Utf8ToWide(QByteArray(e.what())).trimmed();
}

QString DamagedFileAsideName(const QString& fileName)
{
    // For "a.psc" it tries "a.psc.damaged", then "a.psc.damaged1", "a.psc.damaged2" and so on. The
    // link test is separate because exists() is false for a link whose target is missing, though
    // the name is taken.
    for (int n = 0;; ++n) {
        const QString aside = fileName + (n == 0 ? QStringLiteral(".damaged") : QStringLiteral(".damaged%1").arg(n));
        if (!QFileInfo::exists(aside) && !QFileInfo(aside).isSymLink())
            return aside;
    }
}

void ReportDamagedFile(const QString& what, const QString& fileName, const QString& reason)
{
    const QString why = reason.trimmed().isEmpty() ? LanguageTextOrKey("the file could not be read") : reason.trimmed();
    const QFileInfo file(fileName);
    // The name and the reason come from outside (a parser's reason may quote "<"): plain text.
    if (fileName.isEmpty() || !file.isFile()) {
        // The values are filled in by one arg() call, so a "%1" inside a file name is not taken
        // for a placeholder.
        Ask(PlainMessageText(LanguageTextOrKey("The %1 \"%2\" could not be loaded (%3).").arg(what, fileName, why)),
            mkError, {TAppMsgDlgBtn::bOK});
        return;
    }
    // The file stays as it is; a copy aside keeps it from being overwritten by a later save.
    const QString aside = DamagedFileAsideName(fileName);
    const QString question =
        LanguageTextOrKey("The %1 \"%2\" could not be loaded (%3). Keep a copy of the damaged file as \"%4\"? "
                          "The file itself stays unchanged.")
            .arg(what, fileName, why, QFileInfo(aside).fileName());
    if (Ask(PlainMessageText(question), mkError, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}) != kMrYes)
        return;
    // QFile::copy does not overwrite, so if the name was taken while the question was open the
    // copy fails and is reported.
    if (!QFile::copy(fileName, aside))
        Ask(PlainMessageText(LanguageTextOrKey("The copy \"%1\" could not be written.").arg(aside)), mkError,
            {TAppMsgDlgBtn::bOK});
}

// Answers 2 when there was nothing to ask, 4 for cancel and 1 for not saving. After Save it is 0,
// or the 3 or 4 of the first item that answered so. SaveCartWithDialog goes on only with 0 or 2.
int AskSaveTemporaryFiles(TCart& cart)
{
    const TWOCApp* app = GetWOCApp();
    bool anyTemporary = false;
    for (const TCartItemData* item : cart.Items())
        anyTemporary = anyTemporary || item->TemporaryDocument;
    if (!app || app->VirtualSaveMode != 2 || !anyTemporary)
        return 2;
    const int answer = Ask(LanguageTextOrKey("Save all temporary files permanently?"), mkConfirmation,
                           {TAppMsgDlgBtn::bSave, TAppMsgDlgBtn::bNotSave, TAppMsgDlgBtn::bCancel});
    if (answer == kMrCancel)
        return 4;
    if (answer == kMrDontSave)
        return 1;
    if (answer != kMrSave)
        return 0;
    // Stops at the first 3 or 4; what earlier items have already saved is not undone.
    for (TCartItemData* item : cart.Items()) {
        const int kept = item->SaveTemporaryPermanently();
        if (kept == 3 || kept == 4)
            return kept;
    }
    return 0;
}

void DiscardTemporaryFiles(TCart& cart)
{
    for (TCartItemData* item : cart.Items()) {
        if (item->TemporaryDocument)
            item->DiscardTemporaryFile();
    }
}

void InstallCartFileDialogs()
{
    SetCartFileChooser(std::make_shared<TPlatformFileChooser>());
}

void InstallProductSaveFileDialog()
{
    SetProductSaveDialog([](const TProductItem* product, bool firstFlag, bool secondFlag, QString& fileName) {
        // The application is looked up at each call, so the dialog gets the main form of that
        // moment, not of the installation.
        const TWOCApp* app = GetWOCApp();
        std::unique_ptr<QFileDialog> dialog =
            CreateProductSaveDialog(product, fileName, firstFlag, secondFlag, app ? app->MainForm : nullptr);
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return false;
        fileName = dialog->selectedFiles().constFirst();
        RememberSaveFolder(fileName);
        return true;
    });
}

int64_t DiskFreeBytes(const QString& path)
{
    return State().DiskFreeBytes ? State().DiskFreeBytes(path) : GetDiskFreeBytes(path);
}

bool HasEnoughDiskSpace(TCart& cart, const QString& fileName)
{
    const bool progress = cart.Count() > 10;
    if (progress)
        PostAppProgress(13, LanguageTextOrKey("Evaluate necessary disk space.").toUtf8(), {}, 0);
    // With csfCount alone the cart file is not written; the call only adds up the bytes.
    const int64_t need = cart.Save(true, csfCount, -1);
    // The folder is measured rather than the file, which may not exist yet.
    const QString folder = QFileInfo(fileName).absolutePath();
    const int64_t free = DiskFreeBytes(folder);
    const bool result = free >= need;
    if (progress && (!result || cart.Count() <= 5))
        PostAppProgress(1, {}, {}, -1);
    return result;
}

// Returns false when the customer backs out, when temporary files block the save, or when the save
// fails. The cart keeps its old file name unless all questions were passed.
bool SaveCartWithDialog(TCart& cart)
{
    const int temporary = AskSaveTemporaryFiles(cart);
    if (temporary == 1 || temporary == 3 || temporary == 4) {
        Ask(LanguageTextOrKey("Some temporary files could not be saved permanently. As this is required for saving the cart, you "
                 "cannot save the cart."),
            mkError, {TAppMsgDlgBtn::bOK});
        return false;
    }
    // In the other handling modes no name is asked for and no replace question comes up: the cart
    // is saved under the name it resolves itself.
    if (cart.HandlingMode == 1) {
        QString chosen = LanguageTextOrKey("Shopping cart");
        // Repeats until a folder is writable and has room. `chosen` keeps the last selection, so
        // the dialog opens again with it instead of the default name.
        for (;;) {
            if (!ChooseSaveFile(CartFilter(false), chosen))
                return false;
            const QString folder = QFileInfo(chosen).absolutePath();
            if (IsFolderWriteProtected(folder)) {
                Ask(LanguageTextOrKey("Cannot copy to this file path (%s). Please choose another location. ")
                        .replace(QLatin1String("%s"), QDir::toNativeSeparators(folder)),
                    mkWarning, {TAppMsgDlgBtn::bOK});
                continue;
            }
            if (HasEnoughDiskSpace(cart, chosen))
                break;
            const QString drive = QStorageInfo(folder).rootPath();
            // Cancel goes on with the chosen file: the save itself reports a real lack of space.
            if (Ask(LanguageTextOrKey("The drive %s does not have enough free space to save your shopping cart. Please choose an "
                         "alternative storage medium.")
                        .replace(QLatin1String("%s"), drive),
                    mkWarning, {TAppMsgDlgBtn::bOK, TAppMsgDlgBtn::bCancel}) == kMrCancel)
                break;
        }
        if (QFileInfo::exists(chosen)) {
            if (Ask(chosen + LanguageTextOrKey("already exists. Would you like to replace it?"), mkConfirmation,
                    {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}) != kMrYes)
                return false;
            // Only another cart's own pictures go with it; a file that is no cart keeps what
            // lies beside it, and the cart's own file (by any spelling) keeps everything.
            QString storedFolder;
            if (!SamePath(chosen, cart.FileName) && ReadCartFrame(chosen, storedFolder)) {
                // A stand-alone cart carries the replaced file's name and stored folder, so
                // DeleteCartFiles works on that cart's files and not on those of the cart being
                // saved.
                TCart replaced(nullptr, 1, 0, false);
                replaced.FileName = chosen;
                replaced.PictureFolderName = storedFolder;
                replaced.DeleteCartFiles(false);
            }
        }
        // Set only now, so that a cancel or a "No" above leaves the cart tied to its earlier file.
        cart.FileName = chosen;
    }
    // Save answers 0 when it was not asked to count and -1 on failure, so 0 is a success here.
    const bool result = cart.Save(false, csfWrite, -1) >= 0;
    // Waiting events are handled before the caller learns the result, so their handlers already
    // meet the cart with its new file name.
    QCoreApplication::processEvents();
    return result;
}

} // namespace woc
