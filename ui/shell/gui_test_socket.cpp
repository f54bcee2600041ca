/*
 * Serves a local socket on which a client of the same user drives and inspects the running
 * program, one JSON object per line each way. TGuiTestServer accepts connections and cuts the
 * input into lines; ParseGuiTestRequest checks a line and Answer replies to it. Queries walk the
 * live widgets and are answered at once, while actions and samples wait on a zero timer so that
 * the reply is written before a modal loop starts. The server also filters the application's
 * events to record first paints and mouse presses. All this touches widgets directly, so it
 * belongs in the GUI thread.
 */
#include "ui/shell/gui_test_socket.h"

#include "app/core/action_table.h"
#include "app/core/woc_app.h"
#include "browser/disc/disc_recorder.h"
#include "browser/folders/folder_image_view.h"
#include "browser/grid/image_info.h"
#include "browser/grid/image_view.h"
#include "browser/organizer/slide_show.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_slider.h"
#include "controls/lists/virtual_scroll_box.h"
#include "controls/styles/skin_styles.h"
#include "controls/styles/style_registry.h"
#include "editor/designer/designer_areas.h"
#include "editor/designer/product_designer.h"
#include "foundation/log/log.h"
#include "foundation/ui/file_usage_db.h"
#include "foundation/log/program_folders.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/text/utf8_text.h"
#include "imaging/editor/image_edit_dialog_starter.h"
#include "imaging/server/abstract_image.h"
#include "imaging/server/image_server.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"
#include "model/pages/print_def.h"
#include "imaging/fonts/woc_font.h"
#include "ordering/shared/update_exchange.h"
#include "ordering/wipe/payment_page_message.h"
#include "ui/shell/page_registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QEvent>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTextBrowser>
#include <QStyle>
#include <QHeaderView>
#include <QTimer>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <ctime>
#include <memory>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace woc {

namespace {

// Sets the error text alone and leaves the command at its default. Answer reads Error just for the
// Invalid command, so that default has to stay Invalid.
TGuiTestRequest Invalid(const char* why)
{
    TGuiTestRequest request;
    request.Error = QString::fromLatin1(why);
    return request;
}

// Compact JSON holds no raw line breaks, and those inside strings are escaped. The line feed added
// here is therefore the only one, and a client can read its answers line by line.
QByteArray ToLine(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Means that the request could not be carried out. A find without a match is no failure: it
// answers with ok true and found false.
QJsonObject Failure(const QString& why)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), why}};
}

// The text a control shows: the common widgets' own, else a "text" or "Caption" property.
QString WidgetText(const QWidget* widget)
{
    // The first class that fits decides, and an empty text from it is final; the properties below
    // are not tried after it.
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    // A text view (the HTML views of the order pages): what it shows, as plain text.
    if (const auto* view = qobject_cast<const QTextEdit*>(widget))
        return view->toPlainText();
    // A list: its current row's first column.
    if (const auto* tree = qobject_cast<const QTreeWidget*>(widget))
        return tree->currentItem() ? tree->currentItem()->text(0) : QString();
    // A property that exists but holds an empty string also ends the search, so "Caption" is not
    // asked after an empty "text".
    for (const char* name : {"text", "Caption"}) {
        const QVariant value = widget->property(name);
        if (value.isValid() && value.canConvert<QString>())
            return value.toString();
    }
    // Windows fall back to their title. Any other control that got this far has no text to show.
    return widget->isWindow() ? widget->windowTitle() : QString();
}

// Gives null for an empty name, an unknown style and a style that is not a button style, so
// callers need one test for the three cases.
const TButtonStyle* FindButtonStyle(const QByteArray& name)
{
    return name.isEmpty() ? nullptr : dynamic_cast<const TButtonStyle*>(FindStyleData("button", name, false));
}

// Only the program's own user may talk to it, whatever the socket file's mode.
bool IsPeerOurUser(const QLocalSocket* socket)
{
    // The kernel fills in these credentials for the peer of a local socket, so the client cannot
    // choose them.
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    // A failed query counts as another user, and the connection is refused.
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length)
        != 0)
        return false;
    return credentials.uid == ::getuid();
}

// The progress kind of a layout run: text, gauge, no animation.
constexpr uint8_t kSampleProgressKind = 4;
// The bytes of the sample upload series.
constexpr uint32_t kSampleUploadBytes = 3u * 1024u * 1024u;
// The class the picture editing dialog registers under.
constexpr char kSampleEditDialogClass[] = "TEditPictureDialog_3";

} // namespace

// A hook that other code fills through the returned reference. It starts empty, and ShowSample
// tests it before calling, so a sample without an installed function does nothing. The three
// functions below work the same way.
std::function<void()>& GuiTestDirectPrintSample()
{
    static std::function<void()> sample;
    return sample;
}

std::function<void()>& GuiTestWizardLayoutSample()
{
    static std::function<void()> sample;
    return sample;
}

std::function<void()>& GuiTestPhotoBookTextSample()
{
    static std::function<void()> sample;
    return sample;
}

std::function<void()>& GuiTestPhotoBookFontSample()
{
    static std::function<void()> sample;
    return sample;
}

