#pragma once
// The online update inside the program: the process-wide controller, made on first use from the
// application object (its settings, folders, registry configuration, main window and order
// interface), and the places the rest of the program reaches it: the start-up's update parts,
// the application services, the order interface's consent to an order and the order workflow.
//
// The controller is made on first use because the start-up calls it only after the settings and
// the registry configuration are read; nothing of the environment is read before then.
//
// The order workflow's product update and login and the cart's recalculation go to the order
// workflow the program installs on the application object (its OrderWorkflow), looked up
// when the call comes; without one a run ends after its files without the product update.
// THooks replaces them (tests).
//
// Main thread.

#include "app/core/update_controller.h"
#include "ordering/update/update_class.h"

#include <QString>

#include <functional>
#include <memory>

namespace woc {

class TAppServices;
class TWOCApp;
struct TStartupParts;

class TUpdateSetup {
public:
    struct THooks {
        // The order workflow: the product update with its next step (106 or 114) and progress,
        // the login with its next step, and the sequence callback restored before it. Empty:
        // the application object's order workflow and order interface.
        std::function<void(int nextStep, bool progress)> StartProductUpdate;
        std::function<void(int nextStep)> Login;
        std::function<void()> RestoreSequenceCallback;
        // The cart recalculated after an update. Empty: the application object's, live.
        std::function<void()> RecalculateCart;
    };

    // `programFolder` is the folder program updates are staged below.
    TUpdateSetup(TWOCApp& app, QString programFolder, THooks hooks = {});
    ~TUpdateSetup();
    TUpdateSetup(const TUpdateSetup&) = delete;
    TUpdateSetup& operator=(const TUpdateSetup&) = delete;

    // The controller, made on first use.
    TUpdateClass& Controller();
    bool HasController() const;

    // The environment the controller is made with (the application object's state now).
    TUpdateEnvironment MakeEnvironment();

    // The start-up's update parts: the price update run, the update with its flags and wait,
    // the price-list update and the start-up update mode (read from and written to the registry
    // configuration).
    void Install(TStartupParts& parts);
    // The application services' starters.
    void Install(TAppServices& services);
    // The order interface's consent to an order.
    std::function<bool()> CanPlaceOrderHook();
    // The process-wide getter (GetUpdateController) answers this controller until Finish or the
    // end of this object.
    void InstallGetter();

    // The end of the program, before the application object is taken apart: a running run is
    // cancelled and waited for, and the controller freed.
    void Finish();

private:
    TWOCApp& m_app;
    QString m_programFolder;
    THooks m_hooks;
    std::unique_ptr<TUpdateClass> m_controller;
    bool m_getterInstalled = false;
};

} // namespace woc
