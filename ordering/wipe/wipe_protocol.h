#pragma once
// The WIPE protocol object (protocol number 5): one remote call per request, the session with
// the server, and the customer account operations.
//
// Every request is one container serialized into a "wipeRequest" envelope and posted to the
// configured service address; the answer's container is read back by the wire rules and its
// errorCode mapped onto the program's codes (MapWIPEError). Requests and answers go to the
// protocol log with passwords, card, bank and account numbers masked.
//
// Process-wide objects: the current session (the "startSession" answer), the current user data
// and the operator configuration are one each for the whole program, shared by every protocol
// object. One lock guards the three pointers; a reader takes a shared copy and keeps it alive
// for its own use. SessionLock serializes the making of the session, so two workers never start
// two sessions at once. Lock order: SessionLock before the objects' lock; no lock is held while
// the main window shows a server's notice.
//
// Threads: the operations run in the order interface's worker threads (some in the main
// thread); message 1190 goes through the message layer (direct in the main thread, blocking
// from a worker).

#include "ordering/base/protocol.h"
#include "ordering/wipe/wipe_containers.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <mutex>

namespace woc {

class TSWPRequest;
class TSWPResponse;
class TWIPEProtocolConfig;

// The registry number of the protocol.
inline constexpr uint8_t kWIPEProtocolNumber = 5;

// What a WIPE answer code becomes: the program's code and, for 6, 5555 and codes the table does
// not list, the server's message as detail. Code 0 for success and for the codes the callers
// read themselves (203 payment form pending, 300 unknown coupon, 302 coupon invalid).
TWOCError MapWIPEError(int32_t wipeCode, const QByteArray& serverMessage);
// Raises EWOCException with the mapped record when its code is not 0; nothing for no answer.
void CheckWIPEError(const wipe::TWIPEMainContainer* answer);

// The text with the contents of the elements that carry secrets replaced by "***": password,
// number, ccCode, bankCode, accountNumber (any letter case, with or without attributes). Works
// on text that is not well-formed, too.
QByteArray MaskWIPELogText(const QByteArray& xmlText);

// The process-wide WIPE objects (shared copies; none while there is none).
std::shared_ptr<wipe::TSession> GetCurrentWIPESession();
std::shared_ptr<wipe::TUser> GetCurrentWIPEUserData();
std::shared_ptr<wipe::TOpConfiguration> GetWIPEOperatorConfig();
// Forgets the session, the user data and the operator configuration (start and end of the
// program, tests).
void ClearWIPEProcessObjects();

class TWIPE : public TProtocol {
public:
    TWIPE();
    ~TWIPE() override;

    // ---- Fields ----
    int32_t PhotoBookCount = 0;  // running numbers of the order's photo book files
    int32_t CalendarCount = 0;   // and calendar files
    std::shared_ptr<TWOCOrderResume> Resume; // the resume data of the running upload
    float ProgressCounter = 0;   // handed to picture preparation
    double PriceDataDate = 0;    // of the shop model cache file
    bool WritingCD = false;      // true while an order is written to a disc
    // The WIPE settings of the exchange settings file; made by Initialize. (The base's Config is
    // the document they were read from.)
    std::unique_ptr<TWIPEProtocolConfig> ProtocolConfig;

    // ---- Slots ----
    // Keeps the document, reads the WIPE settings from it; an empty Locale takes the operator's.
    void Initialize(const TXMLDocument* exchangeSettings) override;
    void GetServerURL(QByteArray& url) override;
    int32_t GetOperatorID() override;
    // Takes over the application's one-shot abort request; aborted or cancelled.
    bool IsAborted() override;
    // Starts a session unless there is one (renew: always a new one). A notice of the server in
    // the answer other than "OK" is shown to the customer (message 1190).
    void CreateSession(bool renew, bool showProgress) override;
    // Ends the current session at the server; it is forgotten once the server answered.
    void CloseSession(bool normal) override;
    // The login is the login name when the setting `use_separate_login_name` is on, else the
    // e-mail address.
    void UserLogin(const QByteArray& login, const QByteArray& password, bool requestTrackingInfo) override;
    void UserRegistration(TWOCUser& user) override;
    // A non-null spare fetches the data again even when there are some (GetUserDataEx).
    void GetUserData(TWOCUser& user, void* spare) override;
    void UpdateUserData(TWOCUser& user) override;
    void GetCountryList(TWOCCountryList& countries) override;
    // Logs the customer in through the server account made from the installation's client id
    // and the customer's e-mail address, with the password of the setting
    // `dummy_account_password`; makes that account when the server does not know it.
    void LoginWithDummyAccount(TWOCUser& user) override;
    [[noreturn]] void GetUserSecurityQuestion(TWOCUser& user) override;
    void RequestNewUserPassword(const QByteArray& eMailAddress, const QByteArray& unused) override;

    // ---- The remote call ----
    // Serializes the container, posts it with the action, reads and checks the answer. None
    // after an abort (nothing is sent). Failures of the transfer or of the answer's XML raise
    // EWOCException tagged "WIPE.TWIPE.InvokeRemoteMethod.SendRequest"; a mapped server code
    // raises through CheckWIPEError.
    TWIPEContainerPtr InvokeRemoteMethod(const QByteArray& action, const TWIPEContainer& request,
                                         const QByteArray& progressText, bool showProgress);
    // Posts the request and parses the answer, logging both (masked).
    std::unique_ptr<TSWPResponse> SendRequest(const TSWPRequest& request, const QByteArray& progressText,
                                              bool showProgress);

    // Reads the user data into the record; with force, or when there are none, from the server.
    void GetUserDataEx(TWOCUser& user, bool force);
    // Fetches the operator configuration (the countries).
    void InitializeWIPEOpConfig();
    // The remote call "registerUser".
    void RegisterUser(const wipe::TUser& user);

    // ---- Offline orders: a disc, a memory card or a folder (wipe_offline.cpp) ----
    // Slot 40: the order goes onto a disc (or a memory card) and is declared and finished on the
    // server; WritingCD is set for the run.
    void WriteOrderOnCD(TWOCOrder& order, bool toMemoryCard) override;
    // Slot 41: target 1 for a memory card, else the order folder.
    void CreateOPTOrderOffline(TWOCOrder& order, bool toMemoryCard, bool toDisc) override;
    // The same with the target of wipe_offline.h.
    void CreateOPTOrderOfflineTo(TWOCOrder& order, uint8_t target, bool writeDisc);
    void CreateOrderDataOnDisk(uint8_t target, TWOCOrder& order);
    void PrepareOrderFolder(uint8_t target, TWOCOrder& order);
    // Adds `id` to each sequence's order.xml whose root has none.
    void StampOrderID(const QByteArray& orderId, TWOCOrder& order);
    int32_t BurnOrderCD(TWOCOrder& order);
    void AddFolderToDisc(const QString& base, const QString& sub, const QString& discBase, bool recursive,
                         const QString& extension);
    void RenameSequenceFolders(const QString& orderFolder);

    // The mapping between the program's user record and the wire's TUser.
    static void FillUserContainer(const TWOCUser& user, wipe::TUser& container, bool withTracedOrders,
                                  bool withAddresses);
    static void ReadUserContainer(const wipe::TUser& container, TWOCUser& user, bool withAddresses);

private:
    // A TUser carrying the current session's id and protocol version.
    std::shared_ptr<wipe::TUser> NewSessionUser() const;

    std::mutex SessionLock;
};

} // namespace woc