namespace {
TUpdateItemInfo SampleUpdateItem(const char* title, const char* details, uint8_t selected, int32_t size,
                                  const QString& preview)
{
    TUpdateItemInfo item;
    item.Title = title;
    item.Description = details;
    item.Selected = selected;
    item.SizeSum = size;
    item.PreviewFile = preview;
    return item;
}

// The update choice as the update worker asks for it: the program update, then two data groups.
// The list deletes its preview pictures when it ends, so they are copies of demo photos.
void ShowUpdateSample()
{
    // The pictures are copied into a temporary folder, which is removed when this function
    // returns. Without a main window to ask, or without that folder, there is no sample.
    TWOCApp* app = GetWOCApp();
    QTemporaryDir folder;
    if (!app || !app->MainWindowHandle || !folder.isValid())
        return;
    // Gives the path of the copy, or an empty string when copying failed; the update is then
    // listed without a picture instead of naming a file that is not there.
    const auto preview = [&folder](const char* demo) {
        const QString copy = folder.filePath(QString::fromLatin1(demo));
        return QFile::copy(GetExeFolder() + QStringLiteral("/Data/Samples/Demo-files/") + QString::fromLatin1(demo),
                           copy)
                   ? copy
                   : QString();
    };
    TUpdateGroupList list;
    TUpdateGroup program;
    program.Id = "application_update";
    program.Description = "Program";
    program.Items = {SampleUpdateItem("Version 2.4", "Faster uploads, a new calendar layout and many small fixes.",
                                      2, 14 * 1024 * 1024, {})};
    list.Add(program);
    TUpdateGroup products;
    products.Id = "products";
    products.Description = "Products and prices";
    products.Items = {
        SampleUpdateItem("Photo calendars 2027", "Twelve new calendar designs in A4 and A3.", 1, 3 * 1024 * 1024,
                         preview("File_001.jpg")),
        SampleUpdateItem("Photo mugs", "Mugs with a picture all around, in white and in colour.", 0, 900 * 1024,
                         preview("File_002.jpg")),
    };
    list.Add(products);
    TUpdateGroup layouts;
    layouts.Id = "layouts";
    layouts.Description = "Photo book layouts";
    // The size is whole-number arithmetic: 5 * 1024 * 1024 / 2 is 2621440, two and a half times
    // 1024 * 1024. Multiplying first keeps the half.
    layouts.Items = {SampleUpdateItem("Summer holiday", "Bright page layouts for holiday photo books.", 0,
                                      5 * 1024 * 1024 / 2, {})};
    list.Add(layouts);
    // The message carries the address of a local list, and the previews lie in a local folder. It
    // has to be sent and not posted, since both are gone once this function returns.
    SendWOCMessage(app->MainWindowHandle, kUpdateSelectionMessage, 0, reinterpret_cast<intptr_t>(&list));
}

// Shows one sample, called from the event loop after Answer has replied. Several cases stay in a
// modal loop until their window closes. That loop also delivers the socket's signals, so the
// client can go on searching and taking pictures of the open window meanwhile.
void ShowSample(TGuiTestSample sample)
{
    switch (sample) {
    case TGuiTestSample::InfoBox:
        if (TWOCApp* app = GetWOCApp())
            app->ShowMessageDialogW(QStringLiteral("Your pictures were added to the cart. You can go on choosing "
                                                   "pictures or continue with your order."),
                                    mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
        break;
    case TGuiTestSample::Progress:
        PostAppProgress(kSampleProgressKind, {}, {}, 0.4f);
        break;
    case TGuiTestSample::ProgressEnd:
        PostAppProgress(kAppProgressHide, {}, {}, -1.0f);
        break;
    case TGuiTestSample::EditPicture: {
        // The picture editing dialog on the demo data's first sample photo, as the photo browser
        // opens it; its own modal loop runs until it is closed.
        auto image = std::make_unique<TISImage>(GetImageServer());
        image->SetFileName(GetExeFolder() + QStringLiteral("/Data/Samples/Demo-files/File_001.jpg"));
        TImageInfo picture(std::move(image));
        TImageEditDialogStarter starter;
        starter.DialogClass = FindEditDialogClass(kSampleEditDialogClass);
        // The starter gets a plain pointer to the local picture. That holds because RunEditDialog
        // returns after the dialog is closed, and the picture is destroyed at the end of this
        // case.
        starter.ImageInfo = &picture;
        starter.SetSecondCropRatio(4.0 / 3.0);
        RunEditDialog(starter);
        break;
    }
    case TGuiTestSample::Payment:
        PostPaymentPageMessage(true, "https://pay.example.com/demo");
        break;
    case TGuiTestSample::PaymentEnd:
        PostPaymentPageMessage(false, {});
        break;
    case TGuiTestSample::ImageDVD:
    case TGuiTestSample::RenameKeyword:
    case TGuiTestSample::PhotobookWizard: {
        // The three dialogs differ just in the class name they are registered under. Whatever is
        // neither of the first two takes the last name, so a fourth case label added here needs
        // its own test.
        const QByteArray name = sample == TGuiTestSample::ImageDVD        ? "TImageDVDDialog"
                                : sample == TGuiTestSample::RenameKeyword ? "TRenameKeywordDialog"
                                                                          : "TPhotobookWizard3";
        const auto maker = ShellDialogClasses().Find(name);
        TWOCApp* app = GetWOCApp();
        // A class nobody registered leaves the sample without effect; the client has had its ok by
        // then and sees no window.
        if (!maker || !app)
            break;
        // The dialog is owned here although it has a parent. Deleting it after exec takes it off
        // the parent's children, so it is not deleted twice.
        std::unique_ptr<QDialog> dialog((*maker)(qobject_cast<QWidget*>(app->MainWindowHandle)));
        if (dialog)
            dialog->exec();
        break;
    }
    case TGuiTestSample::ImageRotation: {
        // The rotation wizard as action 70 opens it, on a folder view of the demo photos with
        // every photo selected; the view lives until the wizard is closed.
        TWOCApp* app = GetWOCApp();
        if (!app)
            break;
        const QDir demo(GetExeFolder() + QStringLiteral("/Data/Samples/Demo-files"));
        QStringList files;
        for (const QString& name : demo.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
            files << demo.filePath(name);
        const auto view = std::make_unique<TImageViewEx>();
        view->AddImageFiles(files, false, false);
        view->SelectAll();
        // Action arguments are text, so the view is passed as the number it was registered under.
        // The view is deleted at the end of this case, which is why the action must not return
        // before the wizard is done with it.
        app->ExecuteAction(kActImageRotationWizard, QString::number(RegisterLiveObject(view.get())));
        break;
    }
    case TGuiTestSample::Upload: {
        // The reports of an upload series as an order protocol posts them: the start, then the
        // second of three pictures half sent. The page shows the demo photo's thumbnail.
        TUploadProgressData progress;
        progress.FileName = GetExeFolder() + QStringLiteral("/Data/Samples/Demo-files/File_002.jpg");
        progress.TotalBytes = kSampleUploadBytes;
        progress.FilesDone = 3;
        progress.CallerCount1 = 3;
        PostUploadProgress(kUploadProgressStart, progress);
        // The fields set for the start are kept, and these are added for the update. One picture
        // sent and half of the second make 1.5 of 3, so the total is 0.5 as well as the file's own
        // share.
        progress.FileNumber = 2;
        progress.CallerCount2 = 2;
        progress.FileProgress = 0.5f;
        progress.TotalProgress = 0.5f;
        PostUploadProgress(kUploadProgressUpdate, progress);
        break;
    }
    case TGuiTestSample::PhotoBookText:
        // The outer call fetches the hook, the second pair of parentheses runs it. Calling an
        // empty std::function would throw, hence the test.
        if (GuiTestPhotoBookTextSample())
            GuiTestPhotoBookTextSample()();
        break;
    case TGuiTestSample::PhotoBookFont:
        if (GuiTestPhotoBookFontSample())
            GuiTestPhotoBookFontSample()();
        break;
    case TGuiTestSample::DirectPrint:
        if (GuiTestDirectPrintSample())
            GuiTestDirectPrintSample()();
        break;
    case TGuiTestSample::WizardLayout:
        if (GuiTestWizardLayoutSample())
            GuiTestWizardLayoutSample()();
        break;
    case TGuiTestSample::UploadEnd:
        PostUploadProgress(kUploadProgressEnd, TUploadProgressData{});
        break;
    case TGuiTestSample::SlideShow: {
        // The demo data's sample photos in the organizer's own slide show, with its control bar;
        // its modal loop runs until the show is closed.
        const QDir folder(GetExeFolder() + QStringLiteral("/Data/Samples/Demo-files"));
        QStringList files;
        for (const QString& name : folder.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
            files << folder.filePath(name);
        TWOCApp* app = GetWOCApp();
        ShowSlideShow(files, {}, {}, app ? qobject_cast<QWidget*>(app->MainWindowHandle) : nullptr, GetExeFolder());
        break;
    }
    // The recorder's reports as an ISO image write gives them; the CD order page takes them queued.
    case TGuiTestSample::DiscProgress:
        // The signals are emitted on the real recorder, so whoever is connected reacts as in a
        // real run while nothing is written to a disc.
        Q_EMIT GetDiscRecorder()->Progress(40, QStringLiteral("The ISO-data has been written to your hard drive. "));
        break;
    case TGuiTestSample::DiscFailed:
        Q_EMIT GetDiscRecorder()->Finished(QStringLiteral("An error was encountered when writing to CD.\r\n"
                                                          "The image file could not be written."),
                                           kDiscWriteError);
        break;
    case TGuiTestSample::DiscWritten:
        Q_EMIT GetDiscRecorder()->Finished(QStringLiteral("The copying of the ISO-data was completed successfully."),
                                           kDiscDone);
        break;
    case TGuiTestSample::OnlineUpdate:
        ShowUpdateSample();
        break;
    case TGuiTestSample::None:
        break;
    }
}

} // namespace

// Turns one line, without its line feed, into a checked request. The tests run from the outside
// in: length, JSON, command, name, then the fields of the command. The first that fails gives the
// error text. Nothing is carried out here and no widget is touched.
TGuiTestRequest ParseGuiTestRequest(const QByteArray& line)
{
    // Tested before parsing, so an overlong line costs the parser no work.
    if (line.size() > kMaxGuiTestLineLength)
        return Invalid("request too long");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Invalid("not a JSON object");
    const QJsonObject object = document.object();
    const QJsonValue cmd = object.value(QStringLiteral("cmd"));
    if (!cmd.isString())
        return Invalid("no command");
    const QString command = cmd.toString();

    TGuiTestRequest request;
    const QJsonValue name = object.value(QStringLiteral("name"));
    // The name is checked for each command, also for those that do not use it: a ping with a
    // number as its name is refused. A JSON null is not the same as a missing field and is refused
    // too.
    if (!name.isUndefined()) {
        if (!name.isString() || name.toString().size() > kMaxGuiTestNameLength)
            return Invalid("bad name");
        request.Name = name.toString();
    }
    if (command == u"ping") {
        request.Command = TGuiTestCommand::Ping;
    } else if (command == u"idle") {
        request.Command = TGuiTestCommand::Idle;
    } else if (command == u"presses") {
        request.Command = TGuiTestCommand::Presses;
    } else if (command == u"paints") {
        request.Command = TGuiTestCommand::Paints;
    } else if (command == u"windows") {
        request.Command = TGuiTestCommand::Windows;
    } else if (command == u"texts") {
        request.Command = TGuiTestCommand::Texts;
    } else if (command == u"find") {
        // Covers a missing name as well as an empty one, since both leave request.Name empty.
        if (request.Name.isEmpty())
            return Invalid("find needs a name");
        request.Command = TGuiTestCommand::Find;
    } else if (command == u"screenshot") {
        const QJsonValue path = object.value(QStringLiteral("path"));
        if (!path.isString())
            return Invalid("screenshot needs a path");
        // The length test and the last test want a name before the ending: "/a.png" has six
        // characters and passes, "/.png" has five and fails, and "/tmp/.png" is long enough but
        // ends in "/.png".
        const QString file = path.toString();
        // An absolute picture file name: nothing else is ever written through the socket.
        if (file.size() > kMaxGuiTestPathLength || file.contains(QChar(0)) || !QDir::isAbsolutePath(file)
            || !file.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) || file.size() <= 5
            || file.endsWith(QStringLiteral("/.png")))
            return Invalid("bad path");
        request.Path = file;
        request.Command = TGuiTestCommand::Screenshot;
    } else if (command == u"sample") {
        // The names are compared with their exact case. A new sample needs a branch here and a
        // case in ShowSample; without the branch the client is told that the sample is unknown.
        if (request.Name == u"InfoBox")
            request.Sample = TGuiTestSample::InfoBox;
        else if (request.Name == u"Progress")
            request.Sample = TGuiTestSample::Progress;
        else if (request.Name == u"ProgressEnd")
            request.Sample = TGuiTestSample::ProgressEnd;
        else if (request.Name == u"EditPicture")
            request.Sample = TGuiTestSample::EditPicture;
        else if (request.Name == u"Payment")
            request.Sample = TGuiTestSample::Payment;
        else if (request.Name == u"PaymentEnd")
            request.Sample = TGuiTestSample::PaymentEnd;
        else if (request.Name == u"ImageDVD")
            request.Sample = TGuiTestSample::ImageDVD;
        else if (request.Name == u"RenameKeyword")
            request.Sample = TGuiTestSample::RenameKeyword;
        else if (request.Name == u"ImageRotation")
            request.Sample = TGuiTestSample::ImageRotation;
        else if (request.Name == u"Upload")
            request.Sample = TGuiTestSample::Upload;
        else if (request.Name == u"UploadEnd")
            request.Sample = TGuiTestSample::UploadEnd;
        else if (request.Name == u"PhotoBookText")
            request.Sample = TGuiTestSample::PhotoBookText;
        else if (request.Name == u"PhotoBookFont")
            request.Sample = TGuiTestSample::PhotoBookFont;
        else if (request.Name == u"SlideShow")
            request.Sample = TGuiTestSample::SlideShow;
        else if (request.Name == u"DiscProgress")
            request.Sample = TGuiTestSample::DiscProgress;
        else if (request.Name == u"DiscFailed")
            request.Sample = TGuiTestSample::DiscFailed;
        else if (request.Name == u"DiscWritten")
            request.Sample = TGuiTestSample::DiscWritten;
        else if (request.Name == u"OnlineUpdate")
            request.Sample = TGuiTestSample::OnlineUpdate;
        else if (request.Name == u"DirectPrint")
            request.Sample = TGuiTestSample::DirectPrint;
        else if (request.Name == u"WizardLayout")
            request.Sample = TGuiTestSample::WizardLayout;
        else if (request.Name == u"PhotobookWizard")
            request.Sample = TGuiTestSample::PhotobookWizard;
        else
            return Invalid("unknown sample");
        request.Command = TGuiTestCommand::Sample;
    } else if (command == u"action") {
        const QJsonValue number = object.value(QStringLiteral("number"));
        // JSON numbers arrive as doubles. A whole number is one that comes back unchanged from
        // int32_t: 70 stays 70, while 70.5 turns into 70 and is refused. Accepted numbers run from
        // 0 to 9999, and a missing or non-numeric field is refused by isDouble.
        const double value = number.toDouble(-1);
        if (!number.isDouble() || value != static_cast<double>(static_cast<int32_t>(value)) || value < 0
            || value > 9999)
            return Invalid("bad action number");
        request.Number = static_cast<int32_t>(value);
        const QJsonValue arguments = object.value(QStringLiteral("arguments"));
        // Arguments are optional and stay empty when left out; they share the length limit of the
        // screenshot path.
        if (!arguments.isUndefined()) {
            if (!arguments.isString() || arguments.toString().size() > kMaxGuiTestPathLength)
                return Invalid("bad arguments");
            request.Arguments = arguments.toString();
        }
        request.Command = TGuiTestCommand::Action;
    } else {
        return Invalid("unknown command");
    }
    return request;
}

namespace {

// The first of the candidates that is visible, else the first one.
QWidget* FirstVisible(const QList<QWidget*>& candidates)
{
    for (QWidget* widget : candidates)
        if (widget->isVisible())
            return widget;
    // A hidden match is still returned, so that find can report a control with visible false
    // instead of claiming that there is none.
    return candidates.isEmpty() ? nullptr : candidates.first();
}

} // namespace

// Looks a control up by its object name, or by a path of names from the outside in:
// "AppTourForm/CloseButton" is the close button below that form. The names of a path need not be
// direct parent and child, because the search goes through all levels below. Returns null when a
// part has no match.
QWidget* FindGuiTestWidget(const QString& name)
{
    const QStringList path = name.split(QLatin1Char('/'));
    // Splitting an empty name gives one empty part, so this refuses it together with "A//B", "/A"
    // and "A/". Without the test an empty part would match controls that have no name.
    if (path.contains(QString()))
        return nullptr;
    QList<QWidget*> candidates;
    // A dialog with a parent is a top-level window and also a child of its parent, so it may be
    // listed twice. That does no harm, as a single candidate is picked.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == path.first())
            candidates.append(top);
        candidates += top->findChildren<QWidget*>(path.first());
    }
    // Each step settles on one control and does not go back. The further names are searched below
    // that control alone, even if another candidate of the first name would have them.
    QWidget* found = FirstVisible(candidates);
    // Each further name is looked for below the control found so far.
    for (qsizetype i = 1; found != nullptr && i < path.size(); ++i)
        found = FirstVisible(found->findChildren<QWidget*>(path.at(i)));
    return found;
}

// Lists the background work that can still change what the windows show. A test polls until the
// list is empty before it clicks or compares pictures. Each entry names the kind of work and the
// control, such as "rows:" and the box's name, so a test that waits too long can tell what for.
QStringList GuiTestBusyWork()
{
    QStringList busy;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A view is listed once at most: while its folder scan runs, the orientation scan is not
        // asked about.
        for (const TImageViewEx* view : top->findChildren<TImageViewEx*>())
            if (view->ScanRunning())
                busy << QStringLiteral("folder:") + view->objectName();
            else if (view->OrientationScanRunning())
                // Its end shows the rotation bar above the view, which moves every picture down.
                busy << QStringLiteral("orientation:") + view->objectName();
        for (const TVirtualScrollBox* box : top->findChildren<TVirtualScrollBox*>())
            if (box->IsGenerating())
                busy << QStringLiteral("rows:") + box->objectName();
    }
    // The server loads for the whole program, so its entry gives a number and no control: three
    // open loads give "pictures:3".
    if (const TImageServer* server = GetImageServer(); server != nullptr)
        if (const int pending = server->PendingLoads(); pending > 0)
            busy << QStringLiteral("pictures:%1").arg(pending);
    return busy;
}

