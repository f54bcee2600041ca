#include "ordering/base/woc_order_interface.h"

#include "app/catalogue/exchange_settings.h"
#include "app/catalogue/product_item.h"
#include "app/core/settings_source.h"
#include "foundation/log/log.h"
#include "foundation/messages/handover.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/messages/progress.h"
#include "foundation/net/ina.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/base/oi_thread.h"
#include "ordering/base/protocol.h"

#include <QDeadlineTimer>
#include <QObject>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace woc {

// Lock order: ThreadLock before BuildLock (CancelAll's list rebuild); BuildLock is only tried
// there, never waited for, so a worker rebuilding the list cannot block the main thread.
struct TWOCOrderInterface::Private {
    uint8_t ProtocolNumber = 0;
    TINA* Transport = nullptr;
    std::unique_ptr<TProtocol> Protocol;
    TConfirmCancelHandler ConfirmCancelHandler;
    TOrderCompletion CancelCompletion;
    TExchangeSettings Settings; // the document and the articles
    TECResourceManager* Resources = nullptr; // where the exchange settings are read again
    // The documents the protocol was initialised with, kept while it lives: it refers to them.
    std::vector<std::unique_ptr<TXMLDocument>> ProtocolDocuments;
    std::vector<TOIThread*> Threads; // owned; deleted after their end handler
    mutable std::recursive_mutex ThreadLock;
    TOrderCompletion SequenceCompletion;
    TOrderCompletion SavedSequenceCompletion;
    bool CompletionSwapped = false;
    TWOCError LastError;
    bool ProductUpdateBusy = false;
    std::mutex BuildLock; // one rebuild of the product list at a time
    THooks Hooks;
    bool LoginWithDummyAccount = false;
    bool Destroying = false;
    // Receives the workers' ends in the main thread; deleting it drops ends still queued.
    std::unique_ptr<QObject> Receiver = std::make_unique<QObject>();
};

TWOCOrderInterface::TWOCOrderInterface(uint8_t protocolNumber, int32_t priceCheckDays, const QByteArray& locale,
                                       const QByteArray& languageCode, TECResourceManager& resources)
    : TWOCOrderInterface(protocolNumber, priceCheckDays, locale, languageCode, resources, THooks())
{
}

TWOCOrderInterface::TWOCOrderInterface(uint8_t protocolNumber, int32_t priceCheckDays, const QByteArray& locale,
                                       const QByteArray& languageCode, TECResourceManager& resources, THooks hooks)
    : d(std::make_unique<Private>())
{
    d->ProtocolNumber = protocolNumber;
    d->Hooks = std::move(hooks);
    const ISettingsSource& settings = d->Hooks.Settings ? *d->Hooks.Settings : ApplicationSettingsSource();
    d->LoginWithDummyAccount = settings.BoolSetting("login_with_dummyaccount", false);
    d->Resources = &resources;
    woc::ReadExchangeSettings(d->Settings, resources);
    d->Transport = GetINA();

    TProtocolClass protocolClass;
    try {
        protocolClass = FindProtocolClass(protocolNumber);
    } catch (const std::exception&) {
        protocolClass = nullptr;
    }
    if (!protocolClass)
        throw std::runtime_error("Invalid protocol type. Protocol is not implemented!");
    try {
        d->Protocol = protocolClass(TProtocolContext{&settings, d->Transport, d->Hooks.Host});
    } catch (const std::exception& e) {
        LogMessage("TWOCOrderInterface.Create -> " + QByteArray(e.what()));
        d->Protocol.reset();
    }
    if (!d->Protocol)
        throw std::runtime_error("Error creating protocol!");

    TProtocol& protocol = *d->Protocol;
    protocol.LanguageCode = languageCode;
    protocol.Locale = locale;
    protocol.PriceCheckDays = priceCheckDays;
    protocol.Aborted.store(false);
    protocol.SetCancelled(false);
    protocol.Initialize(d->Settings.Document.get());
    protocol.OnCancel = [this](int32_t flag) { CancelAll(flag); };
    // Where an order meets the payment provider's page: 0 before the upload, 1 after it.
    protocol.FormBasedPaymentPopupLocation =
        static_cast<uint8_t>(settings.IntSetting("form_based_payment_popup_location", 0));
}

