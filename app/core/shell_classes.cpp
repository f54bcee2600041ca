/*
 * Keeps a table of widget makers and the main panel's pointer in one static object created on
 * first use, so callers can make a window without knowing its class.
 */
#include "app/core/shell_classes.h"

#include <QPointer>

#include <array>

namespace woc {

namespace {

struct TShellClassSlots {
    // One entry for each TShellClass value, indexed by its number: a new enumerator needs a larger
    // array.
    std::array<TShellClassMaker, 4> Makers;
    // Guarded, so it reads as null once the panel is destroyed, even if nobody reset it.
    QPointer<QWidget> MainPanel;
};

TShellClassSlots& Slots()
{
    static TShellClassSlots slots;
    return slots;
}

} // namespace

void SetShellClass(TShellClass slot, TShellClassMaker maker)
{
    Slots().Makers[size_t(slot)] = std::move(maker);
}

bool HasShellClass(TShellClass slot)
{
    return bool(Slots().Makers[size_t(slot)]);
}

QWidget* MakeShellClass(TShellClass slot, QWidget* parent)
{
    // A copy: the maker may replace its own slot.
    const TShellClassMaker maker = Slots().Makers[size_t(slot)];
    return maker ? maker(parent) : nullptr;
}

void ClearShellClasses()
{
    for (TShellClassMaker& maker : Slots().Makers)
        maker = nullptr;
    Slots().MainPanel = nullptr;
}

void SetMainPanel(QWidget* panel)
{
    Slots().MainPanel = panel;
}

QWidget* MainPanel()
{
    return Slots().MainPanel.data();
}

} // namespace woc