namespace {

// The decoration a frame wears (its id, or its name when it has none), empty for none.
QString EffectOf(const TAreaDef* def)
{
    // The cast gives null for a null area and for one that is no picture frame, so callers may
    // pass what GetAreaDef returned without testing it.
    const auto* frame = dynamic_cast<const TPictureDef*>(def);
    if (frame == nullptr || !frame->PictureMask)
        return {};
    const TPictureMask& mask = *frame->PictureMask;
    for (const QString& name : {mask.Id, mask.GroupId, mask.DisplayName})
        if (!name.isEmpty())
            return name;
    // A decoration without any name still gets a text, as an empty one would read as no
    // decoration.
    return QStringLiteral("(unnamed)");
}

// Whether a frame is an ellipse or a circle (its calculated shape), not a rectangle.
bool IsRoundFrame(const TAreaDef* def)
{
    const auto* frame = dynamic_cast<const TPictureDef*>(def);
    return frame != nullptr && frame->CalculatedShape != 0;
}

// Where a frame's photo lies in it (centre and size, in the model's millimetres): moving and
// zooming the photo inside its frame changes these, not the frame's place.
QJsonArray PhotoPlace(const TPhotoDef* photo)
{
    // An empty array means that there is no photo. Otherwise the four numbers come in the order
    // horizontal centre, vertical centre, width, height.
    if (photo == nullptr || photo->File.isEmpty())
        return {};
    return QJsonArray{photo->GetHCenter(), photo->GetVCenter(), photo->GetHSize(), photo->GetVSize()};
}

// The picture frames a designer shows: where each lies on the screen and the photo it holds.
QJsonArray DesignerFrames(const TProductDesigner& designer)
{
    QJsonArray frames;
    const TPageArea* page = designer.GetPageArea();
    if (page == nullptr)
        return frames;
    for (const std::unique_ptr<TPrintArea>& print : page->PrintAreas())
        for (const std::unique_ptr<TGraphicArea>& area : print->PictureAreas()) {
            // The bounds count from the corner of the print area's widget, so that widget maps
            // them to the screen. With the print area at 300, 200 and the frame at 10, 20 the
            // reported corner is 310, 220; the size needs no mapping.
            const QRect bounds = area->GetBounds();
            const QPoint origin = print->mapToGlobal(bounds.topLeft());
            const TAreaDef* def = area->GetAreaDef();
            // A frame without a definition or a photo stays in the list with an empty file name,
            // so a test also finds the empty frames.
            const QString file = def != nullptr && def->Photo ? def->Photo->File : QString();
            // A frame counts as visible when both it and the print area around it are, since a
            // frame of a hidden print area may still have its own flag set.
            frames.append(QJsonObject{{QStringLiteral("x"), origin.x()},
                                      {QStringLiteral("y"), origin.y()},
                                      {QStringLiteral("width"), bounds.width()},
                                      {QStringLiteral("height"), bounds.height()},
                                      {QStringLiteral("visible"), area->IsVisible() && print->isVisible()},
                                      {QStringLiteral("selected"), designer.IsSelected(area.get())},
                                      {QStringLiteral("file"), file},
                                      {QStringLiteral("photo"), PhotoPlace(def != nullptr ? def->Photo.get() : nullptr)},
                                      {QStringLiteral("effect"), EffectOf(def)},
                                      {QStringLiteral("round"), IsRoundFrame(def)}});
        }
    return frames;
}

// The text frames a designer shows: where each lies on the screen and the text it holds.
QJsonArray DesignerLabels(const TProductDesigner& designer)
{
    QJsonArray labels;
    const TPageArea* page = designer.GetPageArea();
    if (page == nullptr)
        return labels;
    for (const std::unique_ptr<TPrintArea>& print : page->PrintAreas())
        for (const std::unique_ptr<TGraphicArea>& area : print->LabelAreas()) {
            const QRect bounds = area->GetBounds();
            const QPoint origin = print->mapToGlobal(bounds.topLeft());
            // An area whose definition is no label is listed all the same, with an empty text and
            // font size 0.
            const auto* label = dynamic_cast<const TLabelDef*>(area->GetAreaDef());
            const QString text = label != nullptr && label->Text ? label->Text->GetWideText() : QString();
            labels.append(QJsonObject{{QStringLiteral("x"), origin.x()},
                                      {QStringLiteral("y"), origin.y()},
                                      {QStringLiteral("width"), bounds.width()},
                                      {QStringLiteral("height"), bounds.height()},
                                      {QStringLiteral("visible"), area->IsVisible() && print->isVisible()},
                                      {QStringLiteral("selected"), designer.IsSelected(area.get())},
                                      {QStringLiteral("fontSize"), label != nullptr && label->Font ? label->Font->GetSize() : 0},
                                      {QStringLiteral("text"), text}});
        }
    return labels;
}

// The print areas a designer shows: where each lies on the screen and its background picture
// (the file shown and the one it was made from, which differ once its brightness is changed).
QJsonArray DesignerPrintAreas(const TProductDesigner& designer)
{
    QJsonArray prints;
    const TPageArea* page = designer.GetPageArea();
    if (page == nullptr)
        return prints;
    for (const std::unique_ptr<TPrintArea>& print : page->PrintAreas()) {
        const QPoint origin = print->mapToGlobal(QPoint(0, 0));
        const TPrintDef* def = print->GetPrintDef();
        // Tested once for both file names below, which read through the definition and its photo.
        const bool photo = def != nullptr && def->Photo;
        prints.append(QJsonObject{{QStringLiteral("x"), origin.x()},
                                  {QStringLiteral("y"), origin.y()},
                                  {QStringLiteral("width"), print->width()},
                                  {QStringLiteral("height"), print->height()},
                                  {QStringLiteral("visible"), print->isVisible()},
                                  {QStringLiteral("background"), photo ? def->Photo->File : QString()},
                                  {QStringLiteral("original"), photo ? def->Photo->OriginalFileName : QString()}});
    }
    return prints;
}

// The cells of a picture grid as its last paint placed them (the first kMaxGuiTestCells): screen
// position, the picture's file and whether it is selected.
constexpr int kMaxGuiTestCells = 200;

QJsonArray ImageViewCells(const TImageView& view)
{
    QJsonArray cells;
    // The list has no const face; it is only read here.
    const TImageInfoList& list = const_cast<TImageView&>(view).CellList();
    // The limit keeps the answer short for a folder of thousands of pictures. Cells past it are
    // left out without a mark, so a count of 200 may mean more.
    for (int i = 0; i < std::min(list.Count(), kMaxGuiTestCells); ++i) {
        const TImageInfo* cell = list.Get(i);
        // The cell's rectangle counts from the view's corner, and its size is right minus left and
        // bottom minus top.
        const QPoint origin = view.mapToGlobal(QPoint(cell->CellRect.Left, cell->CellRect.Top));
        // A cell whose picture does not come from a file has a null here: its file name is empty
        // and its usedMark is false.
        const auto* file = dynamic_cast<const TAbstractFileImage*>(cell->GetImageObject());
        // The usage database is asked only when the view shows the marks and the cell has a file;
        // usedMark thus tells what the customer sees, not just what the database knows.
        cells.append(QJsonObject{{QStringLiteral("x"), origin.x()},
                                 {QStringLiteral("y"), origin.y()},
                                 {QStringLiteral("width"), cell->CellRect.Right - cell->CellRect.Left},
                                 {QStringLiteral("height"), cell->CellRect.Bottom - cell->CellRect.Top},
                                 {QStringLiteral("selected"), cell->Selected},
                                 {QStringLiteral("file"), file != nullptr ? file->GetFileName() : QString()},
                                 {QStringLiteral("dropTarget"), view.GetDropTarget() == cell},
                                 {QStringLiteral("hint"), view.ShownHint(cell)},
                                 {QStringLiteral("usedMark"), view.FileUsageMarks() && file != nullptr
                                                                  && GetFileUsageDB()->IsFileInUse(file->GetFileName())}});
    }
    return cells;
}

// The rows a tree shows, in order, with their place on the screen: a test points at a folder.
QJsonArray TreeNodes(const QTreeWidget& tree)
{
    QJsonArray nodes;
    // itemBelow steps through the rows as the tree displays them, into opened folders and past the
    // contents of closed ones. An empty tree gives null at once. The limit counts the rows that
    // were added, not the ones scrolled out of sight.
    for (QTreeWidgetItem* item = tree.topLevelItem(0); item != nullptr && nodes.size() < kMaxGuiTestCells;
         item = tree.itemBelow(item)) {
        const QRect rect = tree.visualItemRect(item);
        // Rows above or below the visible part are skipped and the walk goes on, because the rows
        // in sight may follow later.
        if (!rect.isValid() || !tree.viewport()->rect().intersects(rect))
            continue;
        // Row rectangles count from the viewport, which begins below the header. Mapping them
        // through the tree itself would put each row too high by the header's height.
        const QPoint origin = tree.viewport()->mapToGlobal(rect.topLeft());
        nodes.append(QJsonObject{{QStringLiteral("text"), item->text(0)},
                                 {QStringLiteral("x"), origin.x()},
                                 {QStringLiteral("y"), origin.y()},
                                 {QStringLiteral("width"), rect.width()},
                                 {QStringLiteral("height"), rect.height()},
                                 {QStringLiteral("expanded"), item->isExpanded()},
                                 {QStringLiteral("selected"), item == tree.currentItem()}});
    }
    return nodes;
}

// The entries of an open menu with their places on the screen.
QJsonArray MenuItems(const QMenu& menu)
{
    QJsonArray items;
    for (QAction* action : menu.actions()) {
        // Separators and hidden entries are left out: there is nothing in them to click.
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QRect rect = menu.actionGeometry(action);
        const QPoint origin = menu.mapToGlobal(rect.topLeft());
        items.append(QJsonObject{{QStringLiteral("text"), action->text()},
                                 {QStringLiteral("name"), action->objectName()},
                                 {QStringLiteral("x"), origin.x()},
                                 {QStringLiteral("y"), origin.y()},
                                 {QStringLiteral("width"), rect.width()},
                                 {QStringLiteral("height"), rect.height()},
                                 {QStringLiteral("enabled"), action->isEnabled()},
                                 {QStringLiteral("checked"), action->isChecked()}});
    }
    return items;
}

// The items of a list (the wizard's formats) where the list shows them, to click one by its caption.
QJsonArray ListItems(const QListWidget& list)
{
    QJsonArray items;
    for (int i = 0; i < list.count(); ++i) {
        const QListWidgetItem* item = list.item(i);
        // Unlike the rows of a tree, items scrolled out of sight are listed too, with places
        // outside the list. A test has to compare them with the list's own rectangle before it
        // clicks.
        const QRect rect = list.visualItemRect(item);
        const QPoint origin = list.viewport()->mapToGlobal(rect.topLeft());
        QJsonObject described{{QStringLiteral("text"), item->text()},
                              {QStringLiteral("x"), origin.x()},
                              {QStringLiteral("y"), origin.y()},
                              {QStringLiteral("width"), rect.width()},
                              {QStringLiteral("height"), rect.height()},
                              {QStringLiteral("selected"), item->isSelected()}};
        // A check list's rows (the organizer's keyword filter) say whether they are checked.
        if (item->flags() & Qt::ItemIsUserCheckable)
            described.insert(QStringLiteral("checked"), item->checkState() == Qt::Checked);
        items.append(described);
    }
    return items;
}

// The links of an HTML view where they stand on the screen, to be clicked: each text run of a
// link with its address.
QJsonArray BrowserLinks(const QTextBrowser& browser)
{
    QJsonArray links;
    const QTextDocument* document = browser.document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of text in one format. A link with a bold word in it therefore
            // comes as several entries with the same address, each of which can be clicked.
            const QTextFragment fragment = it.fragment();
            const QString href = fragment.charFormat().anchorHref();
            if (href.isEmpty())
                continue;
            // The cursor wants a document that is not const; it is only placed in it, and nothing
            // is edited.
            QTextCursor cursor(const_cast<QTextDocument*>(document));
            // The point to click is taken at the middle character, away from the ends of the link:
            // a run that begins at 40 and has 10 characters gives position 45.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            const QRect at = browser.cursorRect(cursor);
            const QPoint middle = browser.viewport()->mapToGlobal(at.center());
            links.append(QJsonObject{{QStringLiteral("href"), href},
                                     {QStringLiteral("text"), fragment.text()},
                                     {QStringLiteral("x"), middle.x()},
                                     {QStringLiteral("y"), middle.y()}});
        }
    return links;
}

} // namespace

