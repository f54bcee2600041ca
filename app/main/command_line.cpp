/*
 * Turns command line arguments and records handed over by another process into action texts,
 * action calls and entries of one process-wide list of external pictures. ProcessCommandLine first
 * collects options, then runs a single action text or works through the lines of a list file.
 * Files, folders and XML image lists all end in ImportEntry, which appends to the shared list; the
 * functions for the picture view read from it and remove from it. Actions go through the installed
 * host, or straight to the application object when there is none. The list and the host pointer
 * are plain statics without a lock.
 */
#include "app/main/command_line.h"

#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/language_texts.h"
#include "app/core/startup_gate.h"
#include "app/core/woc_app.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <memory>

namespace woc {

namespace {

// The modal result of a "Yes to all" button.
constexpr int kAnswerYesToAll = 10;

// How the lines of the "-F" file are used. The options choose the mode independently of where "-F"
// stands among them; without such an option it is lmPrints.
enum TListMode : int { lmPrints = 0, lmProductTeaser = 1, lmProducts = 2, lmTeaser = 3, lmImport = 4, lmImageListXml = 5 };

// Holds a borrowed pointer: nothing here deletes the host, so it has to be cleared through
// SetCommandLineHost(nullptr) before the object goes.
ICommandLineHost*& Host()
{
    static ICommandLineHost* host = nullptr;
    return host;
}

// Null until something first needs the list, and again after FreeExternalPictureList. Readers
// therefore have to tell "no list" from "empty list".
std::unique_ptr<QStringList>& ExternalList()
{
    static std::unique_ptr<QStringList> list;
    return list;
}

QStringList& EnsureExternalList()
{
    if (!ExternalList())
        ExternalList() = std::make_unique<QStringList>();
    return *ExternalList();
}

bool RunText(TWOCApp& app, const QString& text)
{
    return Host() ? Host()->ExecuteActionText(text) : app.ExecuteActionText(text);
}

bool RunAction(TWOCApp& app, int32_t action, const QString& arguments)
{
    return Host() ? Host()->ExecuteAction(action, arguments) : app.ExecuteAction(action, arguments);
}

// A list file's lines: marked UTF-8, UTF-16 with its mark, else ANSI. Blank lines name nothing.
QStringList LoadListFile(const QString& fileName)
{
    // Opened without text mode, so the bytes arrive untouched: the UTF-16 mark can be compared and
    // CR LF stays for the loop below to strip. A 10-byte UTF-16 file gives (10 - 2) / 2 = 4 code
    // units after its mark. Failure to open is thrown and ends up in the log of
    // ProcessCommandLine.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open the list file");
    const QByteArray bytes = file.readAll();
    QString text;
    if (bytes.startsWith("\xFF\xFE"))
        text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    else
        text = Utf8ToWide(bytes);
    QStringList lines;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    return lines;
}

// The picture files a folder of the list contributes, and that a start may hand over.
const QStringList& PictureExtensions()
{
    static const QStringList extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tiff"),
                                        QStringLiteral("bmp"), QStringLiteral("png"), QStringLiteral("tif")};
    return extensions;
}

// One entry of a picture list: a folder is read for its picture files (asking once per folder
// unless "Yes to all" was answered), anything else is taken as it is.
void ImportEntry(TWOCApp& app, const QString& entry, bool& yesToAll)
{
    // Entries are appended without a duplicate check, unlike in AddToExternalPictureList, so a
    // file named twice is in the list twice.
    QStringList& list = EnsureExternalList();
    if (!QFileInfo(entry).isDir()) {
        list.append(entry);
        return;
    }
    bool subfolders = yesToAll;
    if (!yesToAll) {
        const int answer = app.ShowTitledMessageDialogW(
            "Confirm",
            TranslateText("The folder %s is about to be imported. Would you like to import all of its subfolders, too?")
                .replace(QStringLiteral("%s"), entry),
            mlLeft, mkConfirmation, {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo, TAppMsgDlgBtn::bYesToAll}, 0, 0);
        // A plain Yes covers this folder only. Yes to all (10) also sets the caller's flag, so the
        // next folders of the same run skip the question and are read with their subfolders. Any
        // other answer still imports the folder, but passes 0 instead of 10 as the search's depth
        // argument.
        subfolders = answer == kMrYes || answer == kAnswerYesToAll;
        yesToAll = answer == kAnswerYesToAll;
    }
    QStringList files;
    // Folders are reported (and so walked); the collector keeps only the picture files.
    SearchFolderFiles(files, entry, CollectFilesByExtension, PictureExtensions(), subfolders ? 10 : 0, false, false,
                      true);
    list.append(files);
}

void ShowPictureImportNotice(TWOCApp& app)
{
    const QString picture = app.DataFolder.isEmpty() ? QStringLiteral("Images/Import.jpg")
                                                     : QDir(app.DataFolder).filePath(QStringLiteral("Images/Import.jpg"));
    // Both placeholders are filled by one arg call with two values, so a "%2" inside the picture's
    // path is not taken for a placeholder. The path is escaped for HTML, while the translated text
    // goes in as it is because it carries its own line breaks.
    QString html = QStringLiteral("<html><body><table width=\"100%\" cellspacing=\"5\"><tr><td><img src=\"%1\"><br>"
                                  "</td><td valign=\"top\">%2</td></tr></table></body></html>");
    html = html.arg(picture.toHtmlEscaped(),
                    TranslateText("Pictures imported from other programs can be found in the clipboard.<br><br>") +
                        TranslateText("The clipboard is located in the picture selection."));
    app.ShowMessageDialogW(html, mlHtml, mkAdvice, {TAppMsgDlgBtn::bOK}, 600, 310, {}, "ExternalPictureImport");
}

} // namespace

