#pragma once
// The program's error record and exception, the error-code table, the process-wide last error,
// and the error dialog request (message 1398 to the application message window).

#include "foundation/messages/message_numbers.h"
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

class QEvent;
class QObject;

namespace woc {

// ---------------------------------------------------------------------------------------------
// Error codes the program raises. The code selects the user message (GetErrorCodeText); the
// numbers are the program's own and stay as they are. Codes that only servers send are not here.

constexpr int32_t kErrorNone = 0;                   // no error; raised with a technical detail only
constexpr int32_t kErrorGeneral = 1;                // a failure whose detail says what went wrong
constexpr int32_t kErrorUnexpected = 2;             // a foreign exception, wrapped
constexpr int32_t kErrorNotSupported = 3;           // the function is not supported in this program version
constexpr int32_t kErrorCommunication = 40;         // communication problem with the server
constexpr int32_t kErrorUploadFailed = 52;          // the upload of a file failed
constexpr int32_t kErrorCancelledByUser = 112;      // the customer cancelled (an order step, a rendering)
// XTCI server answers (the server's own code is mapped to these)
constexpr int32_t kErrorCouponUnknown = 109;        // unknown coupon (also: the coupon check returned no article)
constexpr int32_t kErrorServerCommunication = 118;  // a server error code without a message of its own (detail: the code)
constexpr int32_t kErrorAlreadyLoggedIn = 119;      // the login answer that counts as success
constexpr int32_t kErrorNoCreditCards = 131;        // the server offers no credit card types
constexpr int32_t kErrorPricesOutdated = 214;       // the cached prices are older than the check period
constexpr int32_t kErrorServerText = 8888;          // the server's error text is the message
constexpr int32_t kErrorCartHandling = 206;        // a cart command (new, open, save, delete, discard) failed
constexpr int32_t kErrorIncompleteProduct = 217;    // the product data are incomplete
constexpr int32_t kErrorProductNotInCatalogue = 219; // a saved product names no product of the catalogue
constexpr int32_t kErrorReadDocument = 208;         // a product document could not be read
constexpr int32_t kErrorDefaultChildMissing = 226;  // a catalogue group names a default child it lacks
constexpr int32_t kErrorBackupFailed = 250;         // the original file could not be backed up
constexpr int32_t kErrorRestoreFailed = 251;        // the original file could not be restored
constexpr int32_t kErrorResizeFailed = 600;         // resizing a picture failed (first code with system report)
constexpr int32_t kErrorCropFailed = 601;           // cropping a picture failed
constexpr int32_t kErrorImageCalculation = 602;     // a picture could not be calculated (report form first)
constexpr int32_t kErrorLoadImage = 603;            // a picture could not be loaded
constexpr int32_t kErrorSaveImage = 605;            // a picture could not be saved
constexpr int32_t kErrorBitmapConversion = 606;     // converting a bitmap failed
constexpr int32_t kErrorPixelFormat = 607;          // reading the pixel format failed
constexpr int32_t kErrorGraphics = 611;             // a graphics call failed
constexpr int32_t kErrorIsochromeCheck = 612;       // the single-colour check failed
constexpr int32_t kErrorResolutionChange = 613;     // changing the resolution failed (last code with system report)
constexpr int32_t kErrorRotateBitmap = 614;         // turning a bitmap failed
constexpr int32_t kErrorExifProperty = 617;         // an EXIF item could not be added
constexpr int32_t kErrorPicturePreparation = 604;   // a picture could not be prepared for the transfer
constexpr int32_t kErrorBitmapDimensions = 608;     // a bitmap has no dimensions
constexpr int32_t kErrorCreateBitmap = 609;         // a bitmap or its drawing surface could not be made
constexpr int32_t kErrorDrawImage = 610;            // drawing into a bitmap failed
constexpr int32_t kErrorRenderMemory = 615;         // not enough memory to compose a bitmap
constexpr int32_t kErrorExifTransfer = 616;         // the EXIF transfer changed the picture
constexpr int32_t kErrorRenderBitmap = 650;         // the bitmap of an area rendering could not be made
constexpr int32_t kErrorRenderArea = 651;           // the rendering of an area failed
constexpr int32_t kErrorSaveRendered = 652;         // a rendered area could not be saved
constexpr int32_t kErrorRenderUnexpected = 653;     // a foreign failure while rendering an area
constexpr int32_t kErrorVectorDraw = 649;           // drawing an element of a vector graphic failed
constexpr int32_t kErrorLayoutLibrary = 700;        // the layout library refused a request (also: the request's database name is too long)
constexpr int32_t kErrorLayoutLibraryTooOld = 701;  // the layout library is older than the editor needs
constexpr int32_t kErrorClustering = 704;           // clustering photos by date, size or resolution failed
constexpr int32_t kErrorGeometry = 801;           // the line and rectangle geometry met a degenerate case
constexpr int32_t kErrorFontCheck = 900;            // the font coverage check failed
constexpr int32_t kErrorFontCheckUnsupported = 901; // the font coverage check is not possible here
constexpr int32_t kErrorUpdateRequest = 1500;       // the update request could not be built
constexpr int32_t kErrorUpdatePost = 1501;          // the update request could not be sent
constexpr int32_t kErrorUpdateEmptyAnswer = 1502;   // the update server's answer is empty
constexpr int32_t kErrorUpdateInvalidAnswer = 1503; // the update server's answer has no result
constexpr int32_t kErrorUpdateAnswerLists = 1504;   // the update server's lists could not be read
constexpr int32_t kErrorUpdateServer = 1507;        // the update server answered with an error code
constexpr int32_t kErrorUpdateWrite = 1505;         // an unpacked update archive could not be written or copied
constexpr int32_t kErrorUpdateUnzip = 1506;         // an entry of an update archive could not be unpacked
constexpr int32_t kErrorUpdateCart = 1509;          // the cart could not be brought in line after an update
constexpr int32_t kErrorUpdateDownload = 1510;      // an update archive could not be downloaded or was damaged
constexpr int32_t kErrorUpdateShopIni = 1511;       // the staged store location file could not be copied
constexpr int32_t kErrorUnknownCartItemError = 3000; // a cart-item error code without a message
// What the order servers' answer codes become (the WIPE protocol maps its codes onto these).
constexpr int32_t kErrorNoSession = 47;              // no session with the server could be established
constexpr int32_t kErrorLoginFailed = 103;           // login failed (wrong password)
constexpr int32_t kErrorUserExists = 104;            // a user with this e-mail address exists already
constexpr int32_t kErrorUnknownUser = 110;           // the server knows no such user
constexpr int32_t kErrorCouponUsed = 115;            // the coupon was used already
constexpr int32_t kErrorDebitDataInvalid = 130;      // the direct debit data are invalid
constexpr int32_t kErrorCardDataInvalid = 132;       // the credit card data are invalid
constexpr int32_t kErrorCardTypeUnsupported = 133;   // the credit card type is no longer supported
constexpr int32_t kErrorStoreInvalid = 140;          // the chosen store is invalid
constexpr int32_t kErrorOrderNotProcessed = 141;     // the server could not process the order
constexpr int32_t kErrorServerRefused = 143;         // the server refused the request (its text is the detail)
constexpr int32_t kErrorCouponReserved = 162;        // the coupon is reserved already
constexpr int32_t kErrorPaymentDeclined = 185;       // the payment provider declined the payment
constexpr int32_t kErrorPaymentCancelled = 186;      // the customer cancelled the payment
constexpr int32_t kErrorPaymentProvider = 187;       // internal error at the payment provider
constexpr int32_t kErrorNoOrderDeclared = 188;       // no order has been declared
// XTCI orders.
constexpr int32_t kErrorOrderCancelled = 5;          // the order was cancelled by the user
constexpr int32_t kErrorNoOrderText = 49;            // the CD order's answer carries no order text
constexpr int32_t kErrorUploadComplete = 102;        // upload control: no file is left to upload
constexpr int32_t kErrorMissingPicture = 99997;  // a picture file of a document is missing
constexpr int32_t kErrorPhotoBookCheck = 222;        // a photo book does not conform to its current definition
constexpr int32_t kErrorPhotoBookPageCount = 223;    // a photo book has problems against its definition (page count)
constexpr int32_t kErrorDiscNotBurnt = 220;       // the order disc could not be written
constexpr int32_t kErrorInsufficientSpace = 225;  // not enough space on the selected device

struct TWOCError {
    int32_t Code = 0;       // 0 = no error; selects the user message
    QByteArray SourceTag;   // unit, class and method joined by points
    QByteArray Detail;      // marked UTF-8 or ANSI
    QString WideDetail;
};

TWOCError MakeWOCError(int32_t code, const QByteArray& sourceTag, const QByteArray& detail = {},
                       const QString& wideDetail = {});
bool HasWOCError(const TWOCError& error);

// ---------------------------------------------------------------------------------------------
// Message texts

// The formatted user message of a record (marked UTF-8 or plain bytes). For codes 600 to 613
// the record's detail is replaced by the detail with the system report.
QByteArray FormatWOCError(TWOCError& error, bool appendDetails);
// The base message alone (no details appended), of a copy of the record.
QByteArray GetWOCErrorText(const TWOCError& error);
QByteArray GetErrorCodeText(int32_t code);
QString ErrorCodeToWide(int32_t code);
// Code, tag, detail, then the system's name, processor, memory and swap lines (CR LF between);
// a detail that already holds a report ("SwapDatei", any case) is returned unchanged.
QByteArray AppendSystemReport(int32_t code, const QByteArray& sourceTag, const QByteArray& detail);
// The name of a graphics status value 0..20 ("Ok" ... "PropertyNotSupported"), else "Unknown".
QByteArray GPStatusToText(int status);

// The base messages in the customer's language: the lab's language files may give each one
// under ErrorTextKey(code) ("WOCError_<code>"; codes 48, 49 and 118 share the text of 40), and
// the message of a code without one of its own under kOtherErrorTextKey. A text keeps the
// placeholders of the message it replaces (%s, %d). The application installs the source once its
// language texts are read; without a source, or an empty text, the table's message stays. The
// source is called from any thread and must not raise.
using TErrorTextSource = std::function<QString(const QByteArray& key)>;
void SetErrorTextSource(TErrorTextSource source);
QByteArray ErrorTextKey(int32_t code);
inline constexpr char kOtherErrorTextKey[] = "WOCError_Other";
// The codes with a base message of their own in the table, ascending (603 and 8888, which show
// the wide detail itself, have none).
std::vector<int32_t> ErrorCodesWithMessage();
// The table's message of the code with its placeholders unfilled and without any text of the
// source: the message of 40 for 48, 49 and 118, "Error (code %s)" for a code without one of
// its own, empty for 603 and 8888.
QString ErrorBaseMessage(int32_t code);

// ---------------------------------------------------------------------------------------------
// The process-wide last error (guarded: worker threads write it too)

// Builds the record, stores it as the last error, logs its text and returns it; for codes 600
// to 613 the returned record's detail holds the system report (the stored copy's does not).
TWOCError SetLastWOCError(int32_t code, const QByteArray& sourceTag, const QByteArray& detail = {},
                          const QString& wideDetail = {}, bool appendDetails = true);
// An EWOCException keeps its code and details under the new tag; any other exception becomes
// code 2 with its message as detail and its class name as wide detail.
TWOCError SetLastWOCErrorFromException(const std::exception& e, const QByteArray& sourceTag);
// The same for whatever is being handled (for catch (...) in worker threads).
TWOCError SetLastWOCErrorFromException(std::exception_ptr e, const QByteArray& sourceTag);
TWOCError GetLastWOCError();
inline TWOCError AssignLastWOCError()
{
    return GetLastWOCError();
}
void ClearLastWOCError();

// ---------------------------------------------------------------------------------------------
// Exceptions

// Base of the HTTP transport's exceptions: wrapped by EWOCException::CreateFromException as
// code 40 (communication problem) instead of 2.
class ETransportException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EWOCException : public std::exception {
public:
    // CreateFromError: formats the message, records the last error and logs it.
    explicit EWOCException(const TWOCError& error, bool appendDetails = true);