TWOCOrderInterface::~TWOCOrderInterface()
{
    d->Destroying = true;
    d->SequenceCompletion = nullptr;
    d->SavedSequenceCompletion = nullptr;
    d->CancelCompletion = nullptr;
    std::vector<TOIThread*> threads;
    {
        std::lock_guard lock(d->ThreadLock);
        threads = d->Threads;
        d->Threads.clear();
    }
    if (d->Protocol) {
        d->Protocol->Aborted.store(true);
        d->Protocol->SetCancelled(true);
    }
    for (TOIThread* thread : threads) {
        thread->Completion = nullptr;
        thread->Terminate();
        thread->requestInterruption();
    }
    // Ends already queued would reach a half-destroyed interface: drop them.
    d->Receiver.reset();
    // Wait for every thread; a transfer that started after the first break-off is broken off
    // on the next round, and the calls workers make into the main thread are served.
    for (TOIThread* thread : threads) {
        if (d->Transport)
            d->Transport->AbortTransfers();
        while (!thread->wait(QDeadlineTimer(20))) {
            ServeQueuedCalls();
            if (d->Transport)
                d->Transport->AbortTransfers();
        }
        delete thread;
    }
    d->Settings.Articles.clear();
    d->Protocol.reset();
    d->Settings.Document.reset();
    d->ProtocolDocuments.clear();
}

void TWOCOrderInterface::ReadExchangeSettings()
{
    if (d->ProductUpdateBusy || !d->Resources)
        return;
    // A new document replaces the interface's one; the one the protocol was made with stays
    // alive, since the protocol keeps referring to it.
    TExchangeSettings fresh;
    try {
        if (!d->Resources->ResourceExists(QString::fromLatin1(kExchangeSettingsFile)))
            throw std::runtime_error("the file is gone");
        woc::ReadExchangeSettings(fresh, *d->Resources);
    } catch (const std::exception& e) {
        // Gone or unreadable: the settings read before stay, their articles made anew.
        LogMessage("XChg.dat not read again, the settings read before stay: " + QByteArray(e.what()));
        ReadExchangeArticles(*d->Settings.Document, d->Settings.Articles);
        return;
    }
    if (d->Settings.Document.get() == d->Protocol->Config)
        d->ProtocolDocuments.push_back(std::move(d->Settings.Document));
    d->Settings = std::move(fresh);
}

TProtocol& TWOCOrderInterface::Protocol() const
{
    return *d->Protocol;
}

TINA* TWOCOrderInterface::Transport() const
{
    return d->Transport;
}

const TXMLDocument* TWOCOrderInterface::ExchangeSettings() const
{
    return d->Settings.Document.get();
}

const TXchgList& TWOCOrderInterface::Articles() const
{
    return d->Settings.Articles;
}

void TWOCOrderInterface::SetLoginWithDummyAccount(bool value)
{
    d->LoginWithDummyAccount = value;
}

bool TWOCOrderInterface::ProductUpdateBusy() const
{
    return d->ProductUpdateBusy;
}

uint8_t TWOCOrderInterface::GetProtocolNumber() const
{
    return d->ProtocolNumber;
}

void TWOCOrderInterface::SetConfirmCancelHandler(TConfirmCancelHandler handler)
{
    d->ConfirmCancelHandler = handler;
    d->Protocol->OnConfirmCancel = std::move(handler);
}

void TWOCOrderInterface::SetCancelCompletion(TOrderCompletion completion)
{
    d->CancelCompletion = std::move(completion);
}

int TWOCOrderInterface::ThreadCount() const
{
    std::lock_guard lock(d->ThreadLock);
    return static_cast<int>(d->Threads.size());
}

TWOCError TWOCOrderInterface::GetLastError() const
{
    return d->LastError;
}

