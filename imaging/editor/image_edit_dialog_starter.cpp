/*
 * Keeps a process-wide table of dialog constructors by class name, plus one handler that performs
 * the edit. RunEditDialog checks the starter and passes it to that handler, which can make the
 * window through CreateDialog. A single mutex guards the table and the handler.
 */
#include "imaging/editor/image_edit_dialog_starter.h"

#include <QDialog>

#include <map>
#include <memory>
#include <mutex>

namespace woc {

namespace {

// Turns a side ratio into long side to short side, so that 0.8 and 1.25 both give 1.25.
double NormalisedRatio(double ratio)
{
    if (ratio <= 0)
        return 0;
    return ratio < 1 ? 1 / ratio : ratio;
}

struct TDialogRegistry {
    std::mutex Lock;
    std::map<QByteArray, std::unique_ptr<TEditDialogClass>> Classes;
    TRunEditDialogHandler RunHandler;
};

TDialogRegistry& Registry()
{
    // A function-local static is built on first use, so registration also works from other files'
    // static initialisers.
    static TDialogRegistry registry;
    return registry;
}

} // namespace

TEditDialogClassRef RegisterEditDialogClass(const QByteArray& className, TEditDialogConstructor create)
{
    TDialogRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    // The map holds pointers, and an existing entry is reused, so references handed out earlier
    // stay valid and see the new constructor.
    std::unique_ptr<TEditDialogClass>& entry = registry.Classes[className];
    if (!entry) {
        entry = std::make_unique<TEditDialogClass>();
        entry->ClassName = className;
    }
    entry->Create = std::move(create);
    return entry.get();
}

TEditDialogClassRef FindEditDialogClass(const QByteArray& className)
{
    TDialogRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    const auto it = registry.Classes.find(className);
    return it == registry.Classes.end() ? nullptr : it->second.get();
}

void TImageEditDialogStarter::SetCropRatio(double ratio)
{
    CropRatio = NormalisedRatio(ratio);
}

void TImageEditDialogStarter::SetSecondCropRatio(double ratio)
{
    SecondCropRatio = NormalisedRatio(ratio);
}

bool TImageEditDialogStarter::CanStart() const
{
    return DialogClass && DialogClass->Create && (ImageInfo || PhotoDef);
}

QDialog* TImageEditDialogStarter::CreateDialog(QWidget* owner) const
{
    if (!DialogClass || !DialogClass->Create)
        return nullptr;
    return DialogClass->Create(owner);
}

void SetRunEditDialogHandler(TRunEditDialogHandler handler)
{
    TDialogRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    registry.RunHandler = std::move(handler);
}

bool RunEditDialog(TImageEditDialogStarter& starter)
{
    if (!starter.CanStart())
        return false;
    // The handler is copied and called outside the lock; a dialog that registers or looks up a
    // class while it runs would otherwise deadlock on the mutex.
    TRunEditDialogHandler handler;
    {
        TDialogRegistry& registry = Registry();
        std::lock_guard guard(registry.Lock);
        handler = registry.RunHandler;
    }
    return handler ? handler(starter) : false;
}

} // namespace woc