    static EWOCException CreateCode(int32_t code, const QByteArray& sourceTag, const QByteArray& detail = {},
                                    const QString& wideDetail = {}, bool appendDetails = true);
    static EWOCException CreateFromError(const TWOCError& error, bool appendDetails = true);
    // For handlers that re-raise under their own tag: an EWOCException keeps its code and
    // details; a transport exception becomes code 40, any other code 2 (detail = its message,
    // wide detail = its class name). Without a source the message is the tag and the record
    // stays empty.
    static EWOCException CreateFromException(const std::exception& e, const QByteArray& sourceTag,
                                             bool appendDetails = true);
    static EWOCException CreateFromException(const std::exception* e, const QByteArray& sourceTag,
                                             bool appendDetails = true);
    static EWOCException CreateFromException(std::exception_ptr e, const QByteArray& sourceTag,
                                             bool appendDetails = true);

    const TWOCError& Error() const { return m_error; }
    int32_t Code() const { return m_error.Code; }
    // The message as the program's byte string (marked UTF-8 or ANSI).
    const QByteArray& Message() const { return m_message; }
    QString WideMessage() const;
    const char* what() const noexcept override { return m_message.constData(); }

protected:
    EWOCException() = default;
    struct MessageOnly {};
    EWOCException(MessageOnly, const QByteArray& message) : m_message(message) {}