// ---- Thread administration ----

int TWOCOrderInterface::SequenceThreadCount() const
{
    std::lock_guard lock(d->ThreadLock);
    return static_cast<int>(
        std::count_if(d->Threads.begin(), d->Threads.end(), [](const TOIThread* t) { return !t->Completion; }));
}

void TWOCOrderInterface::AddThread(TOIThread* thread)
{
    std::lock_guard lock(d->ThreadLock);
    d->Threads.push_back(thread);
}

void TWOCOrderInterface::RemoveThread(TOIThread* thread)
{
    std::lock_guard lock(d->ThreadLock);
    d->Threads.erase(std::remove(d->Threads.begin(), d->Threads.end(), thread), d->Threads.end());
}

void TWOCOrderInterface::StartThread(TOIThread* thread, TOrderCompletion completion, bool productUpdate)
{
    thread->Completion = std::move(completion);
    QObject::connect(
        thread, &QThread::finished, d->Receiver.get(),
        [this, thread, productUpdate] { ThreadEnded(thread, productUpdate); }, Qt::QueuedConnection);
    AddThread(thread);
    // A new operation clears the protocol's cancel flags here, in the main thread, in order with
    // CancelAll: a cancel right after the start stays, however late the worker begins to run.
    d->Protocol->Aborted.store(false);
    d->Protocol->SetCancelled(false);
    thread->Resume();
}

void TWOCOrderInterface::ThreadEnded(TOIThread* thread, bool productUpdate)
{
    if (d->Destroying)
        return;
    // The worker's results (its error, its lists) reach here through Qt's queued end signal,
    // after the worker's last step.
    TakeOver(thread);
    try {
        if (productUpdate)
            OnProductListDone(thread);
        else
            OnThreadDone(thread);
    } catch (const std::exception& e) {
        LogMessage("TWOCOrderInterface.OnThreadDone -> " + QByteArray(e.what()));
    }
    RemoveThread(thread); // when the handler failed before doing it
    thread->wait();
    delete thread;
}

void TWOCOrderInterface::Report(const TOrderCompletion& completion, TWOCError& error)
{
    try {
        completion(error);
    } catch (const std::exception& e) {
        // A callback runs from the event loop: nothing above it could handle the failure.
        LogMessage("TWOCOrderInterface: completion callback failed: " + QByteArray(e.what()));
    }
}

void TWOCOrderInterface::OnThreadDone(TOIThread* thread)
{
    RemoveThread(thread);
    // Hiding the progress lets the main thread run its pending events, among them the ends of
    // the sequence's other workers: this end's error and whether it ends the sequence are
    // settled before, or such an end would replace the failure or report the sequence itself.
    const TWOCError error = thread->Error;
    const bool failed = error.Code != kErrorNone;
    d->LastError = error;
    TOrderCompletion sequence;
    // An operation started with a callback of its own beside a running sequence (the product
    // update that the online update starts while the order data loads) is not part of it: its
    // end reports to its own callback, and the sequence ends with its own last thread. Ended
    // last, it took the sequence's report and dropped its own, and the order road stood still.
    // After a cancel every end reports to the cancel callback.
    const bool ofSequence = !thread->Completion || d->CompletionSwapped;
    const int left = d->CompletionSwapped ? ThreadCount() : SequenceThreadCount();
    if (ofSequence && (failed || left == 0) && d->SequenceCompletion) {
        // The sequence is over with this report: none of its callbacks stays set, so the next
        // single operation reports to its own.
        sequence = std::move(d->SequenceCompletion);
        d->SequenceCompletion = nullptr;
        d->SavedSequenceCompletion = nullptr;
        d->CompletionSwapped = false;
    }
    if (failed)
        PostAppProgress(kAppProgressHide, {}, {}, -1);
    if (sequence) {
        d->LastError = error;
        TWOCError reported = error;
        Report(sequence, reported);
        return;
    }
    if (thread->Completion) {
        const TOrderCompletion completion = thread->Completion;
        Report(completion, thread->Error);
    }
    PostUploadProgress(kUploadProgressEnd, TUploadProgressData{});
}