// Gives the fields common to all controls, then adds more for the kinds a test has to reach into.
// The tests are independent, so one control may collect several groups. The key "items" stands for
// menu entries as well as list items; "class" tells which. The widget must not be null, and Answer
// checks that before it calls.
QJsonObject DescribeGuiTestWidget(const QWidget* widget)
{
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    QJsonObject description{
        {QStringLiteral("name"), widget->objectName()},
        {QStringLiteral("class"), QString::fromLatin1(widget->metaObject()->className())},
        {QStringLiteral("x"), origin.x()},
        {QStringLiteral("y"), origin.y()},
        {QStringLiteral("width"), widget->width()},
        {QStringLiteral("height"), widget->height()},
        {QStringLiteral("visible"), widget->isVisible()},
        {QStringLiteral("enabled"), widget->isEnabled()},
        {QStringLiteral("text"), WidgetText(widget)},
    };
    // A checkable button answers for itself. Other controls are asked for a "Checked" property,
    // which counts only when it is a bool; without either there is no "checked" key at all, which
    // differs from false.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && button->isCheckable())
        description.insert(QStringLiteral("checked"), button->isChecked());
    else if (const QVariant checked = widget->property("Checked"); checked.typeId() == QMetaType::Bool)
        description.insert(QStringLiteral("checked"), checked.toBool()); // a check box beside rich text
    // Reading a property instead of casting lets any control take part by declaring it, without
    // its class being known here. The same goes for the zone below.
    if (const QVariant shown = widget->property("ShownFile"); shown.isValid())
        description.insert(QStringLiteral("file"), shown.toString()); // a window showing one picture file
    if (const QVariant zone = widget->property("MarkedZone");
        zone.typeId() == QMetaType::QRect && zone.toRect().isValid()) {
        // A zone the customer moves on the control (the prints wizard's crop zone), on the screen.
        const QRect rect = zone.toRect().translated(origin);
        description.insert(QStringLiteral("zone"), QJsonObject{{QStringLiteral("x"), rect.x()},
                                                               {QStringLiteral("y"), rect.y()},
                                                               {QStringLiteral("width"), rect.width()},
                                                               {QStringLiteral("height"), rect.height()}});
    }
    if (const auto* tree = qobject_cast<const QTreeWidget*>(widget)) {
        // The number of top-level rows, whether in sight or not. The nodes below list the rows in
        // sight, children included, so the two numbers need not agree.
        description.insert(QStringLiteral("rows"), tree->topLevelItemCount());
        description.insert(QStringLiteral("header"), tree->isHeaderHidden() ? 0 : tree->header()->height());
        description.insert(QStringLiteral("nodes"), TreeNodes(*tree));
    }
    if (const auto* menu = qobject_cast<const QMenu*>(widget))
        description.insert(QStringLiteral("items"), MenuItems(*menu));
    if (const auto* designer = dynamic_cast<const TProductDesigner*>(widget)) {
        description.insert(QStringLiteral("frames"), DesignerFrames(*designer));
        description.insert(QStringLiteral("labels"), DesignerLabels(*designer));
        description.insert(QStringLiteral("prints"), DesignerPrintAreas(*designer));
    }
    if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
        description.insert(QStringLiteral("count"), list->count());
        description.insert(QStringLiteral("items"), ListItems(*list));
    }
    if (const auto* browser = qobject_cast<const QTextBrowser*>(widget))
        description.insert(QStringLiteral("links"), BrowserLinks(*browser));
    if (const auto* view = dynamic_cast<const TImageView*>(widget))
        description.insert(QStringLiteral("cells"), ImageViewCells(*view));
    // The range and the position together with the thumb's place let a test work out how far to
    // drag for a wanted value.
    if (const auto* slider = qobject_cast<const TCustomECSlider*>(widget)) {
        // Where the thumb is, to be dragged; its name is a running number.
        description.insert(QStringLiteral("position"), slider->Position());
        description.insert(QStringLiteral("min"), slider->Min());
        description.insert(QStringLiteral("max"), slider->Max());
        if (const TECSlideButton* thumb = slider->Thumb()) {
            const QPoint at = thumb->mapToGlobal(QPoint(0, 0));
            description.insert(QStringLiteral("thumb"), QJsonObject{{QStringLiteral("x"), at.x()},
                                                                    {QStringLiteral("y"), at.y()},
                                                                    {QStringLiteral("width"), thumb->width()},
                                                                    {QStringLiteral("height"), thumb->height()}});
        }
    }
    return description;
}