    TWOCError m_error;
    QByteArray m_message;
};

// Inside a catch block: raises the exception being handled again under the tag, keeping an
// EWOCException's code and details (see CreateFromException).
[[noreturn]] inline void ReraiseTagged(const QByteArray& tag)
{
    throw EWOCException::CreateFromException(std::current_exception(), tag);
}

// Runs the step; anything it raises goes on under the tag, as ReraiseTagged does.
template <class F>
auto RunTagged(const QByteArray& tag, F&& step) -> decltype(step())
{
    try {
        return step();
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, tag);
    }
}

// Base of the exception for incomplete product data (raised there with code 217).
class EWOCDebugModeException : public EWOCException {
public:
    explicit EWOCDebugModeException(const TWOCError& error, bool appendDetails = true)
        : EWOCException(error, appendDetails)
    {
    }
    static EWOCDebugModeException CreateCode(int32_t code, const QByteArray& sourceTag, const QByteArray& detail = {},
                                             const QString& wideDetail = {}, bool appendDetails = true)
    {
        return EWOCDebugModeException(MakeWOCError(code, sourceTag, detail, wideDetail), appendDetails);
    }
};

// The class name of an exception, readable ("std::runtime_error").
QString ExceptionClassName(const std::exception& e);

// ---------------------------------------------------------------------------------------------
// Showing errors: message 1398 to the application message window