void TWOCOrderInterface::OnProductListDone(TOIThread* thread)
{
    d->ProductUpdateBusy = false;
    OnThreadDone(thread);
}

// ---- Operations in worker threads ----

void TWOCOrderInterface::UserLogin(TWOCUser& user, TWOCPickupStoreList& stores, const QByteArray& externalBranchId,
                                   TOrderCompletion completion)
{
    auto* thread = new TOILoginThread("TWOCOrderInterface.UserLogin", d->Protocol.get());
    thread->User = &user;
    thread->Stores = &stores;
    thread->ExternalBranchId = externalBranchId;
    thread->WithDummyAccount = d->LoginWithDummyAccount;
    StartThread(thread, std::move(completion));
}

void TWOCOrderInterface::UserRegistration(TWOCUser& user, TOrderCompletion completion)
{
    auto* thread = new TOIUserRegistrationThread("TWOCOrderInterface.UserRegistration", d->Protocol.get());
    thread->User = &user;
    StartThread(thread, std::move(completion));
}

void TWOCOrderInterface::UpdateUserData(TWOCUser& user, TOrderCompletion completion)
{
    auto* thread = new TOIUpdateUserDataThread("TWOCOrderInterface.UpdateUserData", d->Protocol.get());
    thread->User = &user;
    StartThread(thread, std::move(completion));
}

void TWOCOrderInterface::GetUserSecurityQuestion(TWOCUser& user, TOrderCompletion completion)
{
    auto* thread =
        new TOIGetUserSecurityQuestionThread("TWOCOrderInterface.GetUserSecurityQuestion", d->Protocol.get());
    thread->User = &user;
    StartThread(thread, std::move(completion));
}

void TWOCOrderInterface::RequestNewUserPassword(const QByteArray& loginName, const QByteArray& answer,
                                                TOrderCompletion completion)
{
    auto* thread = new TOIRequestNewUserPasswordThread("TWOCOrderInterface.RequestNewUserPassword", d->Protocol.get());
    thread->LoginName = loginName;
    thread->Answer = answer;
    StartThread(thread, std::move(completion));
}

void TWOCOrderInterface::ResumeOnlineOrderCreation(TWOCOrderResume*& resume, TWOCOrder& order,
                                                   TOrderCompletion completion)
{
    auto* thread =
        new TOIResumeOnlineOrderThread("TWOCOrderInterface.ResumeOnlineOrderCreation", d->Protocol.get());
    thread->Order = &order;
    thread->Resume = &resume;
    StartThread(thread, std::move(completion));
}

void TWOCOrderInterface::GetCountryList(TWOCCountryList& countries, TOrderCompletion completion)
{
    auto* thread = new TOIGetCountryListThread("TWOCOrderInterface.GetCountryList", d->Protocol.get());
    thread->Countries = &countries;
    StartThread(thread, std::move(completion));
}

void TWOCOrderInterface::GetPickupStoreList(TWOCPickupStoreList& stores, const QByteArray& zipCode,
                                            const QByteArray& locationId, const QByteArray& externalId,
                                            const QByteArray& shopId, const QByteArray& city,
                                            TOrderCompletion completion)
{
    auto* thread = new TOIGetPickupStoreListThread("TWOCOrderInterface.GetPickupStoreList", d->Protocol.get());
    thread->Stores = &stores;
    thread->ZipCode = zipCode;
    thread->LocationId = locationId;
    thread->ExternalId = externalId;
    thread->ShopId = shopId;
    thread->City = city;
    StartThread(thread, std::move(completion));
}

void TWOCOrderInterface::GetPaymentInfoList(TWOCPaymentInfoList& payments, const TWOCOrder& order,
                                            TOrderCompletion completion)
{
    auto* thread = new TOIGetPaymentInfoListThread("TWOCOrderInterface.GetPaymentInfoList", d->Protocol.get());
    thread->Payments = &payments;
    thread->Order = order;
    StartThread(thread, std::move(completion));
}