void SetCommandLineHost(ICommandLineHost* host)
{
    Host() = host;
}

const QStringList* GetExternalPictureList()
{
    // Null when no list exists. The pointer is invalid after a reset or a free, as both destroy
    // the object behind it, so it is fetched anew for each use.
    return ExternalList().get();
}

void ResetExternalPictureList()
{
    ExternalList() = std::make_unique<QStringList>();
}

void FreeExternalPictureList()
{
    ExternalList().reset();
}

void AddToExternalPictureList(const QStringList& files)
{
    // Files already in the list are skipped, and so are repeats within the given files, because
    // each one is appended before the next is looked up.
    QStringList& list = EnsureExternalList();
    for (const QString& file : files)
        if (!list.contains(file))
            list.append(file);
}

bool ProcessCommandLine(TWOCApp& app)
{
    return ProcessCommandLine(app, QCoreApplication::arguments());
}

// Returns true when an action text was run or a list file was named, even if reading that file
// failed and was only logged. Book generation, a jump or the device import alone leave the result
// false. Example: "-PRODUCTS -F a.txt" sets mode 2 and the list file, and each line of a.txt then
// becomes one product.
bool ProcessCommandLine(TWOCApp& app, const QStringList& arguments)
{
    if (!app.GetBoolSetting("allow_add_cmdline_items", true))
        return false;
    QString actionText;
    QString listFile;
    QString bookDefinition;
    QString jumpTarget;
    int listMode = lmPrints;
    bool haveListFile = false;

    try {
        // Starts at 1 because argument 0 is the program's name. When several options set the
        // action text or the mode, the last one wins.
        for (int i = 1; i < arguments.size(); ++i) {
            const QString& argument = arguments[i];
            const QString upper = argument.toUpper();
            const bool hasNext = i + 1 < arguments.size();
            const QString next = hasNext ? arguments[i + 1] : QString();
            if (upper == QLatin1String("-PRINTS")) {
                actionText = QStringLiteral("ViewGroup(Prints)");
                listMode = lmPrints;
            } else if (upper == QLatin1String("-PRODUCTTEASER")) {
                actionText = QStringLiteral("Browse({Data}\\Mirelune.html)");
                listMode = lmProductTeaser;
            } else if (upper == QLatin1String("-PRODUCTS")) {
                actionText = QStringLiteral("ViewGroup(Mirelune)");
                listMode = lmProducts;
            } else if (upper == QLatin1String("-TEASER")) {
                actionText = QStringLiteral("ViewGroup(Teaser)");
                listMode = lmTeaser;
            } else if (upper == QLatin1String("-F") && hasNext) {
                // The index moves past the file name so that it is not looked at as an argument of
                // its own.
                listFile = next;
                haveListFile = true;
                ++i;
            } else if (upper == QLatin1String("-SOURCE") && hasNext) {
                // The value is skipped and not used.
                ++i;
            } else if (upper == QLatin1String("-D")) {
                // The group's second argument; the next argument is looked at again on its own.
                actionText = hasNext ? QStringLiteral("ViewGroup(Prints;") + QuoteActionArgument(next) + u')'
                                     : QStringLiteral("ViewGroup(Prints;)");
            } else if (upper == QLatin1String("-IMPORT")) {
                listMode = lmImport;
            } else if (upper == QLatin1String("-DISEIMPORT")) {
                listMode = lmImageListXml;
            } else if (upper == QLatin1String("-PHOTOBOOK") && hasNext) {
                actionText = QStringLiteral("OpenPhotoProduct(") + QuoteActionArgument(next) + u')';
                ++i;
            } else if (upper == QLatin1String("-DEVDET")) {
                // Runs at once, while the later arguments are still unread; the other actions wait
                // until the loop is done.
                RunAction(app, kActDeviceImport, {});
            } else if (upper == QLatin1String("-GENERATEBOOK") && hasNext) {
                bookDefinition = next;
            } else if (upper == QLatin1String("-JUMPTO") && hasNext) {
                jumpTarget = next;
            } else {
                // Whatever matched no option, including an option that lacks its value, is tried
                // as a document name; without a known extension the action text stays as it was.
                FileToActionText(argument, false, actionText);
            }
        }
    } catch (const std::exception& e) {
        // What was collected before the exception is kept, and the steps below still run with it.
        LogMessage(QByteArray("ProcessCommandLine: ") + e.what());
    }

    if (!bookDefinition.trimmed().isEmpty())
        RunAction(app, kActGenerateBook, QuoteActionArgument(bookDefinition));
    if (!jumpTarget.trimmed().isEmpty())
        RunAction(app, kActJumpTarget, jumpTarget);

    // With a list file the collected action text is not run; the mode alone decides what happens.
    if (!haveListFile) {
        if (actionText.isEmpty())
            return false;
        RunText(app, actionText);
        return true;
    }

    try {
        const QStringList lines = LoadListFile(listFile);
        switch (listMode) {
        case lmPrints:
        case lmTeaser: {
            RunAction(app, kActViewGroup, QStringLiteral("Prints"));
            // Sent, not posted: the page takes the files before the list goes.
            QString text = lines.join(QStringLiteral("\r\n"));
            // SendWOCMessage gets the address of a local string, which is valid only until this
            // block ends.
            if (app.CurrentPage != nullptr)
                SendWOCMessage(app.CurrentPage, kAddPictureFilesMessage, reinterpret_cast<intptr_t>(&text), 0);
            break;
        }
        case lmProductTeaser:
        case lmProducts: {
            TProductItem* group = nullptr;
            if (!app.Products || !app.Products->FindByFullId("Mirelune", group))
                throw std::runtime_error("no product group Mirelune");
            const TProductItem* product = group->GetFirstLeafProduct();
            const QString id = QString::fromUtf8(product->GetFullId());
            // Every line becomes a product.
            for (const QString& line : lines)
                RunAction(app, kActAddProduct, id + u';' + QuoteActionArgument(line) + u';');
            break;
        }
        // The list starts afresh, so pictures of an earlier import do not mix with this one.
        case lmImport:
            ResetExternalPictureList();
            ImportPictureList(app, lines);
            break;
        case lmImageListXml: {
            ResetExternalPictureList();
            // The file is parsed again as XML here; the lines read above serve only the other
            // modes.
            std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(listFile);
            if (document)
                ImportImageListXml(app, document->DocumentElement());
            break;
        }
        default:
            break;
        }
    } catch (const std::exception& e) {
        LogMessage(QByteArray("ProcessCommandLine: list file: ") + e.what());
    }

    const QStringList* external = GetExternalPictureList();
    if (external != nullptr && !external->isEmpty()) {
        ShowPictureImportNotice(app);
        if (Host())
            Host()->RefreshFolderTree();
        // Top-level widgets exist only under a QApplication; with a bare QCoreApplication the
        // posting is left out.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
            for (QWidget* widget : QApplication::topLevelWidgets())
                PostWOCMessage(widget, kPictureSourceChangedMessage);
    }
    return true;
}

