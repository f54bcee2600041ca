#pragma once
// The order workflow's reach into the rest of the program, over the application object: its
// cart and order sums, the online update through the installed update controller
// (GetUpdateController), the image server's caches and the process-wide transport's proxy and
// connect test (GetINA). What only the units above the application core know (whether the order
// interface runs a product update, the disc recorder, reading the catalogue again) comes in as
// hooks; an empty hook answers "no" or does nothing.
//
// A catalogue read again before a product update replaces the application's one, while cart
// items, pages and the order interface's articles may still point into the old one until the
// update has brought the cart in line (UpdateDone). The host therefore keeps every replaced
// catalogue alive until it goes itself; the program frees it after the cart and the order
// interface.
//
// Main thread.

#include "app/order/order_workflow.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>

namespace woc {

class TPrintItemFactory;
class TWOCApp;

class TOrderWorkflowHost : public IOrderWorkflowHost {
public:
    struct THooks {
        // The order interface runs a product update now.
        std::function<bool()> IsProductUpdateRunning;
        // Reads the catalogue into the application object again and loads its exchange articles
        // (the start-up's steps). The host keeps the catalogue it replaces.
        std::function<void()> ReadProductData;
        // Frees the program's disc recorder after a disc order.
        std::function<void()> FreeDiscRecorder;
        // The prints page's factory: its rows are made again once the caches went. None: no
        // prints page.
        TPrintItemFactory* PrintItems = nullptr;
    };

    TOrderWorkflowHost(TWOCApp& app, THooks hooks);
    ~TOrderWorkflowHost() override;
    TOrderWorkflowHost(const TOrderWorkflowHost&) = delete;
    TOrderWorkflowHost& operator=(const TOrderWorkflowHost&) = delete;

    int CartItemCount() const override;
    QByteArray FirstCartItemProductId() const override;
    void NoteCartOrderData() override;
    void RecalculateCart() override;
    float CalcOrderTotal() override;
    void UpdateDone(bool silent, bool productUpdate) override;
    void StartUpdate(uint32_t flags) override;
    bool IsUpdateBusy() const override;
    bool IsProductUpdateRunning() const override;
    void ReadProductData() override;
    void ReleaseImageCaches() override;
    void FreeDiscRecorder() override;
    bool ConnectTest(const QByteArray& host) override;
    void SetProxy(const QByteArray& host, int32_t port, const QByteArray& login, const QByteArray& password) override;
    void ClearProxy() override;

private:
    struct Private;
    const std::unique_ptr<Private> d;
};

} // namespace woc
