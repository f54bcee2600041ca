// How an XTCI order is placed: online (declare, upload what the server asks for, finish), by
// resuming an interrupted upload, as a CD order whose order text the server gives, and as an
// offline order whose order text the program writes itself.
//
// The server names the next file to upload; only a file the upload-name rule keeps inside the
// order folder is accepted (ordering/shared/upload_name.h), and the upload address must be
// HTTP(S) (HTTPS when the protocol uses TLS): anything else fails the upload before a byte is
// sent. Disc folder names made from the server's texts are single names.
#include "ordering/xtci/xtci_protocol.h"

#include "app/cart/cart.h"
#include "app/core/app_services.h"
#include "app/core/app_settings.h"
#include "app/core/disc_recorder_port.h"
#include "app/core/language_texts.h"
#include "app/core/settings_source.h"
#include "app/order/order_resume.h"
#include "app/order/order_totals.h"
#include "app/order/protocol_host.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/log/debug_config.h"
#include "foundation/messages/progress.h"
#include "foundation/net/ina.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"
#include "ordering/shared/html_price_list_generator.h"
#include "ordering/shared/upload_name.h"
#include "ordering/xtci/order_txt_generator.h"
#include "ordering/xtci/xtci_exchange.h"
#include "ordering/xtci/xtci_order_declaration.h"
#include "ordering/xtci/xtci_request.h"
#include "ordering/xtci/xtci_response.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <exception>

