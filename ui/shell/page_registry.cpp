/*
 * Keeps three process-wide tables of makers and one that numbers live Qt objects. Each table is a
 * function-local static built on first use, so a unit can register from its own static
 * initialisation whatever the order of the units. Registering, finding and removing an object
 * share one table and one counter, with nothing to guard them across threads.
 */
#include "ui/shell/page_registry.h"

#include <QObject>

#include <map>

namespace woc {

TNameRegistry<TShellFrameMaker>& ShellPageClasses()
{
    static TNameRegistry<TShellFrameMaker> registry;
    return registry;
}

TNameRegistry<TShellFrameMaker>& ShellFrameClasses()
{
    static TNameRegistry<TShellFrameMaker> registry;
    return registry;
}

TNameRegistry<TShellDialogMaker>& ShellDialogClasses()
{
    static TNameRegistry<TShellDialogMaker> registry;
    return registry;
}

namespace {

struct TLiveObjects {
    int32_t Next = 1;
    std::map<int32_t, QPointer<QObject>> Objects;
};

TLiveObjects& Live()
{
    static TLiveObjects live;
    return live;
}

} // namespace

int32_t RegisterLiveObject(QObject* object)
{
    if (object == nullptr)
        return 0;
    TLiveObjects& live = Live();
    // Drop the entries of objects that went, so the table does not grow with them.
    for (auto it = live.Objects.begin(); it != live.Objects.end();)
        it = it->second.isNull() ? live.Objects.erase(it) : std::next(it);
    for (const auto& [number, known] : live.Objects)
        if (known.data() == object)
            return number;
    // The counter only goes up, so removing number 2 does not free it: the next new object gets 3.
    const int32_t number = live.Next++;
    live.Objects[number] = object;
    return number;
}

void UnregisterLiveObject(int32_t number)
{
    Live().Objects.erase(number);
}

QObject* FindLiveObject(int32_t number)
{
    const auto it = Live().Objects.find(number);
    return it == Live().Objects.end() ? nullptr : it->second.data();
}

int32_t ParseLiveObjectNumber(const QString& text)
{
    bool ok = false;
    const int32_t number = text.toInt(&ok, 10);
    // "12" gives 12; "0", "-3" and "12a" give 0, which is never handed out.
    return ok && number > 0 ? number : 0;
}

} // namespace woc
