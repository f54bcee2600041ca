#pragma once
// The online update as the application core starts and asks it. The implementation lives in
// ordering/update; the program entry installs it. Main thread.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace woc {

class IUpdateController {
public:
    virtual ~IUpdateController() = default;

    // Start flags: bit 0 blocks orders before the run, 2 before an order, 4 silent,
    // 8 background, 16 direct archives only, 32 unattended, 64 quiet.
    virtual void StartUpdate(uint8_t flags, bool wait) = 0;
    // A run for the price list; `window` is told (message 1125) when it ends, and gets 1398
    // when it fails or is cancelled. Does nothing while a run is in progress.
    virtual void StartPriceListUpdate(QPointer<QWidget> window) = 0;
    virtual void StartPriceUpdateRun() = 0;
    virtual void LoginAndUpdate() = 0;
    // Called by the order workflow after the product update or the order data.
    virtual void UpdateDone(bool silent, bool afterProductUpdate) = 0;
    // Asked before every order; shows why not when it refuses.
    virtual bool CanPlaceOrder() = 0;
    virtual bool IsRunning() const = 0;
    // The start-up update mode: 0 never, 1 ask, 2 always; -1 when the mode is not offered.
    virtual int GetCustomUpdateAtStartupMode() const = 0;
};

// The program's controller, for pages that start runs themselves (the prices page). The program
// entry installs the getter, which makes the controller on first use; nullptr when none is
// installed.
using TUpdateControllerGetter = std::function<IUpdateController*()>;
void SetUpdateControllerGetter(TUpdateControllerGetter getter);
IUpdateController* GetUpdateController();

} // namespace woc