void TWOCOrderInterface::GetCreditCardTypeList(TWOCCreditCardTypeList& cardTypes, TOrderCompletion completion)
{
    auto* thread = new TOIGetCreditCardTypeListThread("TWOCOrderInterface.GetCreditCardTypeList", d->Protocol.get());
    thread->CardTypes = &cardTypes;
    StartThread(thread, std::move(completion));
}

void TWOCOrderInterface::CheckCoupon(TWOCCoupon& coupon, TOrderCompletion completion)
{
    auto* thread = new TOICheckCouponThread("TWOCOrderInterface.CheckCoupon", d->Protocol.get());
    thread->Coupon = &coupon;
    StartThread(thread, std::move(completion));
}

void TWOCOrderInterface::CheckComplexCoupon(TComplexCouponCheck& check, TOrderCompletion completion)
{
    auto* thread = new TOICheckComplexCouponThread("TWOCOrderInterface.CheckComplexCoupon", d->Protocol.get());
    thread->Check = &check;
    StartThread(thread, std::move(completion));
}

bool TWOCOrderInterface::MayPlaceOrder()
{
    if (d->Hooks.ClearCDOrderMark)
        d->Hooks.ClearCDOrderMark();
    return !d->Hooks.CanPlaceOrder || d->Hooks.CanPlaceOrder();
}

void TWOCOrderInterface::CreateOnlineOrder(TWOCOrder& order, TOrderCompletion completion)
{
    if (!MayPlaceOrder())
        return;
    auto* thread = new TOIOrderThread("TWOCOrderInterface.CreateOnlineOrder", d->Protocol.get());
    thread->Order = &order;
    thread->Online = true;
    StartThread(thread, std::move(completion));
}

void TWOCOrderInterface::WriteOrderOnCD(TWOCOrder& order, bool toMemoryCard, TOrderCompletion completion)
{
    if (!MayPlaceOrder())
        return;
    auto* thread = new TOIOrderThread("TOI.COOO", d->Protocol.get());
    thread->Order = &order;
    thread->ToMemoryCard = toMemoryCard;
    StartThread(thread, std::move(completion));
}

void TWOCOrderInterface::CreateOPTOrderOffline(TWOCOrder& order, bool toMemoryCard, bool toDisc,
                                               TOrderCompletion completion)
{
    if (!MayPlaceOrder())
        return;
    auto* thread = new TOIOrderThread("TOI.COOO", d->Protocol.get());
    thread->Order = &order;
    thread->Offline = true;
    thread->ToMemoryCard = toMemoryCard;
    thread->ToDisc = toDisc;
    if (toDisc) {
        StartThread(thread, std::move(completion));
        return;
    }
    // In the caller's thread; the caller reads the order record and the last error.
    const std::unique_ptr<TOIThread> owned(thread);
    owned->RunOperation();
}

void TWOCOrderInterface::BuildProductList(TProductItemList& products, bool download, bool progress,
                                          const QByteArray& groupId)
{
    std::unique_lock lock(d->BuildLock, std::try_to_lock);
    if (!lock.owns_lock())
        return; // the other side is rebuilding it now
    d->Protocol->GetArticleList(d->Settings.Articles, download, progress, groupId);
    AttachXchgData(products, d->Settings.Articles);
}

void TWOCOrderInterface::UpdateProducts(TProductItemList& products, bool download, bool progress,
                                        const QByteArray& productGroupId, TOrderCompletion completion)
{
    if (d->ProductUpdateBusy)
        return;
    auto* thread = new TOIGetProductListThread("TWOCOrderInterface.UpdateProducts", d->Protocol.get());
    thread->Download = download;
    thread->ProductGroupId = productGroupId;
    thread->Progress = progress;
    thread->BuildProductList = [this, &products, download, progress, productGroupId] {
        BuildProductList(products, download, progress, productGroupId);
    };
    thread->CancelStep = thread->BuildProductList;
    d->ProductUpdateBusy = true;
    if (download) {
        StartThread(thread, std::move(completion), true);
        return;
    }
    // Without a download the list is rebuilt from the local price data, in the caller's thread.
    const std::unique_ptr<TOIThread> owned(thread);
    owned->Completion = std::move(completion);
    try {
        owned->RunOperation();
    } catch (...) {
        d->ProductUpdateBusy = false;
        throw;
    }
    owned->Terminate();
    d->ProductUpdateBusy = false;
    OnThreadDone(owned.get());
}