// Chooses by extension, in any letter case, and leaves actionText untouched for every other one.
// The upper-case copy serves the comparison only; the action gets the name as it was given. The
// marker follows the name after a space and is empty unless commandLineCall is true.
void FileToActionText(const QString& fileName, bool commandLineCall, QString& actionText)
{
    const QString extension = ExtractFileExtNoDot(fileName.toUpper());
    const QString marker = commandLineCall ? QStringLiteral("CmdLineCall") : QString();
    const QString quoted = QuoteActionArgument(fileName);
    if (extension == QLatin1String("PBF"))
        actionText = QStringLiteral("OpenPhotobook(%1 %2)").arg(quoted, marker);
    else if (extension == QLatin1String("PCF"))
        actionText = QStringLiteral("OpenPhotoCollage(%1 %2)").arg(quoted, marker);
    else if (extension == QLatin1String("PPD"))
        actionText = QStringLiteral("OpenPhotoProduct(%1 %2)").arg(quoted, marker);
    else if (extension == QLatin1String("PSC"))
        actionText = QStringLiteral("LoadCartFile(%1 %2)").arg(quoted, marker);
}

void ImportPictureList(TWOCApp& app, const QStringList& entries)
{
    EnsureExternalList();
    // Lives for this call only: a Yes to all holds for the remaining entries, and the next import
    // asks again.
    bool yesToAll = false;
    for (const QString& entry : entries)
        ImportEntry(app, entry, yesToAll);
}

