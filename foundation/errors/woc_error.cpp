#include "foundation/errors/woc_error.h"

#include "foundation/errors/system_report.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/messages/messages.h"

#include <QEvent>
#include <QHash>

#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace woc {

namespace {

std::mutex g_lastErrorLock;
TWOCError g_lastError;

std::mutex g_paramsLock;
TErrorMsgParams g_params;

// Base messages without placeholders, by code: the English program's own texts, which the lab's
// language files may give in the customer's language.
const QHash<int32_t, QString>& PlainMessages()
{
    static const QHash<int32_t, QString> table = {
        {0, QStringLiteral("No error")},
        {3, QStringLiteral("This function is not supported by this version of the program.")},
        {5, QStringLiteral("Cancelled by the user")},
        {112, QStringLiteral("Cancelled by the user")},
        {45, QStringLiteral("No connection could be made to the configured proxy server. Please check your network "
                            "connection.")},
        {46, QStringLiteral("The connection to the internet could not be established. Please check your network "
                            "connection. ")},
        {47, QStringLiteral("No session could be established with the server.")},
        {50, QStringLiteral("The shipping method you chose does not go with the payment method. Please change your "
                            "choice.")},
        {51, QStringLiteral("Problems with the internet connection prevent the data from being transferred "
                            "correctly. Please restore the connection and try again.")},
        {53, QStringLiteral("No connection could be made to the server. Please try again later or contact the "
                            "support.")},
        {100, QStringLiteral("Internal server error during the single sign-on authorisation.")},
        {101, QStringLiteral("The number of your bonus card is invalid. Please enter it again.")},
        {103, QStringLiteral("Login failed. Please check what you entered.")},
        {104, QStringLiteral("A user with this e-mail address already exists. Please use another one.")},
        {106, QStringLiteral("The postcode is invalid")},
        {109, QStringLiteral("Unknown voucher number.")},
        {110, QStringLiteral("Unknown user. Please check your e-mail address.")},
        {111, QStringLiteral("Your answer is not correct. Please check what you entered, and mind the spelling.")},
        {113, QStringLiteral("The e-mail address is invalid")},
        {114, QStringLiteral("The favourite store could not be chosen.")},
        {115, QStringLiteral("The voucher has already been used.")},
        {116, QStringLiteral("This version of the program is out of date. Please update your software.")},
        {120, QStringLiteral("Coupon would have no monetary benefit.")},
        {130, QStringLiteral("The direct debit details are invalid.")},
        {132, QStringLiteral("The credit card details are invalid.")},
        {133, QStringLiteral("This type of credit card is no longer supported.")},
        {140, QStringLiteral("The store you chose is invalid. Please use the store search to choose another store.")},
        {141, QStringLiteral("Internal Server Error: The server could not process your order.")},
        {142, QStringLiteral("The configured pickup-store could not be found")},
        {150, QStringLiteral("The credit card number is too short")},
        {151, QStringLiteral("The credit card details are invalid")},
        {152, QStringLiteral("The CVV/CVC number is too short")},
        {153, QStringLiteral("Please enter your credit card details.")},
        {154, QStringLiteral("The account number is invalid")},
        {155, QStringLiteral("The bank code is invalid")},
        {162, QStringLiteral("The voucher is already reserved.")},
        {179, QStringLiteral("This payment method is not available to you - please settle your open invoices!")},
        {180, QStringLiteral("The date of birth is invalid.")},
        {181, QStringLiteral("The direct debit details are incomplete.")},
        {185, QStringLiteral("Payment declined by payment provider.")},
        {186, QStringLiteral("Payment cancelled by user.")},
        {187, QStringLiteral("Internal error at payment provider.")},
        {188, QStringLiteral("No order has been declared.")},
        {201, QStringLiteral("Function \"PopulateFields\" failed: ")},
        {202, QStringLiteral("Function \"DeleteFormat\" failed: ")},
        {205, QStringLiteral("Internal error while adding the product.")},
        {206, QStringLiteral("Function \"CartHandling\" failed: ")},
        {207, QStringLiteral("An error occurred while updating the price list. The old prices are still shown. To "
                             "get the current prices, please repeat the update.")},
        {208, QStringLiteral("Corrupt XML file: ")},
        {209, QStringLiteral("The cart could not be calculated. Please try again later.")},
        {210, QStringLiteral("The order summary could not be loaded. Please try again later.")},
        {211, QStringLiteral("The file could not be opened")},
        {212, QStringLiteral("There is not enough memory left")},
        {213, QStringLiteral("The memory is running low. Please finish your order")},
        {214, QStringLiteral("The price information may be out of date. Do you want to update the prices now?")},
        {215, QStringLiteral("The cart could not be saved!")},
        {216, QStringLiteral("There is not enough disk space! Please change your selection.")},
        {217, QStringLiteral("The product data is incomplete.")},
        {219, QStringLiteral("Unknown format. The photo book cannot be loaded.")},
        {220, QStringLiteral("The CD could not be burnt.")},
        {221, QStringLiteral("The login name is invalid")},
        {222, QStringLiteral("The software has detected some possible problems with one or more of your photobooks. "
                             "Please review them.")},
        {223, QStringLiteral("One or more your photobooks have an invalid page count. Please go back to the Editor "
                             "and review them.")},
        {224, QStringLiteral("The \"Edit user account\" button is activated, but the editaccounturl ist not "
                             "defined!")},
        {225, QStringLiteral("There is insufficient disc space available on the selected device! Please select "
                             "another device or free some space.")},
        {250, QStringLiteral("The original file could not be backed up. Please make sure that it is not "
                             "write-protected.")},
        {251, QStringLiteral("The original file could not be restored. Please make sure that you have the required "
                             "access-rights.")},
        {300, QStringLiteral("The payment method is not supported.")},
        {602, QStringLiteral("A picture could not be computed. Please contact the support. Details: ")},
        {605, QStringLiteral("The picture could not be saved correctly.")},
        {606, QStringLiteral("Converting the bitmap failed.")},
        {607, QStringLiteral("Error reading the pixel format.")},
        {608, QStringLiteral("Error reading the picture's dimensions.")},
        {609, QStringLiteral("Error creating the bitmap.")},
        {610, QStringLiteral("Error drawing the picture.")},
        {611, QStringLiteral("Graphics error")},
        {615, QStringLiteral("Not enough memory available to render the bitmap.")},
        {616, QStringLiteral("Error transferring the EXIF data.")},
        {617, QStringLiteral("EXIF-property could not be added to image.")},
        {650, QStringLiteral("Error creating a bitmap")},
        {700, QStringLiteral("Generic Quillmar error.")},
        {701, QStringLiteral("New version of Quillmar-DLL required.")},
        {702, QStringLiteral("Error within Drag&Drop (Quillmar is involved).")},
        {703, QStringLiteral("Error during Quillmar's automatic mode.")},
        {704, QStringLiteral("Error during clustering-process of pictures.")},
        {800, QStringLiteral("Generic error during geometric computations.")},
        {801, QStringLiteral("Degeneration case occured during geometric computations.")},
        {802, QStringLiteral("Error computing the intersection of two geometric objects.")},
        {803, QStringLiteral("Integrity of geometric object violated.")},
        {900, QStringLiteral("General failure during font compatibility check.")},
        {901, QStringLiteral("Incompatible operating system for font compatibility checking (Windows 2000 "
                             "required).")},
        {1500, QStringLiteral("The update request could not be created.")},
        {1501, QStringLiteral("The update request could not be sent. Please check your internet connection.")},
        {1502, QStringLiteral("The answer of the update server is empty. Please contact the hotline support.")},
        {1503, QStringLiteral("The answer of the update server is invalid. Please contact the hotline support.")},
        {1506, QStringLiteral("Unpacking the update files failed. Please make sure that there is enough disk "
                              "space.")},
        {1508, QStringLiteral("The update has not finished yet. Please try again later.")},
        {1509, QStringLiteral("The cart could not be loaded correctly. Some items may have been lost.")},
        {1511, QStringLiteral("Failed to copy ShopIni.dat into data folder. Please check your access rights.")},
        {3001, QStringLiteral("The product is empty.")},
        // 3002 to 3004 keep their "%d"; the cart-item errors fill 3003 and 3004.
        {3002, QStringLiteral("Page %d is empty.")},
        {3003, QStringLiteral("Please add additional photos to the dvd show. At least %d pictures are required.")},
        {3004, QStringLiteral("Too many photos were added to the dvd show. The maximum amount of photos is %d.")},
        {3005, QStringLiteral("The photobook is empty.")},
        {3006, QStringLiteral("The calendar is empty")},
        {3008, QStringLiteral("The product is incomplete. There is at least one image-placeholder empty!")},
        {99997, QStringLiteral("A Image file that is needed for continuing the operation was not found. The current "
                               "operation was cancelled.")},
        {99999, QStringLiteral("This is just a test")},
    };
    return table;
}

// Base messages whose "%s" takes the wide detail, by code.
const QHash<int32_t, QString>& WideDetailMessages()
{
    static const QHash<int32_t, QString> table = {
        {52, QStringLiteral("Uploading the file %s failed. Please try again.")},
        {218, QStringLiteral("No value was given for AppIni.%s.")},
        {600, QStringLiteral("Resizing the picture %s failed!")},
        {601, QStringLiteral("Cropping the picture %s failed!")},
        {604, QStringLiteral("The picture %s could not be prepared correctly for the transfer.")},
        {653, QStringLiteral("The picture %s could not be prepared correctly for the transfer.")},
        {612, QStringLiteral("Checking the picture for a single colour failed. [Code: %s]!")},
        {613, QStringLiteral("Changing the resolution failed. [Code: %s]")},
        {651, QStringLiteral("Error in the render engine with picture %s")},
        {652, QStringLiteral("Error saving the bitmap %s as a file")},
        {1505, QStringLiteral("Writing the file \"%s\" failed. Please make sure that you have write access, or "
                              "contact your system administrator.")},
        {1507, QStringLiteral("Error of the update server: %s")},
        // No placeholder: the wide detail is passed and not shown.
        {1510, QStringLiteral("Error while downloading! Please contact the hotline support.")},
    };
    return table;
}

const QString& CommunicationMessage()
{
    static const QString text = QStringLiteral(
        "There was a problem communicating with the server (code %s). Please try again later.");
    return text;
}

std::mutex g_textSourceLock;
TErrorTextSource g_textSource;

// The customer's text of the key, or the table's message.
QString Translated(const QByteArray& key, const QString& message)
{
    TErrorTextSource source;
    {
        std::lock_guard guard(g_textSourceLock);
        source = g_textSource;
    }
    if (!source)
        return message;
    try {
        const QString text = source(key);
        return text.isEmpty() ? message : text;
    } catch (...) {
        return message;
    }
}

// The base message of a record; detailUsed tells that the detail is already in it.
QString BaseMessage(const TWOCError& e, bool& detailUsed)
{
    detailUsed = false;
    switch (e.Code) {
    case kErrorCommunication:
    case 118:
        return FormatWide(Translated(ErrorTextKey(kErrorCommunication), CommunicationMessage()),
                          {e.Detail.isEmpty() ? QStringLiteral("2099") : TrimUtf8ToWide(e.Detail)});
    case 48:
    case 49:
        return FormatWide(Translated(ErrorTextKey(kErrorCommunication), CommunicationMessage()),
                          {QStringLiteral("2000")});
    case 160:
        return e.Detail.isEmpty() ? Translated(ErrorTextKey(160), QStringLiteral("The voucher is invalid."))
                                  : Utf8ToWide(e.Detail);
    case 603:
    case 8888:
        // The wide detail as the ANSI code page holds it.
        return AnsiToWide(WideToAnsi(e.WideDetail));
    default:
        break;
    }
    const auto& plain = PlainMessages();
    if (auto it = plain.constFind(e.Code); it != plain.constEnd())
        return Translated(ErrorTextKey(e.Code), it.value());
    const auto& withWide = WideDetailMessages();
    if (auto it = withWide.constFind(e.Code); it != withWide.constEnd())
        return FormatWide(Translated(ErrorTextKey(e.Code), it.value()), {e.WideDetail});
    QString text =
        FormatWide(Translated(kOtherErrorTextKey, QStringLiteral("Error (code %s)")), {QString::number(e.Code)});
    if (!e.Detail.isEmpty()) {
        text += QStringLiteral(": ") + Utf8ToWide(e.Detail);
        detailUsed = true;
    }
    return text;
}

// An exception message from a library as the program's byte string.
QByteArray ForeignMessage(const char* what)
{
    const QByteArray raw(what ? what : "");
    QString decoded;
    if (Utf8DecodeChecked(raw.constData(), raw.size(), decoded))
        return WideToUtf8(decoded);
    return raw; // not UTF-8: taken as ANSI
}

void StoreLastError(const TWOCError& error)
{
    std::lock_guard guard(g_lastErrorLock);
    g_lastError = error;
}

bool HasSystemReport(int32_t code)
{
    return code >= kErrorResizeFailed && code <= kErrorResolutionChange;
}

// The detail a customer is shown: the system report (code, tag, then the system's name,
// processor, memory, swap and graphics-object lines around the detail) is for the support, who
// get it from the report window and the log, not for the message.
QByteArray DetailWithoutSystemReport(const QByteArray& detail)
{
    if (!detail.startsWith("Code=") || !detail.toLower().contains("swapdatei"))
        return detail;
    const QList<QByteArray> lines = detail.split('\n');
    constexpr qsizetype kHead = 2;  // code, tag
    constexpr qsizetype kTail = 5;  // system, processor, memory, swap, graphics objects
    if (lines.size() < kHead + kTail + 1)
        return {};
    QByteArray kept;
    for (qsizetype i = kHead; i < lines.size() - kTail; ++i) {
        if (i > kHead)
            kept += '\n';
        kept += lines[i];
    }
    return kept.endsWith('\r') ? kept.chopped(1) : kept;
}

// The formatted text, and the system report of an image error on a line of its own.
void LogError(const QByteArray& text, const TWOCError& formatted)
{
    LogMessage(text);
    if (HasSystemReport(formatted.Code))
        LogMessage(formatted.Detail);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TWOCError MakeWOCError(int32_t code, const QByteArray& sourceTag, const QByteArray& detail, const QString& wideDetail)
{
    return TWOCError{code, sourceTag, detail, wideDetail};
}

bool HasWOCError(const TWOCError& error)
{
    return error.Code != 0;
}

QByteArray FormatWOCError(TWOCError& error, bool appendDetails)
{
    bool detailUsed = false;
    const QString base = BaseMessage(error, detailUsed);
    const QByteArray shownDetail = DetailWithoutSystemReport(error.Detail);
    if (HasSystemReport(error.Code)) {
        error.Detail = AppendSystemReport(error.Code, error.SourceTag, error.Detail);
        // The report form shows the latest report.
        SetGDIErrorInfoText(Utf8ToWide(error.Detail));
    }
    TVarRecArray parts{base};
    if (appendDetails) {
        if (!shownDetail.isEmpty() && !detailUsed) {
            parts.emplace_back(" (");
            parts.emplace_back(shownDetail);
            parts.emplace_back(")");
        }
        if (!error.WideDetail.isEmpty()) {
            parts.emplace_back(" [");
            parts.emplace_back(error.WideDetail);
            parts.emplace_back("]");
        }
        if (!error.SourceTag.isEmpty()) {
            parts.emplace_back(" @");
            parts.emplace_back(error.SourceTag);
        }
    }
    return ConcatArgsToUtf8(parts);
}

void SetErrorTextSource(TErrorTextSource source)
{
    std::lock_guard guard(g_textSourceLock);
    g_textSource = std::move(source);
}

QByteArray ErrorTextKey(int32_t code)
{
    return "WOCError_" + QByteArray::number(code);
}

std::vector<int32_t> ErrorCodesWithMessage()
{
    std::vector<int32_t> codes = {kErrorCommunication, 160};
    for (const auto* table : {&PlainMessages(), &WideDetailMessages()})
        for (auto it = table->constBegin(); it != table->constEnd(); ++it)
            codes.push_back(it.key());
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

QString ErrorBaseMessage(int32_t code)
{
    switch (code) {
    case kErrorCommunication:
    case 48:
    case 49:
    case 118:
        return CommunicationMessage();
    case 160:
        return QStringLiteral("The voucher is invalid.");
    case 603:
    case 8888:
        return {};
    default:
        break;
    }
    for (const auto* table : {&PlainMessages(), &WideDetailMessages()})
        if (auto it = table->constFind(code); it != table->constEnd())
            return it.value();
    return QStringLiteral("Error (code %s)");
}

QByteArray GetWOCErrorText(const TWOCError& error)
{
    TWOCError copy = error;
    return FormatWOCError(copy, false);
}

QByteArray GetErrorCodeText(int32_t code)
{
    TWOCError e;
    e.Code = code;
    return GetWOCErrorText(e);
}

QString ErrorCodeToWide(int32_t code)
{
    return Utf8ToWide(GetErrorCodeText(code));
}

QByteArray AppendSystemReport(int32_t code, const QByteArray& sourceTag, const QByteArray& detail)
{
    // Never a second report.
    if (detail.toLower().contains("swapdatei"))
        return detail;
    const TSystemReportData sys = GetSystemReportData();
    const QByteArray crlf("\r\n");
    const QByteArray cpu = "CPU: Arch.=" + QByteArray::number(sys.ProcessorArchitecture)
                           + ", Procs=" + QByteArray::number(sys.NumberOfProcessors)
                           + ", Typ=" + QByteArray::number(sys.ProcessorType)
                           + ", Lvl=" + QByteArray::number(sys.ProcessorLevel)
                           + ", Rev=" + QByteArray::number(sys.ProcessorRevision)
                           + ", OEM_ID=" + QByteArray::number(sys.OemId);
    const QByteArray ram = "RAM:" + QByteArray::number(static_cast<qulonglong>(sys.AvailPhys >> 20)) + "MB/"
                           + QByteArray::number(static_cast<qulonglong>(sys.TotalPhys >> 20)) + "MB Belegt: "
                           + QByteArray::number(sys.MemoryLoad) + "%";
    const QByteArray swap = "Swapdatei:" + QByteArray::number(static_cast<qulonglong>(sys.AvailPageFile >> 20))
                            + "MB/" + QByteArray::number(static_cast<qulonglong>(sys.TotalPageFile >> 20)) + "MB";
    return ConcatArgsToUtf8({QByteArray("Code=" + QByteArray::number(code)), crlf, sourceTag, crlf, detail, crlf,
                             GetWindowsVersionText(), crlf, cpu, crlf, ram, crlf, swap, crlf,
                             QByteArray("GDIObjs=" + QByteArray::number(CountGDIObjects()))});
}

QByteArray GPStatusToText(int status)
{
    static const char* const kNames[] = {
        "Ok",
        "GenericError",
        "InvalidParameter",
        "OutOfMemory",
        "ObjectBusy",
        "InsufficientBuffer",
        "NotImplemented",
        "Win32Error",
        "WrongState",
        "Aborted",
        "FileNotFound",
        "ValueOverflow",
        "AccessDenied",
        "UnknownImageFormat",
        "FontFamilyNotFound",
        "FontStyleNotFound",
        "NotTrueTypeFont",
        "UnsupportedGdiplusVersion",
        "GdiplusNotInitialized",
        "PropertyNotFound",
        "PropertyNotSupported",
    };
    if (status < 0 || status > 20)
        return "Unknown";
    return kNames[status];
}

// ---------------------------------------------------------------------------------------------

TWOCError SetLastWOCError(int32_t code, const QByteArray& sourceTag, const QByteArray& detail,
                          const QString& wideDetail, bool appendDetails)
{
    TWOCError error = MakeWOCError(code, sourceTag, detail, wideDetail);
    StoreLastError(error);
    const QByteArray text = FormatWOCError(error, appendDetails);
    LogError(text, error);
    return error;
}

TWOCError SetLastWOCErrorFromException(const std::exception& e, const QByteArray& sourceTag)
{
    if (const auto* w = dynamic_cast<const EWOCException*>(&e))
        return SetLastWOCError(w->Code(), sourceTag, w->Error().Detail, w->Error().WideDetail, true);
    return SetLastWOCError(kErrorUnexpected, sourceTag, ForeignMessage(e.what()), ExceptionClassName(e), true);
}

TWOCError SetLastWOCErrorFromException(std::exception_ptr e, const QByteArray& sourceTag)
{
    try {
        if (e)
            std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return SetLastWOCErrorFromException(ex, sourceTag);
    } catch (...) {
    }
    return SetLastWOCError(kErrorUnexpected, sourceTag, "Unknown exception", {}, true);
}

bool AsksToRetry(const TErrorMsgParams* params)
{
    return params != nullptr &&
           std::find(params->Buttons.begin(), params->Buttons.end(), TAppMsgDlgBtn::bRetry) != params->Buttons.end();
}

TWOCError GetLastWOCError()
{
    std::lock_guard guard(g_lastErrorLock);
    return g_lastError;
}

void ClearLastWOCError()
{
    StoreLastError(TWOCError());
}

// ---------------------------------------------------------------------------------------------

EWOCException::EWOCException(const TWOCError& error, bool appendDetails) : m_error(error)
{
    m_message = FormatWOCError(m_error, appendDetails);
    StoreLastError(m_error);
    LogError(m_message, m_error);
}

EWOCException EWOCException::CreateCode(int32_t code, const QByteArray& sourceTag, const QByteArray& detail,
                                        const QString& wideDetail, bool appendDetails)
{
    return EWOCException(MakeWOCError(code, sourceTag, detail, wideDetail), appendDetails);
}

EWOCException EWOCException::CreateFromError(const TWOCError& error, bool appendDetails)
{
    return EWOCException(error, appendDetails);
}

EWOCException EWOCException::CreateFromException(const std::exception& e, const QByteArray& sourceTag,
                                                 bool appendDetails)
{
    if (const auto* w = dynamic_cast<const EWOCException*>(&e)) {
        TWOCError error = w->Error();
        error.SourceTag = sourceTag;
        return EWOCException(error, appendDetails);
    }
    const int32_t code = dynamic_cast<const ETransportException*>(&e) ? kErrorCommunication : kErrorUnexpected;
    return EWOCException(MakeWOCError(code, sourceTag, ForeignMessage(e.what()), ExceptionClassName(e)),
                         appendDetails);
}

EWOCException EWOCException::CreateFromException(const std::exception* e, const QByteArray& sourceTag,
                                                 bool appendDetails)
{
    if (!e)
        return EWOCException(MessageOnly{}, sourceTag);
    return CreateFromException(*e, sourceTag, appendDetails);
}

EWOCException EWOCException::CreateFromException(std::exception_ptr e, const QByteArray& sourceTag,
                                                 bool appendDetails)
{
    if (!e)
        return EWOCException(MessageOnly{}, sourceTag);
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return CreateFromException(ex, sourceTag, appendDetails);
    } catch (...) {
    }
    return EWOCException(MakeWOCError(kErrorUnexpected, sourceTag, "Unknown exception"), appendDetails);
}

QString EWOCException::WideMessage() const
{
    return Utf8ToWide(m_message);
}

QString ExceptionClassName(const std::exception& e)
{
    const char* mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

// ---------------------------------------------------------------------------------------------

void SetAppMessageWindow(QObject* window)
{
    SetNamedReceiver(kAppMessageWindowName, window);
}

QObject* GetAppMessageWindow()
{
    return GetNamedReceiver(kAppMessageWindowName);
}

int ShowAppMessageDlg(const TWOCError& error, const QByteArray& text, const std::vector<TAppMsgDlgBtn>& buttons)
{
    QObject* window = GetAppMessageWindow();
    if (!window)
        return 0;
    // Each request carries its own parameters, so that requests of several threads never
    // see each other's; the process-wide copy is kept for GetErrorMsgParams.
    const TErrorMsgParams params{buttons, text};
    {
        std::lock_guard guard(g_paramsLock);
        g_params = params;
    }
    return static_cast<int>(
        SendWOCMessage(window, kAppMessageDlgMessage, error.Code, reinterpret_cast<intptr_t>(&params)));
}

int ShowWOCError(const TWOCError& error)
{
    return ShowAppMessageDlg(error, GetWOCErrorText(error), {TAppMsgDlgBtn::bOK});
}

TErrorMsgParams GetErrorMsgParams()
{
    std::lock_guard guard(g_paramsLock);
    return g_params;
}

bool DispatchAppMessage(QEvent* event, IAppMessageReceiver& receiver)
{
    TWOCMessage* message = AsWOCMessage(event, kAppMessageDlgMessage);
    if (!message)
        return false;
    const auto* params = reinterpret_cast<const TErrorMsgParams*>(message->LParam);
    const TErrorMsgParams none;
    message->Result = receiver.ShowAppMessage(static_cast<int32_t>(message->WParam), params ? *params : none);
    return true;
}

// ---------------------------------------------------------------------------------------------

void DebugCall(uint8_t point, int32_t code, const QByteArray& sourceTag)
{
    const uint8_t configured = GetDebugRaisePoint();
    if (configured != 0 && configured == point)
        throw EWOCException::CreateCode(code, sourceTag, "DebugCall", QStringLiteral("DebugCall"), true);
}

void DebugCall(uint8_t point)
{
    for (const TDebugCallPoint& p : kDebugCallPoints)
        if (p.Point == point) {
            DebugCall(point, p.Code, p.SourceTag);
            return;
        }
}

} // namespace woc