// Estimates whether a control has less room than its text needs, by measuring the text with the
// font the control draws it in or by asking for its size hint. The first class that fits decides.
// Controls of other kinds are reported as not cut, which means not measured.
bool GuiTestTextClipped(const QWidget* widget)
{
    // One pixel of rounding between measuring and drawing is no cut.
    constexpr int kSlack = 1;
    if (const auto* label = qobject_cast<const TECLabel*>(widget)) {
        const QString text = label->WideCaption();
        // A label that sizes itself to its text is taken to fit and is not measured.
        if (text.isEmpty() || label->AutoSize)
            return false;
        const QFontMetrics metrics(label->TextFont());
        // The wrapping is forced by the label's width alone, because 1 << 20 pixels of height are
        // more than any text takes. The height needed is then compared with the label's: in a
        // label 40 high a text of 41 passes and one of 42 is cut.
        if (label->WordWrap)
            return metrics.boundingRect(QRect(0, 0, label->width(), 1 << 20), Qt::TextWordWrap, text).height()
                   > label->height() + kSlack;
        // Without wrapping a line breaks only at its own line feeds, so the widest of the lines
        // counts.
        int widest = 0;
        for (const QString& line : text.split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return widest > label->width() + kSlack;
    }
    if (const auto* button = qobject_cast<const TECButton*>(widget)) {
        const TButtonStyle* style = FindButtonStyle(button->Style());
        // The & signs are taken out before measuring, so they add nothing to the width.
        const QString text = Utf8ToWide(button->Caption()).remove(u'&');
        // The caption is measured for styles that draw it as plain text. A style with its own
        // image at one of the sides is left out; that range test depends on the order of the enum
        // from iiuIconLeft to iiuIconBottom.
        if (style == nullptr || text.isEmpty() || style->UseCaption != ucAsCaption
            || (style->IndivImageUsage >= iiuIconLeft && style->IndivImageUsage <= iiuIconBottom))
            return false;
        // The style's font for the normal state is used when it has one, else the widget's. A text
        // of 70 with borders of 10 at both sides needs 90 and passes in a button 89 wide, but not
        // in one of 88.
        const TStyleSheetFontStyle* font = style->Fonts[TButtonStyle::fsNormal].Style;
        const QFontMetrics metrics(font ? font->ToQFont() : button->font());
        return metrics.horizontalAdvance(text) + style->BorderLeft + style->BorderRight > button->width() + kSlack;
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // A label that holds a picture shows no text that could be cut.
        if (label->text().isEmpty() || label->pixmap().isNull() == false)
            return false;
        // With wrapping the width is given and the height may run out; without it the width is the
        // limit.
        if (label->wordWrap())
            return label->heightForWidth(label->width()) > label->height() + kSlack;
        return label->sizeHint().width() > label->width() + kSlack;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return !button->text().isEmpty() && button->sizeHint().width() > button->width() + kSlack;
    return false;
}

// Gives the text of one cell and whether the tree shows it whole. It works from the same parts the
// view lines up, which are margin, icon and text, because the view itself does not tell when it
// has shortened a text.
TGuiTestRowText GuiTestRowText(const QTreeWidget& tree, const QTreeWidgetItem& item, int column)
{
    TGuiTestRowText row{item.text(column), false};
    // A blank text cannot be cut. The caller decides whether a row without a name is worth a
    // report.
    if (row.Text.trimmed().isEmpty())
        return row;
    // Cell and viewport are in the same coordinates, so a view scrolled sideways gives a cell with
    // a negative left edge.
    const QRect cell = tree.visualRect(tree.indexFromItem(&item, column));
    const QRect viewport = tree.viewport()->rect();
    // Where the row's text begins: past the icon and the margins the view draws around it.
    const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
    // An icon takes its width and a margin at both sides: 16 with a margin of 3 makes 22. In a
    // cell that begins at 20 the text then starts at 20 + 3 + 22 = 45.
    const int iconWidth = item.icon(column).isNull() ? 0 : tree.iconSize().width() + 2 * margin;
    const int textLeft = cell.left() + margin + iconWidth;
    const int textWidth = tree.fontMetrics().horizontalAdvance(row.Text);
    // Cut at the left by a view scrolled sideways, at the right by the viewport's edge, or inside
    // a column too narrow for it (an ellipsis). One pixel of rounding is no cut.
    const int roomInCell = cell.right() - margin - textLeft + 1;
    // For a cell that ends at 119, with a margin of 3 and the text starting at 45, the room is 119
    // - 3 - 45 + 1 = 72; a text 73 wide still passes and one of 74 is cut. The viewport test adds
    // 2 because right() is the last pixel inside, while textLeft + textWidth is the first one
    // after the text.
    row.Clipped = textLeft < viewport.left() - 1 || textLeft + textWidth > viewport.right() + 2
                  || textWidth > roomInCell + 1;
    return row;
}

// Collects what the customer can read in the open windows, one entry per text with its window and
// control, so that a test can look for untranslated, cut or missing words. Each kind of control is
// read in its own way, and the branches run from the special to the general: WidgetText is the
// last resort.
QJsonArray GuiTestShownTexts()
{
    QJsonArray texts;
    // Blank texts are dropped here, so the callers may pass whatever a control returns.
    const auto add = [&texts](const QWidget* window, const QWidget* widget, const QString& text, bool clipped) {
        if (text.trimmed().isEmpty())
            return;
        texts.append(QJsonObject{{QStringLiteral("window"), window->objectName()},
                                 {QStringLiteral("name"), widget->objectName()},
                                 {QStringLiteral("class"), QString::fromLatin1(widget->metaObject()->className())},
                                 {QStringLiteral("text"), text},
                                 {QStringLiteral("clipped"), clipped}});
    };
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowType() == Qt::ToolTip)
            continue;
        // The title is drawn by the window manager and cannot be measured, so it is reported as
        // not cut.
        add(top, top, top->windowTitle(), false);
        for (const QWidget* widget : top->findChildren<QWidget*>()) {
            // isVisible is also false below a hidden parent, which leaves out the pages that are
            // not in front. A control without any area shows nothing either.
            if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
                continue;
            // An HTML view is read as plain text and is not measured for cuts.
            if (const auto* html = qobject_cast<const QTextBrowser*>(widget)) {
                add(top, widget, html->toPlainText(), false);
            } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
                // A fixed list is the program's own text, each entry read when the list opens;
                // what the customer types into an editable one is theirs.
                if (!combo->isEditable()) {
                    for (int i = 0; i < combo->count(); ++i)
                        add(top, widget, combo->itemText(i), false);
                }
            } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
                // What a box holds is read too (a proposed title, a placeholder the program put
                // there); what it hides behind stars is not. A box scrolls, so it never cuts.
                if (edit->echoMode() == QLineEdit::Normal)
                    add(top, widget, edit->text(), false);
            } else if (const auto* label = qobject_cast<const QLabel*>(widget);
                       label != nullptr && label->textFormat() != Qt::PlainText && Qt::mightBeRichText(label->text())) {
                // A rich text label shows its words, not its markup (a style sheet in its head).
                QTextDocument shown;
                // The words are taken from a document built from the markup, while the cut is
                // still measured on the label itself, which lays out the same markup.
                shown.setHtml(label->text());
                add(top, widget, shown.toPlainText(), GuiTestTextClipped(widget));
            } else if (qobject_cast<const QTreeWidget*>(widget) == nullptr) {
                // A list's own text is its current row, which its rows below bring already.
                add(top, widget, WidgetText(widget), GuiTestTextClipped(widget));
            }
            // Not a further branch of the chain above but a test of its own: the chain passes
            // trees over, and their texts are added here.
            if (const auto* tree = qobject_cast<const QTreeWidget*>(widget)) {
                // A list's column captions are the program's own words too.
                if (!tree->isHeaderHidden()) {
                    for (int column = 0; column < tree->columnCount(); ++column)
                        add(top, widget, tree->headerItem()->text(column), false);
                }
                // The rows the list shows: each must show its name, whole.
                for (QTreeWidgetItem* item = tree->topLevelItem(0); item != nullptr; item = tree->itemBelow(item)) {
                    if (!tree->visualItemRect(item).intersects(tree->viewport()->rect()))
                        continue;
                    for (int column = 0; column < tree->columnCount(); ++column) {
                        // Columns are measured one by one, so a long name in a narrow column is
                        // reported even when the other columns fit.
                        const TGuiTestRowText row = GuiTestRowText(*tree, *item, column);
                        if (!row.Text.trimmed().isEmpty()) {
                            add(top, widget, row.Text, row.Clipped);
                        } else if (column == 0) {
                            // A row without a name in its first column is reported with an empty
                            // text and "unnamed". It is appended directly, as add would drop it.
                            // Blank cells in later columns are ordinary and are passed over.
                            texts.append(QJsonObject{{QStringLiteral("window"), top->objectName()},
                                                     {QStringLiteral("name"), widget->objectName()},
                                                     {QStringLiteral("class"), QString::fromLatin1(
                                                                                   widget->metaObject()->className())},
                                                     {QStringLiteral("text"), QString()},
                                                     {QStringLiteral("clipped"), false},
                                                     {QStringLiteral("unnamed"), true}});
                        }
                    }
                }
            }
        }
    }
    return texts;
}

