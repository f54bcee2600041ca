#pragma once
// The worker threads of the order interface: one per server request, each running one protocol
// operation (or a short chain of them) and keeping its error record for the end handler.
//
// A thread is made suspended by the order interface, which sets its fields and starts it. It
// never frees itself: the order interface deletes it in the main thread after its end handler
// ran, or waits for it and deletes it when the interface is destroyed. Terminate only asks the
// protocol to stop at its next check; nothing kills a thread.
//
// The references point into the application's order records: the application keeps them alive
// and leaves them alone while the thread runs.

#include "app/catalogue/xchg.h"
#include "app/order/order_interface.h"
#include "app/order/order_records.h"
#include "foundation/errors/woc_error.h"
#include "foundation/threads/woc_thread.h"

#include <QByteArray>

#include <functional>

namespace woc {

class TProductItemList;
class TProtocol;
class TWOCOrderResume;

class TOIThread : public TWOCThread {
    Q_OBJECT
public:
    TOIThread(const QByteArray& name, TProtocol* protocol);
    ~TOIThread() override;

    TWOCError Error;
    TProtocol* Protocol;
    TOrderCompletion Completion; // main thread only
    std::function<void()> CancelStep; // the product update's list rebuild; none otherwise

    // The thread's protocol call; runs in the worker (or in the caller for the synchronous
    // forms of the product update and the offline order).
    virtual void RunOperation() = 0;

protected:
    void Execute() override;
};

class TOILoginThread : public TOIThread {
public:
    using TOIThread::TOIThread;
    ~TOILoginThread() override;
    void RunOperation() override;

    TWOCUser* User = nullptr;
    TWOCPickupStoreList* Stores = nullptr;
    QByteArray ExternalBranchId;
    bool WithDummyAccount = false; // setting `login_with_dummyaccount`
};

class TOIUserRegistrationThread : public TOIThread {
public:
    using TOIThread::TOIThread;
    ~TOIUserRegistrationThread() override;
    void RunOperation() override;

    TWOCUser* User = nullptr;
};

class TOIUpdateUserDataThread : public TOIThread {
public:
    using TOIThread::TOIThread;
    ~TOIUpdateUserDataThread() override;
    void RunOperation() override;

    TWOCUser* User = nullptr;
};

class TOIGetCountryListThread : public TOIThread {
public:
    using TOIThread::TOIThread;
    ~TOIGetCountryListThread() override;
    void RunOperation() override;

    TWOCCountryList* Countries = nullptr;
};

class TOIGetProductListThread : public TOIThread {
public:
    using TOIThread::TOIThread;
    ~TOIGetProductListThread() override;
    void RunOperation() override;

    bool Download = false;
    QByteArray ProductGroupId;
    bool Progress = false;
    // Rebuilds the product list from the protocol's articles (the order interface's step).
    std::function<void()> BuildProductList;
};

class TOIGetPickupStoreListThread : public TOIThread {
public:
    using TOIThread::TOIThread;
    ~TOIGetPickupStoreListThread() override;
    void RunOperation() override;

    TWOCPickupStoreList* Stores = nullptr;
    QByteArray ZipCode;
    QByteArray LocationId;
    QByteArray ExternalId;
    QByteArray ShopId;
    QByteArray City;
};

class TOIGetPaymentInfoListThread : public TOIThread {
public:
    using TOIThread::TOIThread;
    ~TOIGetPaymentInfoListThread() override;
    void RunOperation() override;

    TWOCPaymentInfoList* Payments = nullptr;
    TWOCOrder Order; // a copy
};

class TOIGetCreditCardTypeListThread : public TOIThread {
public:
    using TOIThread::TOIThread;
    ~TOIGetCreditCardTypeListThread() override;
    void RunOperation() override;

    TWOCCreditCardTypeList* CardTypes = nullptr;
};

class TOICheckCouponThread : public TOIThread {
public:
    using TOIThread::TOIThread;
    ~TOICheckCouponThread() override;
    void RunOperation() override;

    TWOCCoupon* Coupon = nullptr;
};

class TOICheckComplexCouponThread : public TOIThread {
public:
    using TOIThread::TOIThread;
    ~TOICheckComplexCouponThread() override;
    void RunOperation() override;

    TComplexCouponCheck* Check = nullptr;
};

class TOIOrderThread : public TOIThread {
public:
    using TOIThread::TOIThread;
    ~TOIOrderThread() override;
    void RunOperation() override;

    TWOCOrder* Order = nullptr;
    bool Online = false;
    bool Offline = false;
    bool ToDisc = false;
    bool ToMemoryCard = false;
};

class TOIResumeOnlineOrderThread : public TOIThread {
public:
    using TOIThread::TOIThread;
    ~TOIResumeOnlineOrderThread() override;
    void RunOperation() override;

    TWOCOrder* Order = nullptr;
    TWOCOrderResume** Resume = nullptr;
};

class TOIGetUserSecurityQuestionThread : public TOIThread {
public:
    using TOIThread::TOIThread;
    ~TOIGetUserSecurityQuestionThread() override;
    void RunOperation() override;

    TWOCUser* User = nullptr;
};

class TOIRequestNewUserPasswordThread : public TOIThread {
public:
    using TOIThread::TOIThread;
    ~TOIRequestNewUserPasswordThread() override;
    void RunOperation() override;

    QByteArray LoginName;
    QByteArray Answer;
};

} // namespace woc
