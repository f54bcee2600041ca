#pragma once
// A preview video played inside a panel: the theme page's theme, effect and transition previews.
// The player is made per play; completion comes at the end of the media and after Stop. The
// program plays through Qt Multimedia; the theme editor is made with another maker in tests.
// Main thread.

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace woc {

class IPreviewPlayer {
public:
    virtual ~IPreviewPlayer() = default;
    // Opens the video at once, shown inside `display`; failures raise.
    virtual void Open(const QString& videoFile) = 0;
    virtual void Play() = 0;
    // Stops; completion follows.
    virtual void Stop() = 0;
    // Called once when playing ends (end of media or Stop). The player may be freed from there
    // later (never inside the call).
    std::function<void()> OnCompleted;
};

using TPreviewPlayerMaker = std::function<std::unique_ptr<IPreviewPlayer>(QWidget* display)>;

// The Qt Multimedia player.
std::unique_ptr<IPreviewPlayer> MakePreviewPlayer(QWidget* display);

} // namespace woc