// Reads a clock that does not jump when the time of day is set, so differences stay right. It is
// widened to 64 bits before the multiplication: 12 seconds and 345678901 nanoseconds give 12345.
int64_t MonotonicMilliseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TGuiTestServer::TGuiTestServer(QObject* parent) : QObject(parent), m_server(std::make_unique<QLocalServer>())
{
    // Restricts the socket file to the user who runs the program. AcceptConnection checks the
    // peer's user as well.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] { AcceptConnection(); });
    // A filter on the application object sees the events of all widgets and windows in its thread.
    // Without an application at this point the server still answers, but paints and presses stay
    // empty.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(this);
}

// Watches and changes nothing: it returns false for each event, so delivery goes on as without it.
// It runs for every event of the program, which is why the cheap type test comes first.
bool TGuiTestServer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        // Paints of child widgets count for their window. The first one for a name is kept, so a
        // second window of the same name does not move the time.
        const QString name = window->objectName();
        if (!name.isEmpty() && !m_firstPaints.contains(name))
            m_firstPaints.insert(name, MonotonicMilliseconds());
    } else if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
        // Each press reaches its window once (the widgets' deliveries may repeat it for parents):
        // count it there, with the widget under the point.
        const auto* press = static_cast<QMouseEvent*>(event);
        // Spontaneous events come from the window system. Presses the program sends to itself are
        // not counted, as the count is to show whether a real click arrived.
        if (press->spontaneous()) {
            ++m_pressCount;
            const QPoint point = press->globalPosition().toPoint();
            QJsonArray names;
            // The names run from the innermost control outwards to its window, unnamed ones as
            // empty strings. Over no widget of the program the list is empty, yet the press is
            // counted.
            for (const QWidget* w = QApplication::widgetAt(point); w != nullptr; w = w->parentWidget())
                names.append(w->objectName());
            m_lastPress = QJsonObject{{QStringLiteral("x"), point.x()}, {QStringLiteral("y"), point.y()},
                                      {QStringLiteral("names"), names}};
        }
    }
    return false;
}

