/*
 * Keeps the installed maker and the single engine in function-local statics, so each is
 * constructed on first use, whichever caller comes first.
 */
#include "ui/products/prints/prints_wizard_engine.h"

#include <utility>

namespace woc {

namespace {

TPrintsWizardEngineMaker& Maker()
{
    static TPrintsWizardEngineMaker maker;
    return maker;
}

std::unique_ptr<IPrintsWizardEngine>& Engine()
{
    static std::unique_ptr<IPrintsWizardEngine> engine;
    return engine;
}

} // namespace

void SetPrintsWizardEngineMaker(TPrintsWizardEngineMaker maker)
{
    // The engine of the maker before goes with it.
    Engine().reset();
    Maker() = std::move(maker);
}

IPrintsWizardEngine* EnsurePrintsWizardEngine()
{
    // A maker that returns null leaves the slot empty, so the next call asks it again.
    if (!Engine() && Maker())
        Engine() = Maker()();
    return Engine().get();
}

IPrintsWizardEngine* GetPrintsWizardEngine()
{
    return Engine().get();
}

} // namespace woc