void TWOCOrderInterface::LoadProducts(TProductItemList& products, bool download)
{
    UpdateProducts(products, download, true, {}, nullptr);
}

void TWOCOrderInterface::LoadOrderData(TWOCCountryList& countries, TWOCPaymentInfoList& payments,
                                       bool reloadProducts, const QByteArray& productGroupId,
                                       const QByteArray& locationId, const QByteArray& externalBranchId,
                                       TWOCPickupStoreList& stores, TWOCOrder& order, TProductItemList& products,
                                       TWOCCreditCardTypeList& cardTypes, TOrderCompletion completion)
{
    if (ThreadCount() >= 2)
        return;
    d->SequenceCompletion = std::move(completion);
    d->SavedSequenceCompletion = nullptr;
    d->CompletionSwapped = false;
    GetCountryList(countries, nullptr);
    GetPaymentInfoList(payments, order, nullptr);
    GetCreditCardTypeList(cardTypes, nullptr);
    if (reloadProducts)
        UpdateProducts(products, true, true, productGroupId, nullptr);
    if (d->Hooks.HasStoreLocations && d->Hooks.HasStoreLocations() && stores.empty()) {
        if (locationId != "-1")
            GetPickupStoreList(stores, {}, locationId, {}, {}, {}, nullptr);
        else if (externalBranchId != "-1")
            GetPickupStoreList(stores, {}, {}, externalBranchId, {}, {}, nullptr);
    }
}

void TWOCOrderInterface::CancelAll(int32_t flag)
{
    try {
        d->Protocol->Aborted.store(true);
        std::lock_guard lock(d->ThreadLock);
        // Only a running thread can report to the cancel completion; installing it otherwise
        // would take the report of the next, unrelated operation.
        if (flag != 0 && !d->Threads.empty() && !d->CompletionSwapped) {
            d->SavedSequenceCompletion = std::move(d->SequenceCompletion);
            d->SequenceCompletion = d->CancelCompletion;
            d->CompletionSwapped = true;
        }
        // The product list's rebuild may run pending events (a progress display does), and an
        // end handled then removes and frees its thread: walk a copy of the list, pass over the
        // threads gone meanwhile, and call a copy of the step its own thread's end could free.
        const std::vector<TOIThread*> threads = d->Threads;
        for (TOIThread* thread : threads) {
            if (std::find(d->Threads.begin(), d->Threads.end(), thread) == d->Threads.end())
                continue;
            thread->Completion = nullptr;
            thread->Terminate();
            thread->requestInterruption();
            if (const std::function<void()> step = thread->CancelStep) {
                // The cancel is called from event handlers (the progress display's button),
                // where nothing could take a failure: it is noted, and the other threads are
                // cancelled all the same.
                try {
                    step();
                } catch (const std::exception& e) {
                    SetLastWOCErrorFromException(e, "TWOCOrderInterface.CancelAll");
                }
            }
        }
    } catch (...) {
        PostWOCMessage(QByteArray(kMainWindowReceiverName), kOrderCancelledMessage);
        throw;
    }
    PostWOCMessage(QByteArray(kMainWindowReceiverName), kOrderCancelledMessage);
}

void TWOCOrderInterface::RestoreSequenceCallback()
{
    if (!d->CompletionSwapped)
        return;
    d->SequenceCompletion = std::move(d->SavedSequenceCompletion);
    d->SavedSequenceCompletion = nullptr;
    d->CompletionSwapped = false;
}

// ---- Synchronous queries ----

