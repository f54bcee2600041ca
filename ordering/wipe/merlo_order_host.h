#pragma once
// The Merlo login's hold on the application's order: the order workflow's record, the cart
// calculation, the image caches and the order-files mark. The login runs in an order interface
// worker, while the cart, the workflow and the image server belong to the main thread, so every
// step that touches them runs there (the worker waits); the order record itself is handed out
// as the workflow's own.

#include "ordering/wipe/merlo_wipe.h"

namespace woc {

class TProtocol;
class TWOCApp;

class TMerloAppOrderHost : public IMerloOrderHost {
public:
    explicit TMerloAppOrderHost(TWOCApp& app);

    // The application's cart calculation, live (the shop's prices when the main window is up).
    void RecalculateCart() override;
    // Raises EWOCException 1 when the program has no order workflow.
    TWOCOrder& ApplicationOrder() override;
    void ReleaseImageCaches() override;
    void PrepareOrder() override;
    void SetOrderFilesMade(bool made) override;

private:
    TWOCApp& m_app;
};

// Gives the protocol the host when it is the Merlo protocol; other protocols need none.
void InstallMerloOrderHost(TProtocol& protocol, IMerloOrderHost* host);

} // namespace woc
