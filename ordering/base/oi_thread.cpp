/*
 * Runs the order interface's requests in worker threads. Execute clears the error record, calls
 * the derived thread's RunOperation and turns whatever it throws into Error, so no exception
 * leaves the worker. The derived threads pass their fields to the protocol, and the pointer fields
 * among them are dereferenced unchecked, so they must be set before the start. Chains of calls ask
 * IsAborted between steps and simply return on an abort, which leaves Error clear.
 */
#include "ordering/base/oi_thread.h"

#include "ordering/base/protocol.h"

namespace woc {

TOIThread::TOIThread(const QByteArray& name, TProtocol* protocol) : TWOCThread(true, name), Protocol(protocol) {}

// The derived destructors make this same call first, and it has to stay there: once a derived
// destructor is through, its fields and its RunOperation override are gone, and a worker still
// inside them would use a destroyed object. The call here therefore comes as a repetition for
// them.
TOIThread::~TOIThread()
{
    EndBeforeDestruction();
}

void TOIThread::Execute()
{
    // The protocol's cancel flags were cleared when the order interface started this thread, in
    // the main thread: clearing them here could undo a cancel given before the thread ran.
    Error = TWOCError{};
    try {
        RunOperation();
    } catch (const std::exception& e) {
        Error = SetLastWOCErrorFromException(e, "WOCOrderInterface.TOIThread.Execute");
        // A failure must never read as success.
        if (Error.Code == kErrorNone)
            Error.Code = kErrorGeneral;
    } catch (...) {
        // Something thrown that is no exception object: still a failure, never a success.
        Error = SetLastWOCErrorFromException(std::current_exception(), "WOCOrderInterface.TOIThread.Execute");
    }
}

TOILoginThread::~TOILoginThread()
{
    EndBeforeDestruction();
}

// LoggedIn becomes true only after the user data arrived, so an abort after the login, or an
// exception in either call, leaves it as it was.
void TOILoginThread::RunOperation()
{
    if (WithDummyAccount)
        Protocol->LoginWithDummyAccount(*User);
    else
        Protocol->UserLogin(User->Login, User->Password, User->RequestTrackingInfo);
    if (Protocol->IsAborted())
        return;
    Protocol->GetUserData(*User, nullptr);
    User->LoggedIn = true;
    // Only the text "-1" turns the store list off. An empty branch id still asks for it, so Stores
    // must be set in that case too.
    if (ExternalBranchId != "-1")
        Protocol->GetPickupStoreList(*Stores, {}, {}, ExternalBranchId, {}, {});
}

TOIUserRegistrationThread::~TOIUserRegistrationThread()
{
    EndBeforeDestruction();
}

// Registers, then logs in with the same name and password and reads the data back, so the user
// record ends up as after a login.
void TOIUserRegistrationThread::RunOperation()
{
    Protocol->UserRegistration(*User);
    if (Protocol->IsAborted())
        return;
    Protocol->UserLogin(User->Login, User->Password, false);
    if (Protocol->IsAborted())
        return;
    Protocol->GetUserData(*User, nullptr);
    User->LoggedIn = true;
}

TOIUpdateUserDataThread::~TOIUpdateUserDataThread()
{
    EndBeforeDestruction();
}

void TOIUpdateUserDataThread::RunOperation()
{
    Protocol->UpdateUserData(*User);
}

TOIGetCountryListThread::~TOIGetCountryListThread()
{
    EndBeforeDestruction();
}

void TOIGetCountryListThread::RunOperation()
{
    Protocol->GetCountryList(*Countries);
}

TOIGetProductListThread::~TOIGetProductListThread()
{
    EndBeforeDestruction();
}

void TOIGetProductListThread::RunOperation()
{
    Protocol->DownloadPriceData(Download, ProductGroupId, Progress);
    // After an abort the price data may be incomplete, so the list is not rebuilt from it.
    if (!Protocol->IsAborted() && BuildProductList)
        BuildProductList();
}

TOIGetPickupStoreListThread::~TOIGetPickupStoreListThread()
{
    EndBeforeDestruction();
}

void TOIGetPickupStoreListThread::RunOperation()
{
    Protocol->GetPickupStoreList(*Stores, ZipCode, LocationId, ExternalId, ShopId, City);
}

TOIGetPaymentInfoListThread::~TOIGetPaymentInfoListThread()
{
    EndBeforeDestruction();
}

void TOIGetPaymentInfoListThread::RunOperation()
{
    Protocol->GetPaymentInfoList(*Payments, Order);
}

TOIGetCreditCardTypeListThread::~TOIGetCreditCardTypeListThread()
{
    EndBeforeDestruction();
}

void TOIGetCreditCardTypeListThread::RunOperation()
{
    Protocol->GetCreditCardTypeList(*CardTypes);
}

TOICheckCouponThread::~TOICheckCouponThread()
{
    EndBeforeDestruction();
}

void TOICheckCouponThread::RunOperation()
{
    Protocol->CheckCoupon(*Coupon);
}

TOICheckComplexCouponThread::~TOICheckComplexCouponThread()
{
    EndBeforeDestruction();
}

void TOICheckComplexCouponThread::RunOperation()
{
    Protocol->CheckComplexCoupon(*Check);
}

TOIOrderThread::~TOIOrderThread()
{
    EndBeforeDestruction();
}

void TOIOrderThread::RunOperation()
{
    // Execute has cleared the record already, but a synchronous caller runs this method directly
    // and would otherwise see the error of an earlier run.
    Error = TWOCError{};
    // Online wins over Offline when both are set; with neither, the order is written to CD.
    if (Online)
        Protocol->CreateOnlineOrder(*Order);
    else if (Offline)
        Protocol->CreateOPTOrderOffline(*Order, ToMemoryCard, ToDisc);
    else
        Protocol->WriteOrderOnCD(*Order, ToMemoryCard);
}

TOIResumeOnlineOrderThread::~TOIResumeOnlineOrderThread()
{
    EndBeforeDestruction();
}

void TOIResumeOnlineOrderThread::RunOperation()
{
    // Resume points to the caller's own pointer, so the protocol receives that pointer by
    // reference and can replace it.
    Protocol->ResumeOnlineOrderCreation(*Order, *Resume);
}

TOIGetUserSecurityQuestionThread::~TOIGetUserSecurityQuestionThread()
{
    EndBeforeDestruction();
}

void TOIGetUserSecurityQuestionThread::RunOperation()
{
    Protocol->GetUserSecurityQuestion(*User);
}

TOIRequestNewUserPasswordThread::~TOIRequestNewUserPasswordThread()
{
    EndBeforeDestruction();
}

void TOIRequestNewUserPasswordThread::RunOperation()
{
    Protocol->RequestNewUserPassword(LoginName, Answer);
}

} // namespace woc
