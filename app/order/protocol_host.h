#pragma once
// What the order protocols read of the application and the few things they ask of it, handed to
// a protocol when it is made (with its settings and transport). The protocols run on workers and
// are tested on their own; taking a host instead of the application object keeps them from
// depending on which application object happens to be installed.
//
// Threads: the readers are called from the protocol's worker; the values behind them are set on
// the main thread before an order starts and not changed while it runs. `LoadVPStyles` and
// `WaitForBlankCD` are the application's own and keep its threading.

#include <QByteArray>
#include <QDateTime>

namespace woc {

class IDiscRecorderState;
class TWOCApp;
struct TWOCOrder;

class IProtocolHost {
public:
    virtual ~IProtocolHost() = default;

    // True once for each abort the customer asked for while an exchange ran.
    virtual bool TakeAbortRequest() = 0;
    virtual QByteArray CountryISO() const = 0;
    virtual QByteArray LanguageISO() const = 0;
    virtual QByteArray AffiliateID() const = 0;
    virtual QByteArray ClientID() const = 0;
    // The login the customer last logged in with; the dummy-account login keeps its own here.
    virtual QByteArray LoginName() const = 0;
    virtual void SetLoginName(const QByteArray& login) = 0;
    // The application's clock (tests set it).
    virtual QDateTime Now() const = 0;
    // The program file's version ("4.2.0.17").
    virtual QByteArray FileVersion() const = 0;
    // The external branch id of the order workflow's store location; "-1" without one.
    virtual QByteArray StoreExternalBranchID() const = 0;
    // The order of the order workflow; false (order untouched) while there is none.
    virtual bool CurrentOrder(TWOCOrder& order) const = 0;
    virtual bool IsPrintTransferOptimized() const = 0;
    // The calendar styles a calendar needs before it is rebuilt for the transfer.
    virtual void LoadVPStyles(bool onlyWhenEmpty) = 0;
    // The disc recorder of disc orders; none when the program has none.
    virtual IDiscRecorderState* DiscRecorder() const = 0;
    // Asks for a blank disc until there is one; false when the customer gives up.
    virtual bool WaitForBlankCD() = 0;
    // The picture extensions of the program (".jpg,.jpeg,…").
    virtual QByteArray ImageFormatSet() const = 0;
};

// The host over one application object, which must outlive it.
class TAppProtocolHost final : public IProtocolHost {
public:
    explicit TAppProtocolHost(TWOCApp& app) : m_app(app) {}

    bool TakeAbortRequest() override;
    QByteArray CountryISO() const override;
    QByteArray LanguageISO() const override;
    QByteArray AffiliateID() const override;
    QByteArray ClientID() const override;
    QByteArray LoginName() const override;
    void SetLoginName(const QByteArray& login) override;
    QDateTime Now() const override;
    QByteArray FileVersion() const override;
    QByteArray StoreExternalBranchID() const override;
    bool CurrentOrder(TWOCOrder& order) const override;
    bool IsPrintTransferOptimized() const override;
    void LoadVPStyles(bool onlyWhenEmpty) override;
    IDiscRecorderState* DiscRecorder() const override;
    bool WaitForBlankCD() override;
    QByteArray ImageFormatSet() const override;

private:
    TWOCApp& m_app;
};

// The host over the application object installed now; none while none is installed. For the
// places that make protocols without a host of their own (tests, tools).
IProtocolHost* ApplicationProtocolHost();

} // namespace woc
