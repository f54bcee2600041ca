#pragma once
// A workflow host with nothing behind it: no cart, no update, no connection.

#include "app/order/order_workflow.h"

namespace woc::test {

class TQuietHost : public IOrderWorkflowHost {
public:
    int CartItemCount() const override { return 0; }
    QByteArray FirstCartItemProductId() const override { return {}; }
    void NoteCartOrderData() override {}
    void RecalculateCart() override {}
    float CalcOrderTotal() override { return 0; }
    void UpdateDone(bool, bool) override {}
    void StartUpdate(uint32_t) override {}
    bool IsUpdateBusy() const override { return false; }
    bool IsProductUpdateRunning() const override { return false; }
    void ReadProductData() override {}
    void ReleaseImageCaches() override {}
    void FreeDiscRecorder() override {}
    bool ConnectTest(const QByteArray&) override { return false; }
    void SetProxy(const QByteArray&, int32_t, const QByteArray&, const QByteArray&) override {}
    void ClearProxy() override {}
};

} // namespace woc::test