// Defined where QLocalServer is a complete type, which deleting m_server needs. Qt takes the event
// filter off the application when this object goes.
TGuiTestServer::~TGuiTestServer() = default;

bool TGuiTestServer::Listen(const QString& name)
{
    // A socket file left behind by a run that crashed would make listen fail, so the name is
    // cleared first.
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

QString TGuiTestServer::FullServerName() const
{
    return m_server->fullServerName();
}

void TGuiTestServer::AcceptConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // The user is checked before a single byte is read or a signal connected, so a stranger's
        // request is not even parsed.
        if (!IsPeerOurUser(socket)) {
            LogMessage("GUI test socket: a connection of another user was refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // From here on the socket deletes itself when the client leaves, so nobody has to keep a
        // list of connections.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequests(socket); });
        // The first request may have arrived before readyRead was connected, and its signal would
        // then be missed.
        ReadRequests(socket);
    }
}

// Answers the complete lines in the buffer in the order they came, so a client may send several
// requests without waiting. A line that has not ended yet stays in the socket's buffer until more
// arrives.
void TGuiTestServer::ReadRequests(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        // Leaves room for the longest request and its line feed. A longer line comes back without
        // the line feed at its end, which the next test uses to recognise it.
        const QByteArray line = socket->readLine(kMaxGuiTestLineLength + 2);
        if (!line.endsWith('\n')) {
            socket->write(ToLine(Failure(QStringLiteral("request too long"))));
            // The connection ends because the rest of the long line would otherwise be read as a
            // new request. Unlike abort, this sends what was written before it closes, so the
            // client still gets the reason.
            socket->disconnectFromServer();
            return;
        }
        // The line feed is cut off. A carriage return before it may stay, since JSON treats it as
        // white space.
        socket->write(Answer(line.chopped(1)));
    }
    // A partial line already longer than any request is never answered.
    if (socket->bytesAvailable() > kMaxGuiTestLineLength) {
        socket->write(ToLine(Failure(QStringLiteral("request too long"))));
        socket->disconnectFromServer();
    }
}

