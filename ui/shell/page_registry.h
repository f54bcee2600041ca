#pragma once
// Where the main window finds what it shows: pages, frames shown in a dialog, and whole dialogs,
// each by its class name ("TFrameSetupPrints", "TSettingsFrame", "TImageRotationDialog", …).
// The units that build them register their makers as they land; the main window never names
// their classes. A name nobody registered is not available: the action that needs it says so
// through the dialog service and logs it.
//
// Also the registry of live objects by number: views and cart items that an action names by a
// number in its arguments (image rotation wizard, prints wizard). Numbers are handed out here
// and never reused while the process runs; an object that is gone is not found. No text is ever
// turned into an address.
//
// Main thread for the live objects; the name registries take their own lock.

#include "foundation/text/name_registry.h"

#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>

class QDialog;
class QObject;
class QWidget;

namespace woc {

class TWOCMessage;

// A page or a frame, made with its parent.
using TShellFrameMaker = std::function<QWidget*(QWidget* parent)>;
// A dialog with its owner (the main window).
using TShellDialogMaker = std::function<QDialog*(QWidget* owner)>;

TNameRegistry<TShellFrameMaker>& ShellPageClasses();
TNameRegistry<TShellFrameMaker>& ShellFrameClasses();
TNameRegistry<TShellDialogMaker>& ShellDialogClasses();

// What a registered dialog may answer before it is shown; dialogs without it are shown as made.
class IShellDialog {
public:
    virtual ~IShellDialog() = default;
    // The object the action names (a view, a cart item) or nullptr; false: nothing to show.
    // Dialogs kept open between messages (payment page, picture preview) get each new request
    // here; the payment page takes an empty list as the order to stop.
    virtual bool PrepareShow(QObject* subject, const QStringList& arguments) = 0;
    // A dialog a window message opens (the update choice, 1183) reads what the message carries
    // from the message itself; false: nothing to show.
    virtual bool PrepareMessage(const TWOCMessage& /*message*/) { return true; }
};

// A page that tells the location of the main window and takes a folder to select.
class IShellPage {
public:
    virtual ~IShellPage() = default;
    // The catalogue key of the product the page shows (the prints set-up page).
    virtual QString ProductKey() const { return {}; }
    virtual void SelectFolder(const QString& /*folder*/) {}
    // "Cart" or "Preview" (any case), handed over by another start (the photo book page).
    virtual void JumpTo(const QString& /*target*/) {}
};

// Live objects by number. Register hands out a number (from 1; an object registered before keeps
// its number); Find gives nullptr for a number
// never handed out and for an object that is gone.
int32_t RegisterLiveObject(QObject* object);
void UnregisterLiveObject(int32_t number);
QObject* FindLiveObject(int32_t number);
// Reads the whole text as a decimal number; 0 for anything else.
int32_t ParseLiveObjectNumber(const QString& text);

} // namespace woc