void ImportImageListXml(TWOCApp& app, const TXMLNode& root)
{
    if (!root)
        return;
    const TXMLNode list = root.FindChild("Imagelist");
    if (!list)
        return;
    EnsureExternalList();
    bool yesToAll = false;
    for (TXMLNode node = list.FindChild("Image"); node; node = node.NextSibling()) {
        if (!node.IsElement())
            continue;
        const QString path = node.Text().trimmed();
        if (!path.isEmpty())
            ImportEntry(app, path, yesToAll);
    }
}

// True means the kind is known, not that an action ran: a command line record whose text has no
// known extension is accepted without effect. A picture list is added to the existing external
// list, not put in its place.
bool HandleHandOff(TWOCApp& app, uint32_t kind, const QString& text)
{
    if (kind == kHandOffPictureList) {
        QStringList files;
        for (QString line : text.split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (!line.trimmed().isEmpty())
                files.append(line);
        }
        ImportPictureList(app, files);
        return true;
    }
    if (kind != kHandOffCommandLine)
        return false;
    QString actionText;
    FileToActionText(text.trimmed(), true, actionText);
    if (!actionText.isEmpty())
        RunText(app, actionText);
    return true;
}

// All or nothing: one argument that is relative, missing on disk or not a picture empties the
// result. "C:\a.jpg" alone is returned, while "C:\a.jpg" with "-F" gives an empty list.
QStringList PictureFileArguments(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (!info.isAbsolute() || !info.isFile()
            || !PictureExtensions().contains(info.suffix(), Qt::CaseInsensitive))
            return {};
    }
    return arguments;
}

bool HandPicturesToRunningInstance(const QString& serverName, const QStringList& files, int timeoutMs)
{
    // The names are joined with line feeds because HandleHandOff splits the record's text there.
    return SendHandOffRecord(serverName, BuildHandOffRecord(files.join(u'\n'), kHandOffPictureList), timeoutMs);
}

// The first setting suffices by itself; the second counts only while the external list holds at
// least one picture.
bool IsImageClipboardAvailable(const TWOCApp& app)
{
    if (app.GetBoolSetting("image_clipboard_activated", false))
        return true;
    const QStringList* list = GetExternalPictureList();
    return app.GetBoolSetting("support_picture_import_from_external", false) && list != nullptr && !list->isEmpty();
}

void RemoveSelectedExternalPictures(IExternalPictureView& view)
{
    if (!ExternalList())
        return;
    // removeOne takes out one occurrence per selected name, so a second copy of the same file
    // stays listed.
    for (const QString& file : view.SelectedPictureFiles())
        ExternalList()->removeOne(file);
}

void ShowExternalPictures(IExternalPictureView& view)
{
    const QStringList* list = GetExternalPictureList();
    view.SetPictureFiles(list != nullptr ? *list : QStringList());
    view.Regroup();
}

void RemoveSelectedAndShowExternalPictures(IExternalPictureView& view)
{
    // Removal comes first because it reads the view's selection, and showing then hands the view a
    // new set of files.
    RemoveSelectedExternalPictures(view);
    ShowExternalPictures(view);
}

} // namespace woc