namespace woc {

namespace {

// Written as the order id when no finish request is sent: the first in debug mode or with
// finishing disabled, the second when ExpoFolder is set.
constexpr char kDebugOrderId[] = "Debug mode is on!";
constexpr char kExpoOrderId[] = "ExpoMode";
// RestoreFromResume gives this id both to the restored session and to the current key account, so
// that the two still match after a resume.
constexpr char kResumeKeyAccount[] = "DummyForResume";
constexpr char kOrderTextFile[] = "order.txt";
constexpr char kOrderTextCopy[] = "00000000.txt";

// Succeeds when the folder is already there, whatever it holds, or can be made together with its
// parents. Anything else raises kErrorGeneral under the caller's tag.
void EnsureFolder(const QString& folder, const char* detail, const QByteArray& tag)
{
    if (QDir(folder).exists() || QDir().mkpath(folder))
        return;
    throw EWOCException::CreateCode(kErrorGeneral, tag, {}, QString::fromLatin1(detail));
}

// A name made of the server's texts for a folder: one plain name, nothing that leaves the folder.
bool IsPlainName(const QString& name)
{
    // ".." is refused anywhere in the name, so "a..b" fails as well, and the colon keeps out drive
    // letters. "77_1234" passes, "77_12/34" does not.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1String("..")) && !name.contains(QLatin1Char(':'))
           && !name.contains(QChar(0));
}

// The file of the order folder the server asks for; raises for anything else.
QString CheckedUploadFile(const QString& orderFolder, const QByteArray& serverName)
{
    QString path;
    // Trimmed before it is resolved, so blanks around the server's name do not make an existing
    // file look missing. The isFile test below also refuses a name that resolves to a folder.
    const QString name = Utf8ToWide(serverName).trimmed();
    // The customer's message names the file, also when it is the file that is missing.
    if (!ResolveUploadName(orderFolder, name, path) || !QFileInfo(path).isFile())
        throw EWOCException::CreateCode(kErrorUploadFailed, "XTCI.TXTCI.Upload",
                                        "the server asks for a file that is not in the order folder: " + serverName,
                                        name);
    return path;
}

// The upload address of the answer for one of its files: HTTP(S) only, HTTPS when the protocol
// uses TLS.
QByteArray CheckedUploadURL(const QByteArray& serverUrl, bool useSSL, const QByteArray& serverName)
{
    QByteArray url = serverUrl.trimmed();
    const qsizetype scheme = url.indexOf("://");
    if (scheme < 0)
        url = (useSSL ? "https://" : "http://") + url;
    const QByteArray name = url.left(url.indexOf("://")).toLower();
    if (name != "https" && (useSSL || name != "http"))
        throw EWOCException::CreateCode(kErrorUploadFailed, "XTCI.TXTCI.Upload",
                                        "the server names an upload address that is not allowed: " + serverUrl,
                                        Utf8ToWide(serverName).trimmed());
    return url;
}

} // namespace

// Decodes the Base64 text, tries the bytes as UTF-8 and goes over to AnsiToWide when they are not
// valid UTF-8. `utf8` reports which it was; the callers keep it in m_orderTextUtf8 so that
// order.txt is written in the encoding it arrived in.
QStringList DecodeXTCIOrderText(const QByteArray& encoded, bool& utf8)
{
    // A byte order mark can stand before the Base64 text and again inside the decoded bytes, so it
    // is taken off at both levels.
    const QByteArray bytes = DecodeBase64Text(StripUtf8Bom(encoded.trimmed()));
    // Stateless makes a multi-byte character that is cut off at the end an error. Otherwise the
    // decoder would hold the bytes back for a next call and the damage would go unnoticed.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens when the result is converted to QString. With `auto` here, hasError
    // would be asked before anything had been decoded.
    QString text = decoder(StripUtf8Bom(bytes));
    utf8 = !decoder.hasError();
    if (!utf8)
        text = AnsiToWide(bytes);
    // CRLF has to go first: replacing the single CR first would turn each CRLF into two breaks and
    // put an empty line after every line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break leaves one empty piece, which is dropped: "A\r\nB\r\n" gives "A" and "B".
    // Just one is removed, so "A\n\n" still gives "A" and an empty line.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

namespace {

void WriteOrderTextFile(const QString& fileName, const QStringList& lines, bool utf8)
{
    SaveOrderTextFile(fileName, lines, utf8);
}

// Null without a host, without a recorder, or when the host's recorder is not an IDiscRecorder.
// BurnOrderCD turns null into an error.
IDiscRecorder* OrderDiscRecorder(const IProtocolHost* host)
{
    return host ? dynamic_cast<IDiscRecorder*>(host->DiscRecorder()) : nullptr;
}

// No host counts as no disc, so the callers raise instead of going on to burn.
bool WaitForBlankDisc(IProtocolHost* host)
{
    return host && host->WaitForBlankCD();
}

// The shipping charges of the order's sequences, as the order pages show them; the charge the
// cart calculation priced when they cannot be had.
float ShippingFeeOf(TXTCI& protocol, const TWOCOrder& order)
{
    // The calculation below dereferences the cart, so an order without one takes the price it
    // already carries.
    if (!order.Cart)
        return order.ShippingCharges.Price;
    // The fee goes into the resume record. A failure to calculate it is swallowed here because it
    // would otherwise stop an upload that is about to start.
    try {
        return CalcShippingCharges(*order.Cart, order, [&protocol](const QByteArray& a, const QByteArray& b) {
            return protocol.IsSameOrderGroup(a, b);
        });
    } catch (const std::exception&) {
        return order.ShippingCharges.Price;
    }
}

// The order text of an offline order: the order.txt generator, unless a test stands in.
void GenerateOrderText(TXTCI& protocol, TWOCOrder& order, float& counter, bool withProgress, float total)
{
    // The maker's interface counts in floats, the generator in whole numbers: the counter is cut
    // on the way in and written back afterwards. CreateOPTOrderOffline uses the value of its first
    // run as the total of the second.
    TOrderTXTGenerator generator(protocol);
    int32_t count = static_cast<int32_t>(counter);
    generator.GenerateOrderTXT(order, count, true, withProgress, total);
    counter = static_cast<float>(count);
}

// The static inside the function exists from the first call on, so a maker can be set at any point
// of the start-up. Replacing it is not synchronised with a running order.
TXTCIOrderTextMaker& OrderTextMaker()
{
    static TXTCIOrderTextMaker maker = GenerateOrderText;
    return maker;
}

} // namespace

void SetXTCIOrderTextMaker(TXTCIOrderTextMaker maker)
{
    // An empty maker puts the program's own generator back, so OrderTextMaker has something to
    // call after a reset too.
    OrderTextMaker() = maker ? std::move(maker) : TXTCIOrderTextMaker(GenerateOrderText);
}

// ---- Online orders ----

void TXTCI::CreateOnlineOrder(TWOCOrder& order)
{
    static const QByteArray tag = "XTCI.TXTCI.CreateOnlineOrder";
    try {
        // The declaration, the upload control and the finish run with TXTCISessionUse::Current and
        // open no session themselves, so one must exist before the declaration is sent.
        CalculateCart(order);
        SetCancelled(false);
        if (!IsAborted()) {
            // Declare, upload, finish, close: an exchange that meets an abort returns without
            // raising, so the IsAborted checks between the steps are what keeps the next one from
            // starting.
            try {
                EnsureFolder(order.OrderFolder, "Can't create Dir", tag);
                if (!IsAborted())
                    OrderDeclaration(order);
                if (!IsAborted()) {
                    Upload(order);
                    // Resume can point at the record m_ownResume owns, so the pointer is cleared
                    // before the record is destroyed.
                    Resume = nullptr;
                    m_ownResume.reset();
                    if (!IsAborted()) {
                        // By now the server has the declaration and the files. In debug mode or
                        // with finishing disabled the finish request is left out and a fixed text
                        // is put where the server's order id would go.
                        if (IsDebugMode() || IsOrderFinishDisabled())
                            order.OrderId = kDebugOrderId;
                        else
                            OrderFinish(order);
                    }
                    if (!IsAborted())
                        CloseSession(true);
                }
            } catch (...) {
                ReraiseTagged(tag);
            }
        }
    } catch (...) {
        // Any failure lets go of the resume record. If the protocol was aborted, whatever was
        // caught is replaced by kErrorOrderCancelled, so a transfer that broke because of the
        // cancel is reported as a cancel and not as an upload error.
        Resume = nullptr;
        m_ownResume.reset();
        if (IsAborted())
            throw EWOCException::CreateCode(kErrorOrderCancelled, tag);
        throw;
    }
    // An abort noticed between the steps ends them without an exception. It is raised here so that
    // the caller cannot take an unfinished order for a placed one.
    if (IsAborted())
        throw EWOCException::CreateCode(kErrorOrderCancelled, tag);
}

void TXTCI::OrderDeclaration(TWOCOrder& order)
{
    // The `true` asks for progress, which makes SetOrderData build the cart order twice. From the
    // answer just the error is checked, so the read step is empty.
    XTCIExchange<TXTCIOrderdeclarationRequest>(
        *this, {"XTCI.TXTCI.CreateOnlineOrder.OrderDeclaration", TXTCISessionUse::Current},
        [&](TXTCIOrderdeclarationRequest& request) { request.SetOrderData(order, true); }, [](TXTCIResponse&) {});
}

void TXTCI::OrderFinish(TWOCOrder& order)
{
    // With an expo folder the order is declared and uploaded but not finished on the server.
    // Upload copies the pictures to that folder.
    if (!ExpoFolder.isEmpty()) {
        order.OrderId = kExpoOrderId;
        return;
    }
    XTCIExchange<TXTCIOrderfinishRequest>(
        *this, {"XTCI.TXTCI.OrderFinish", TXTCISessionUse::Current},
        [](TXTCIOrderfinishRequest& request) { request.SetModeNormal(); },
        [&](TXTCIResponse& response) {
            // The read step runs after the answer has passed its error check, so the tracker hears
            // of an order only when the finish succeeded and the id is known.
            order.OrderId = response.ReadOrderId();
            NotifyOrderTracker(Settings(), order.OrderId, order.OrderValue);
        });
}

void TXTCI::PrepareResume(TWOCOrder& order)
{
    if (Resume && Resume->InUse)
        return; // a resumed upload goes on with the application's record
    // m_ownResume owns the record and Resume merely points at it. The pointer is set again at once
    // because the assignment destroys a record left from an earlier order.
    m_ownResume = std::make_unique<TWOCOrderResume>();
    Resume = m_ownResume.get();
    Resume->Folder = IncludeTrailingSlash(order.OrderFolder);
    // Counts the picture files lying in the folder, so the declaration must have rendered them
    // before. The pattern has to match the suffix NextTransferFile gives them.
    Resume->TotalQuantity = CountMatchingFiles(Resume->Folder,
                                               order.Jpeg2000Transfer ? QStringLiteral("*.jp2") : QStringLiteral("*.jpg"),
                                               false);
    Resume->DoneQuantity = 0;
    // A resumed upload continues in this same session: RestoreFromResume makes it the protocol's
    // session again.
    Resume->SessionId = GetSessionId();
    Resume->Date = FormatDateTimeText(GetDefaultFormatSettings().ShortDateFormat, DaysToDateTime(order.OrderDate));
    Resume->TotalPrice = order.OrderValue;
    Resume->ItemQuantity = order.Cart ? order.Cart->GetTotalQuantity() : order.ItemCount;
    Resume->PaymentType = order.PaymentInfo.PaymentType;
    Resume->DeliveryType = order.ShippingCharges.DeliveryType;
    Resume->ShippingFee = ShippingFeeOf(*this, order);
    // Saved before the first file goes out and again after each finished one, so the stored count
    // keeps up with the upload.
    Resume->Save();
}

bool TXTCI::UploadControl(TXTCIUploadctrlResponseInfo& info)
{
    // Asks the server which file comes next. kErrorUploadComplete is tolerated because it is how
    // the server says that no file is left; it ends the caller's loop with false instead of
    // raising. An abort gives false as well, which Upload tells apart with IsAborted.
    const TXTCIAnswer answer = XTCIExchange<TXTCIUploadctrlRequest>(
        *this, {"XTCI.TXTCI.UploadControl", TXTCISessionUse::Current, false, kErrorUploadComplete},
        [](TXTCIUploadctrlRequest& request) { request.SetActionStart(); },
        [&](TXTCIResponse& response) {
            // The caller passes the same record on each round, so it is emptied first; a value
            // absent from this answer would otherwise be left over from the previous file.
            info = TXTCIUploadctrlResponseInfo{};
            response.ReadUploadInfo(info);
        });
    return answer == TXTCIAnswer::Read;
}

void TXTCI::Upload(TWOCOrder& order)
{
    PrepareResume(order);
    try {
        if (IsAborted())
            return;
        // A transport set on the protocol goes before the shared one.
        TINA* transport = Transport ? Transport : GetINA();
        PostAppProgress(kAppProgressHide, {}, {}, -1);
        TUploadProgressData progress;
        // The upload page shows "FileNumber / FilesDone": the picture being sent and the number
        // of pictures, as the other protocol fills them.
        progress.CallerCount1 = static_cast<uint32_t>(Resume->TotalQuantity);
        progress.FilesDone = static_cast<uint32_t>(Resume->TotalQuantity);
        progress.FileNumber = static_cast<uint32_t>(Resume->DoneQuantity);
        progress.OnCancel = [this](QObject*) { AskToCancelTransfer(); };
        PostUploadProgress(kUploadProgressStart, progress);
        transport->SetUploadCancelHandler(progress.OnCancel);

        TXTCIUploadctrlResponseInfo info;
        // The server drives the loop: each round asks for the next file, sends that one and counts
        // it. After an interruption the server's answer decides where to go on, and the local
        // count serves the display.
        while (!IsAborted() && UploadControl(info)) {
            // A cancel question holds the upload here until it is answered.
            WaitWhileTransfersHeld();
            if (IsAborted())
                break;
            TWOCUploadInfo upload;
            upload.URL = CheckedUploadURL(info.UploadURL, XtciConfig->UseSSL, info.FileName);
            upload.FileName = CheckedUploadFile(order.OrderFolder, info.FileName);
            upload.ContentType = "image/jpeg";
            upload.Fields = {{"uplid", info.UploadId}};
            // A negative size would wrap when made unsigned: -1 would become 4294967295, and is
            // sent as 0 here.
            upload.TotalBytes = static_cast<uint32_t>(std::max(0, info.TotalBytes));
            upload.BytesBefore = static_cast<uint32_t>(std::max(0, info.SubmittedBytes));
            upload.FilesDone = static_cast<uint32_t>(Resume->TotalQuantity);
            // The file being sent counts from one: with 3 of 10 files done the page shows 4 / 10.
            upload.FileNumber = static_cast<uint32_t>(Resume->DoneQuantity + 1);
            transport->SetUploadCallerCounts(static_cast<uint32_t>(Resume->TotalQuantity), upload.FileNumber);
            const std::unique_ptr<QBuffer> answer = transport->UploadFile(upload);
            // Raised before DoneQuantity grows, so the saved record counts finished files only.
            if (!answer)
                throw EWOCException::CreateCode(kErrorUploadFailed, "XTCI.TXTCI.Upload", info.FileName,
                                                QFileInfo(upload.FileName).fileName());
            if (!ExpoFolder.isEmpty()) {
                const QString target = IncludeTrailingSlash(Utf8ToWide(ExpoFolder))
                                       + ReplaceStarWithGuid(QStringLiteral("*.") + QFileInfo(upload.FileName).suffix());
                // QFile::copy does not overwrite, so a file of that name is removed first. A
                // failed copy is kept as the last error and the upload goes on.
                QFile::remove(target);
                if (!QFile::copy(upload.FileName, target))
                    SetLastWOCError(kErrorGeneral, "XTCI.TXTCI.Updoad", "expo copy failed: " + WideToUtf8(target));
            }
            ++Resume->DoneQuantity;
            Resume->Save();
        }
        // Asked during the last file: the order is finished only after the answer.
        WaitWhileTransfersHeld();
        PostUploadProgress(kUploadProgressEnd, progress);
    } catch (...) {
        // The upload page has to be ended after a failure too. `progress` belongs to the try block
        // and cannot be reached here, so an empty record is posted.
        PostUploadProgress(kUploadProgressEnd, TUploadProgressData{});
        ReraiseTagged("XTCI.TXTCI.Upload");
    }
}

void TXTCI::RestoreFromResume(TWOCOrder& order, TWOCOrderResume* resume)
{
    Resume = resume;
    {
        // The session list is replaced as a whole and changed together with the key account under
        // the lock, so another thread that takes the lock sees both old or both new.
        std::lock_guard guard(Lock);
        Sessions = {TXTCISession{resume->SessionId, kResumeKeyAccount}};
        XtciConfig->CurrentKeyAccount.Id = kResumeKeyAccount;
    }
    order.OrderFolder = resume->Folder;
    // A resume calculates no cart; the value, item count, payment, delivery and shipping fee of
    // the order therefore come from the record.
    order.OrderValue = resume->TotalPrice;
    order.ItemCount = resume->ItemQuantity;
    order.PaymentInfo.PaymentType = resume->PaymentType;
    order.DeliveryType = resume->DeliveryType;
    order.ShippingCharges.DeliveryType = resume->DeliveryType;
    order.ResumedShippingFee = resume->ShippingFee;
    order.Resumed = true;
}

void TXTCI::ResumeOnlineOrderCreation(TWOCOrder& order, TWOCOrderResume*& resume)
{
    try {
        if (!resume)
            throw EWOCException::CreateCode(kErrorGeneral, "XTCI.TXTCI.ResumeOnlineOrderCreation", "no resume data");
        // The requests below are made from the current server's DTD folder, and that server is
        // empty until discovery has run.
        InitXtciServers(true);
        if (IsAborted())
            return;
        RestoreFromResume(order, resume);
        if (IsAborted()) {
            Resume = nullptr;
            return;
        }
        // No declaration is sent: the restored session already has it, and the server goes on
        // naming the files it still lacks.
        Upload(order);
        // The record stays the application's: the protocol only lets go of it.
        Resume = nullptr;
        if (IsDebugMode()) {
            order.OrderId = kDebugOrderId;
        } else {
            OrderFinish(order);
            CloseSession(true);
        }
    } catch (...) {
        Resume = nullptr;
        ReraiseTagged("XTCI.TXTCI.ResumeOnlineOrderCreation");
    }
}

// ---- CD orders ----

void TXTCI::WriteOrderOnCD(TWOCOrder& order, bool toMemoryCard)
{
    static const QByteArray tag = "XTCI.TX.COOO";
    try {
        CalculateCart(order);
        if (IsAborted())
            return;
        SetCancelled(false);
        EnsureFolder(order.OrderFolder, "Can't create Dir", tag);
        if (!IsAborted())
            CDOrderDeclaration(order);
        if (!IsAborted()) {
            if (toMemoryCard) {
                // The card's folder is the order folder: the declared order's text joins the pictures.
                WriteOrderTextFile(IncludeTrailingSlash(order.OrderFolder) + QLatin1String(kOrderTextFile),
                                   order.OrderTextLines, m_orderTextUtf8);
            } else {
                if (!WaitForBlankDisc(Host()))
                    throw EWOCException::CreateCode(kErrorGeneral, tag, {}, QStringLiteral("Can't write to CD"));
                BurnOrderCD(order);
            }
        }
        // The order holds the text just between declaration and writing, so it is emptied on
        // success as well as on failure.
        order.OrderTextLines.clear();
    } catch (...) {
        order.OrderTextLines.clear();
        ReraiseTagged(tag);
    }
}

void TXTCI::CDOrderDeclaration(TWOCOrder& order)
{
    static const char tag[] = "XTCI.TX.COOO.COD";
    const TXTCIAnswer declared = XTCIExchange<TXTCICDOrderdeclarationRequest>(
        *this, {tag, TXTCISessionUse::Current},
        [&](TXTCICDOrderdeclarationRequest& request) {
            request.SetOrderTxt(true);
            request.SetOrderData(order, true);
        },
        [&](TXTCIResponse& response) {
            // The lines of the answer form one Base64 text, so they are joined again before
            // decoding.
            const QByteArray encoded = WideToUtf8(response.ReadOrderTxt().join(QLatin1Char('\n'))).trimmed();
            // Without a text there is nothing to put on the disc or card; raising here keeps an
            // empty order.txt from being written.
            if (encoded.isEmpty())
                throw EWOCException::CreateCode(kErrorNoOrderText, "XTCI.TX.COOO", {}, QStringLiteral("no OrderTXT"));
            order.OrderTextLines = DecodeXTCIOrderText(encoded, m_orderTextUtf8);
            order.PaymentNumber = response.ReadPaymentNumber();
            order.OrderId = response.ReadOrderId();
            NotifyOrderTracker(Settings(), order.OrderId, order.OrderValue);
        });
    // An aborted exchange returns without raising, and the second request is then not made.
    if (declared != TXTCIAnswer::Read)
        return;
    // The merchant id from this answer becomes the first half of the disc folder name in
    // BurnOrderCD.
    XTCIExchange<TXTCIMailorderlocationRequest>(
        *this, {tag, TXTCISessionUse::Current}, [](TXTCIMailorderlocationRequest&) {},
        [&](TXTCIResponse& response) {
            TWOCPickupStore store;
            response.ReadMailOrderLocation(store);
            order.MailOrderLocation = store.merchantID;
        });
}

void TXTCI::BurnOrderCD(TWOCOrder& order)
{
    static const QByteArray tag = "XTCI.TXTCI.WriteOrderOnCD";
    IDiscRecorder* recorder = OrderDiscRecorder(Host());
    if (!recorder)
        throw EWOCException::CreateCode(kErrorGeneral, tag, {}, QStringLiteral("No CD Writer"));
    EnsureFolder(order.OrderFolder, "Can't create Dir", tag);
    const QString folder = IncludeTrailingSlash(order.OrderFolder);
    const QString orderText = folder + QLatin1String(kOrderTextFile);
    WriteOrderTextFile(orderText, order.OrderTextLines, m_orderTextUtf8);
    order.OrderTextLines.clear();

    recorder->RefreshMedium();
    const IProtocolHost* host = Host();
    // Mode 2 is treated as multisession switched off. The recorder's file list is emptied for a
    // real disc with multisession; in ISO image mode or with multisession off, files already
    // listed stay and are written along with the order.
    const bool multisessionOff = recorder->MultisessionMode() == 2;
    if (!recorder->IsIsoImageMode() && !multisessionOff)
        recorder->ClearFiles();

    // The disc folder is made of the server's texts: a single name or the root.
    const QString customer = Utf8ToWide(order.MailOrderLocation).trimmed();
    const QString orderId = Utf8ToWide(order.OrderId).trimmed();
    QString discFolder = QStringLiteral("/");
    // Merchant "77" and order "1234" give the folder "/77_1234/". If either is empty the files go
    // to the root, as for offline orders, whose order id is cleared before burning.
    if (!customer.isEmpty() && !orderId.isEmpty()) {
        const QString name = customer + QLatin1Char('_') + orderId;
        if (!IsPlainName(name))
            throw EWOCException::CreateCode(kErrorGeneral, tag, "the disc folder name is not a plain name: "
                                                                    + WideToUtf8(name));
        discFolder += name + QLatin1Char('/');
    }
    recorder->AddFile(orderText, discFolder + QLatin1String(kOrderTextFile));
    if (Settings().BoolSetting("vesk_copy_ordertxt", false))
        recorder->AddFile(orderText, discFolder + QLatin1String(kOrderTextCopy));
    const QByteArray formats = host ? host->ImageFormatSet() : QByteArray(".jpg");
    QStringList added;
    // The set is a comma-separated list such as ".jpg,.jp2". An empty piece would become the
    // pattern "*" and match every file of the folder, so it is skipped.
    for (const QByteArray& extension : formats.split(',')) {
        const QString ext = QString::fromLatin1(extension.trimmed());
        if (ext.isEmpty())
            continue;
        const QStringList files = QDir(folder).entryList({QLatin1Char('*') + ext}, QDir::Files | QDir::Hidden | QDir::System,
                                                         QDir::Name);
        for (const QString& name : files) {
            // One file can match several patterns, for example when an extension is listed twice;
            // the name list lets it onto the disc once.
            if (added.contains(name))
                continue;
            added << name;
            recorder->AddFile(folder + name, discFolder + name);
        }
    }
    recorder->StartWrite(multisessionOff, true, TranslateText("Picture order"));
}

// ---- Offline orders ----

void TXTCI::CreateOPTOrderOffline(TWOCOrder& order, bool toMemoryCard, bool toDisc)
{
    static const QByteArray tag = "XTCI.TX.COOO";
    // Stands before the try, so a failed cart calculation keeps its own error and is not reported
    // as a disc failure.
    CalculateCart(order);
    SetCancelled(false);
    if (IsAborted())
        return;
    try {
        EnsureFolder(order.OrderFolder, "Can't Create Dir", tag);
        // The first run measures the work, the second writes with progress; both UTF-8.
        float counter = 0;
        OrderTextMaker()(*this, order, counter, false, 0.001f);
        float second = 0;
        // The total is kept above zero: a first run that counted 40 gives 40, one that counted
        // nothing gives 0.001.
        OrderTextMaker()(*this, order, second, true, std::max(counter, 0.001f));
        m_orderTextUtf8 = true;
        order.OrderId.clear();
        if (!IsAborted()) {
            // The memory card wins when both flags are set. With neither, the text is written into
            // the order folder as well.
            if (toDisc && !toMemoryCard) {
                if (!WaitForBlankDisc(Host()))
                    throw EWOCException::CreateCode(kErrorGeneral, tag, {}, QStringLiteral("Can't write to CD"));
                BurnOrderCD(order);
            } else {
                WriteOrderTextFile(IncludeTrailingSlash(order.OrderFolder) + QLatin1String(kOrderTextFile),
                                   order.OrderTextLines, true);
            }
        }
        order.OrderTextLines.clear();
    } catch (const EWOCException& e) {
        order.OrderTextLines.clear();
        // The customer's cancel stays a cancel; everything else is the disc's failure.
        if (e.Code() == kErrorCancelledByUser)
            throw EWOCException::CreateFromException(std::current_exception(), tag);
        throw EWOCException::CreateCode(kErrorGeneral, tag, e.Error().Detail, QStringLiteral("Can't write to CD"));
    } catch (...) {
        order.OrderTextLines.clear();
        throw EWOCException::CreateCode(kErrorGeneral, tag, {}, QStringLiteral("Can't write to CD"));
    }
}

} // namespace woc
