#pragma once
// The prints wizard's engine as the prints page sees it: one process-wide instance, made by the
// first prints page from the maker the wizard installs. Until a wizard is installed there is no
// engine and the page works without one. Main thread.

#include <functional>
#include <memory>

class QWidget;

namespace woc {

class IPrintsWizardEngine {
public:
    virtual ~IPrintsWizardEngine() = default;
    // The page the engine's notices go to (removals, refreshes, refits); nullptr when it goes.
    virtual void SetPrintsPage(QWidget* page) = 0;
    virtual QWidget* PrintsPage() const = 0;
};

using TPrintsWizardEngineMaker = std::function<std::unique_ptr<IPrintsWizardEngine>()>;
// Installs the maker; the engine made so far (by the maker before) goes.
void SetPrintsWizardEngineMaker(TPrintsWizardEngineMaker maker);
// The engine, made on the first call that finds a maker; nullptr without one.
IPrintsWizardEngine* EnsurePrintsWizardEngine();
IPrintsWizardEngine* GetPrintsWizardEngine();

} // namespace woc
