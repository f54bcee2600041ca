/*
 * Lets order protocols read and drive the application through a narrow interface by forwarding
 * calls to one application object. The host holds only a reference, so answers follow the object's
 * current state instead of a snapshot. Code without a host of its own asks
 * ApplicationProtocolHost, which builds one on demand and keeps it per thread.
 */
#include "app/order/protocol_host.h"

#include "app/core/app_services.h"
#include "app/core/woc_app.h"
#include "app/order/order_workflow.h"

#include <memory>

namespace woc {

// The exchange reads and clears the flag in one step, so a request arriving between a read and a
// separate reset cannot be lost.
bool TAppProtocolHost::TakeAbortRequest() { return m_app.AbortRequest.exchange(false); }
QByteArray TAppProtocolHost::CountryISO() const { return m_app.CountryISO; }
QByteArray TAppProtocolHost::LanguageISO() const { return m_app.LanguageISO; }
QByteArray TAppProtocolHost::AffiliateID() const { return m_app.AffiliateID; }
QByteArray TAppProtocolHost::ClientID() const { return m_app.ClientID; }
QByteArray TAppProtocolHost::LoginName() const { return m_app.LoginName; }
void TAppProtocolHost::SetLoginName(const QByteArray& login) { m_app.LoginName = login; }
QDateTime TAppProtocolHost::Now() const { return m_app.Now(); }
QByteArray TAppProtocolHost::FileVersion() const { return m_app.AppInfo.FileVersion; }

QByteArray TAppProtocolHost::StoreExternalBranchID() const
{
    return m_app.OrderWorkflow ? m_app.OrderWorkflow->StoreLocation.externalBranchID : QByteArray("-1");
}

bool TAppProtocolHost::CurrentOrder(TWOCOrder& order) const
{
    if (!m_app.OrderWorkflow)
        return false;
    order = m_app.OrderWorkflow->Order;
    return true;
}

bool TAppProtocolHost::IsPrintTransferOptimized() const { return m_app.IsPrintTransferOptimized(); }
void TAppProtocolHost::LoadVPStyles(bool onlyWhenEmpty) { m_app.LoadVPStyles(onlyWhenEmpty); }

IDiscRecorderState* TAppProtocolHost::DiscRecorder() const
{
    return m_app.GetDiscRecorder ? m_app.GetDiscRecorder() : nullptr;
}

bool TAppProtocolHost::WaitForBlankCD() { return m_app.WaitForBlankCD(); }
QByteArray TAppProtocolHost::ImageFormatSet() const { return m_app.GetImageFormatSet(); }

IProtocolHost* ApplicationProtocolHost()
{
    // One host per installed object: the object may be replaced (tests make several in turn).
    thread_local TWOCApp* hostApp = nullptr;
    thread_local std::unique_ptr<TAppProtocolHost> host;
    TWOCApp* app = GetWOCApp();
    if (!app)
        return nullptr;
    // A changed application object replaces the host and destroys the old one, so callers must not
    // keep the returned pointer across such a change.
    if (app != hostApp || !host) {
        host = std::make_unique<TAppProtocolHost>(*app);
        hostApp = app;
    }
    return host.get();
}

} // namespace woc