// Parses one line and returns the complete answer with its line feed. Queries are worked out here
// and show the state at this moment. Action and Sample are only scheduled, so their ok says that
// the request was accepted, not that it has succeeded.
QByteArray TGuiTestServer::Answer(const QByteArray& line)
{
    const TGuiTestRequest request = ParseGuiTestRequest(line);
    const QJsonObject ok{{QStringLiteral("ok"), true}};
    switch (request.Command) {
    case TGuiTestCommand::Invalid:
        return ToLine(Failure(request.Error));
    case TGuiTestCommand::Ping:
        return ToLine(ok);
    case TGuiTestCommand::Idle: {
        const QStringList busy = GuiTestBusyWork();
        return ToLine(QJsonObject{{QStringLiteral("ok"), true},
                                  {QStringLiteral("idle"), busy.isEmpty()},
                                  {QStringLiteral("busy"), QJsonArray::fromStringList(busy)}});
    }
    case TGuiTestCommand::Presses:
        // The count runs from the start of the server. A test reads it before and after its click:
        // an unchanged count means that the click did not reach the program.
        return ToLine(QJsonObject{{QStringLiteral("ok"), true},
                                  {QStringLiteral("count"), m_pressCount},
                                  {QStringLiteral("last"), m_lastPress}});
    // The first paint times come with "now" from the same clock, so a client can take differences
    // without a clock of its own: painted at 5000 and now at 5300 is 300 milliseconds ago. JSON
    // has no 64-bit integers, but a double holds such values exactly.
    case TGuiTestCommand::Paints: {
        QJsonObject paints;
        for (auto it = m_firstPaints.cbegin(); it != m_firstPaints.cend(); ++it)
            paints.insert(it.key(), double(it.value()));
        return ToLine(QJsonObject{{QStringLiteral("ok"), true},
                                  {QStringLiteral("now"), double(MonotonicMilliseconds())},
                                  {QStringLiteral("paints"), paints}});
    }
    case TGuiTestCommand::Find: {
        const QWidget* widget = FindGuiTestWidget(request.Name);
        if (widget == nullptr)
            return ToLine(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("found"), false}});
        // The answer is the control's description with the two flags added on the same level, not
        // a nested object.
        QJsonObject answer = DescribeGuiTestWidget(widget);
        answer.insert(QStringLiteral("ok"), true);
        answer.insert(QStringLiteral("found"), true);
        return ToLine(answer);
    }
    case TGuiTestCommand::Texts:
        return ToLine(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("texts"), GuiTestShownTexts()}});
    case TGuiTestCommand::Windows: {
        QJsonArray windows;
        for (const QWidget* top : QApplication::topLevelWidgets()) {
            // Menus and tool tips are windows too, but no test looks for them by title.
            if (top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip)
                continue;
            QJsonObject window = DescribeGuiTestWidget(top);
            window.insert(QStringLiteral("title"), top->windowTitle());
            window.insert(QStringLiteral("active"), top->isActiveWindow());
            windows.append(window);
        }
        return ToLine(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("windows"), windows}});
    }
    case TGuiTestCommand::Screenshot: {
        QPixmap picture;
        // Without a name the whole primary screen is taken, as the user sees it. With one the
        // control draws itself into the picture, so windows lying over it do not show.
        if (request.Name.isEmpty()) {
            QScreen* screen = QGuiApplication::primaryScreen();
            if (screen == nullptr)
                return ToLine(Failure(QStringLiteral("no screen")));
            picture = screen->grabWindow(0);
        } else {
            QWidget* widget = FindGuiTestWidget(request.Name);
            if (widget == nullptr)
                return ToLine(Failure(QStringLiteral("no such window")));
            picture = widget->grab();
        }
        // Where the platform does not let a program read the screen, the picture is null and ends
        // up here, as does a path that cannot be written. The format is given explicitly and does
        // not depend on the ending's case.
        if (picture.isNull() || !picture.save(request.Path, "PNG"))
            return ToLine(Failure(QStringLiteral("the picture could not be written")));
        return ToLine(QJsonObject{{QStringLiteral("ok"), true},
                                  {QStringLiteral("width"), picture.width()},
                                  {QStringLiteral("height"), picture.height()}});
    }
    case TGuiTestCommand::Action: {
        // Run after the answer went: an action may open a modal dialog with its own loop.
        const int32_t number = request.Number;
        const QString arguments = request.Arguments;
        // With this object as the timer's context the action is dropped if the server is destroyed
        // before it runs. The application is looked up when the action runs, not now.
        QTimer::singleShot(0, this, [number, arguments] {
            if (TWOCApp* app = GetWOCApp())
                app->ExecuteAction(number, arguments);
        });
        return ToLine(ok);
    }
    case TGuiTestCommand::Sample: {
        // Like an action after the answer: the box runs a modal loop of its own.
        const TGuiTestSample sample = request.Sample;
        QTimer::singleShot(0, this, [sample] { ShowSample(sample); });
        return ToLine(ok);
    }
    }
    // Each case above returns, so this is reached only by a command value that has no case.
    return ToLine(Failure(QStringLiteral("unknown command")));
}

// Creates the listening server and hands it to the caller, who keeps it alive for as long as the
// socket should answer. Returns null, with a line in the log, when the name cannot be listened on.
std::unique_ptr<TGuiTestServer> StartGuiTestServer()
{
    // The environment variable names the socket. Unset or empty, it gives way to a fixed file name
    // in the program's temporary folder.
    QString name = qEnvironmentVariable(kGuiTestSocketVariable);
    if (name.isEmpty())
        name = QDir(GetTempFolder()).filePath(QStringLiteral("guitest.sock"));
    auto server = std::make_unique<TGuiTestServer>();
    if (!server->Listen(name)) {
        LogWide(QStringLiteral("The GUI test socket could not listen on ") + name);
        return nullptr;
    }
    // The full name is logged after listening has succeeded, so a client that waits for this line
    // can connect at once.
    LogWide(QString::fromLatin1(kGuiTestSocketLogLine) + server->FullServerName());
    return server;
}

} // namespace woc
