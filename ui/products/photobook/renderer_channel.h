#pragma once
// The photo book page's side of the channel to the slide-show renderer: a local socket server
// under a fresh random name that only the user can open, which accepts one connection and only
// from the process the page started (its process id checked through the socket's credentials).
// The accepted connection stands for the renderer's window: requests are sent on it and wait
// for their answer; the renderer's replies and pictures arrive from the event loop.
// Main thread.

#include "ui/products/photobook/renderer_hand_off.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace woc {

class TRendererServer : public QObject, public IRendererChannel {
public:
    // How long a request waits for its answer before it counts as unanswered (zero).
    static constexpr int kAnswerLimitMs = 5000;

    explicit TRendererServer(QObject* parent = nullptr);
    ~TRendererServer() override;
    TRendererServer(const TRendererServer&) = delete;
    TRendererServer& operator=(const TRendererServer&) = delete;

    // Listens under a new name; false (logged) when it cannot.
    bool Listen();
    // The name the renderer is given on its command line.
    QString ServerName() const;
    // The only process whose connection is accepted (0: none).
    void SetPeerProcess(qint64 processId);
    // The renderer's connection once accepted, else none.
    IRendererChannel* Connection();
    // Drops the connection (the renderer then ends) and stops listening.
    void Close();

    int64_t Send(int request, int64_t wParam, int64_t lParam) override;

    // A reply of the renderer (1525-1529); what it raises is reported, not passed on.
    std::function<void(int code)> OnReply;
    std::function<void(const QImage& picture)> OnPicture;
    std::function<void()> OnDisconnected;

private:
    // Hands the frames read so far to OnReply and OnPicture (not while a request waits).
    void Deliver();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace woc