// Buttons of the application's message dialog, in this order.
enum class TAppMsgDlgBtn : uint8_t {
    bYes,
    bNo,
    bOK,
    bCancel,
    bAbort,
    bRetry,
    bIgnore,
    bAll,
    bNoToAll,
    bYesToAll,
    bHelp,
    bSave,
    bNotSave,
    bClose,
    bNext,
    bUpdate,
    bSkip,
};

struct TErrorMsgParams {
    std::vector<TAppMsgDlgBtn> Buttons;
    QByteArray Text;
};

// The receiver name the application message window is known by (foundation/messages/messages.h).
inline constexpr char kAppMessageWindowName[] = "AppMessageWindow";
// The answer that asks the caller to try again.
constexpr int kAppMessageRetry = 4;
// A message that offers Retry is a question only the message box can ask: a page that shows
// order messages in its error label leaves such a one to the box.
bool AsksToRetry(const TErrorMsgParams* params);

// The window that answers message 1398 (nullptr: none, requests return 0).
void SetAppMessageWindow(QObject* window);
QObject* GetAppMessageWindow();

// Sends message 1398 (wParam the record's code, lParam the address of the TErrorMsgParams of
// this request) to the application message window and returns its answer; 0 and nothing shown
// while no window is set. Blocks across threads until the window's thread has answered.
int ShowAppMessageDlg(const TWOCError& error, const QByteArray& text, const std::vector<TAppMsgDlgBtn>& buttons);
// ShowAppMessageDlg with the record's base message and the single button bOK.
int ShowWOCError(const TWOCError& error);
// A copy of the parameters of the latest request.
TErrorMsgParams GetErrorMsgParams();

// The receiving side of message 1398, which the main window implements: shows the dialog
// (for code 602 first the report form) and returns the pressed button's result (4 = retry).
class IAppMessageReceiver {
public:
    virtual ~IAppMessageReceiver() = default;
    virtual int ShowAppMessage(int32_t code, const TErrorMsgParams& params) = 0;
};

// For the receiver's event(): when the event is message 1398, lets the receiver answer it,
// stores the answer as the message result and returns true.
bool DispatchAppMessage(QEvent* event, IAppMessageReceiver& receiver);

// ---------------------------------------------------------------------------------------------
// Debug fault points: DebugCall raises when the Debug.cfg number GDIP_Raises names the point.

struct TDebugCallPoint {
    uint8_t Point;
    int32_t Code;
    const char* SourceTag;
};

inline constexpr std::array<TDebugCallPoint, 11> kDebugCallPoints = {{
    {1, kErrorResizeFailed, "GetResizedBitmap"},
    {2, kErrorCropFailed, "GetCroppedBitmap"},
    {3, kErrorSaveImage, "SaveAsJPG2000"},
    {4, kErrorSaveImage, "SaveAsJPG"},
    {5, kErrorResolutionChange, "ReplaceBitmapByResizedVersion"},
    {6, kErrorBitmapConversion, "BitmapToGDIPlus"},
    {7, kErrorSaveImage, "SaveAsBMP"},
    {8, kErrorLoadImage, "VerySimpleLoadGdiPlusBitmapFromFile"},
    {10, kErrorPixelFormat, "GetPixelFormat"},
    {11, kErrorIsochromeCheck, "IsGPBitmapIsochrome"},
    {12, kErrorRotateBitmap, "RotateGPBmp2"},
}};

// Raises EWOCException (code, tag, detail and wide detail "DebugCall") when the point is the
// configured one; does nothing otherwise (and never while GDIP_Raises is 0).
void DebugCall(uint8_t point, int32_t code, const QByteArray& sourceTag);
// The same with the code and tag of the table above.
void DebugCall(uint8_t point);

} // namespace woc
