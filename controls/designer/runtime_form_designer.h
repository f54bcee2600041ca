#pragma once
// The developer's run-time form designer of debug mode: while a dialog or page is open, F6 makes
// the running program a small form editor for it. Controls are selected with the mouse or the
// keys, moved, resized, anchored, hidden, restyled, given button pictures; labels and images are
// added; the form or frame itself can be resized. F6 again writes every change to Forms.dat
// through the stored form layouts, which every form applies when it is made. F5 reloads the
// whole design at any time.
//
// The designer sees the application's events through an application event filter, installed
// only in debug mode (the application's DebugEvents). Highlight shapes and guidelines are
// input-transparent widgets over the designed form, since nothing may draw on the screen itself.
// Its own settings (the information window's place, the colour, automatic placement, the font
// size) are "RFD" values of the registry configuration.
//
// Every message goes through the application's dialog service, shown while the designer is
// paused. No exception leaves the event filter. Main thread only.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace woc {

class TCreateECCDialog;
class TRegConfiguration;
class TWOCApp;

// The highlight colours C steps through, 0x00BBGGRR: red, blue, green, yellow.
inline constexpr uint32_t kDesignerColors[] = {0x0000FF, 0xFF0000, 0x00FF00, 0x00FFFF};

// What the designer asks the developer besides messages. In the program its own small dialogs
// answer (DesignerDialogs); main thread, each call modal until answered.
class IDesignerPrompts {
public:
    virtual ~IDesignerPrompts() = default;
    // Caption, prompt and the value to edit; false when cancelled (the value is then unchanged).
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // Runs the add-control dialog; true when it closed with OK.
    virtual bool RunCreateDialog(TCreateECCDialog& dialog) = 0;
    // The chosen style name, nullopt when cancelled; the chooser opens below `under` when given.
    virtual std::optional<QByteArray> ChooseStyle(const QList<QByteArray>& names, const QByteArray& current,
                                                  QWidget* under) = 0;
};
// The program's answers: an input dialog, the modal add-control dialog, a small style window.
IDesignerPrompts& DesignerDialogs();

class TRuntimeFormDesigner : public QObject {
    Q_OBJECT

public:
    // Messages and the stored settings go through `app` (may be null: none), the other questions
    // through `prompts`; both outlive it.
    TRuntimeFormDesigner(TWOCApp* app, IDesignerPrompts& prompts, QObject* parent = nullptr);
    // Stores the settings when the information window was made.
    ~TRuntimeFormDesigner() override;

    // The application's events: key presses and mouse button presses (see HandleKey and
    // HandleMouse); true swallows the event.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A key press meant for `target` (Qt key and modifiers); true when handled.
    bool HandleKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers);
    // A left or right button press at the global position; true when handled.
    bool HandleMouse(QWidget* target, QPoint globalPos, Qt::KeyboardModifiers modifiers);

    bool Active() const;
    bool ResizeFeature() const;
    QWidget* DesignedForm() const;
    QWidget* CurrentFrame() const;
    QWidget* CurrentControl() const;
    QList<QWidget*> Selection() const;
    // The frame list: the designed form, then every frame inside it, depth first.
    QList<QWidget*> Frames() const;
    uint32_t HighlightColor() const;
    bool AutoPlaceInfoWindow() const;
    int InfoFontSize() const;
    QWidget* GuidelineControl() const;
    // The input-transparent overlay that draws the guidelines, or nullptr.
    QWidget* GuidelineOverlay() const;
    QWidget* InfoWindow() const;
    QString InfoCaption() const;
    QStringList InfoLines() const;

    // The registry configuration's "RFD" values (absent ones leave the defaults).
    void LoadSettings(TRegConfiguration& config);
    void StoreSettings(TRegConfiguration& config) const;

private:
    struct Private;
    TWOCApp* const m_app;
    IDesignerPrompts& m_prompts;
    const std::unique_ptr<Private> d;
};

// The debug-mode application-events object: a designer installed as the application's event
// filter for as long as it lives.
std::unique_ptr<QObject> MakeRuntimeFormDesignerHook(TWOCApp& app);

} // namespace woc