int32_t TWOCOrderInterface::CalculateOrderSequences(TWOCOrder& order, bool assign)
{
    return d->Protocol->CalculateOrderSequences(order, assign);
}

void TWOCOrderInterface::ResetCoupon(TWOCCoupon& coupon)
{
    d->Protocol->ResetCoupon(coupon);
}

void TWOCOrderInterface::CalculateCart(TWOCOrder& order)
{
    d->Protocol->CalculateCart(order);
}

void TWOCOrderInterface::CalculateCartLocal(TWOCOrder& order)
{
    d->Protocol->CalculateCartLocal(order);
}

void TWOCOrderInterface::CheckCartCompatibility(TCart& cart, TCartItemData* item, QByteArray& message,
                                                const QByteArray& presetMessage)
{
    d->Protocol->CheckCartCompatibility(cart, item, message, presetMessage);
}

void TWOCOrderInterface::GetCartPriceHint(TCart& cart, QString& hint)
{
    d->Protocol->GetCartPriceHint(cart, hint);
}

void TWOCOrderInterface::GetPriceList(const TProductItem* product, TPriceList& list)
{
    d->Protocol->GetPriceList(product, list);
}

void TWOCOrderInterface::GetEffectivePriceList(const TProductItem* product, TPriceList& list)
{
    d->Protocol->GetEffectivePriceList(product, list);
}

bool TWOCOrderInterface::GetQuantityPrice(const TProductItem* product, int32_t quantity, float& price)
{
    return d->Protocol->GetQuantityPrice(product, quantity, price);
}

void TWOCOrderInterface::GetShippingChargesList(TWOCShippingChargesList& list)
{
    d->Protocol->GetShippingChargesList(list);
}

void TWOCOrderInterface::GeneratePriceList(const TPriceListParams& params, QString& html)
{
    const TPriceListParams copy = params;
    d->Protocol->GeneratePriceList(copy, html);
}

void TWOCOrderInterface::SetExpoModeFolder(const QByteArray& folder)
{
    d->Protocol->SetExpoModeFolder(Utf8ToWide(folder));
}

TProtocolFeatures TWOCOrderInterface::GetProtocolFeatures()
{
    TProtocolFeatures features;
    d->Protocol->GetProtocolFeatures(features);
    return features;
}

double TWOCOrderInterface::GetPriceDataDate()
{
    return d->Protocol->GetPriceDataDate();
}

float TWOCOrderInterface::GetBaseFee(int32_t value, const QByteArray& productGroupId)
{
    return d->Protocol->GetBaseFee(value, productGroupId);
}

void TWOCOrderInterface::GetPackPrice(const TXchg* article, int32_t printCount, TPackPrice& pack)
{
    d->Protocol->GetPackPrice(article, printCount, pack);
}

double TWOCOrderInterface::GetPaymentFee(uint8_t paymentType, double orderValue)
{
    return d->Protocol->GetPaymentFee(paymentType, orderValue);
}

bool TWOCOrderInterface::IsSameOrderGroup(const QByteArray& groupA, const QByteArray& groupB)
{
    return d->Protocol->IsSameOrderGroup(groupA, groupB);
}

void TWOCOrderInterface::GetWebCartURL(QByteArray& url)
{
    d->Protocol->GetWebCartURL(url);
}

void TWOCOrderInterface::GetServerURL(QByteArray& url)
{
    d->Protocol->GetServerURL(url);
}

int32_t TWOCOrderInterface::GetOperatorID()
{
    return d->Protocol->GetOperatorID();
}

bool TWOCOrderInterface::IsAborted()
{
    return d->Protocol->IsAborted();
}

bool TWOCOrderInterface::SupportsShippingAddress(TDeliveryType deliveryType)
{
    return d->Protocol->SupportsShippingAddress(deliveryType);
}

bool TWOCOrderInterface::UsesShippingAddress(TWOCOrder order)
{
    return d->Protocol->UsesShippingAddress(std::move(order));
}

} // namespace woc
