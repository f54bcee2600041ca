// The online update's request names the store of the program's store location, as the order
// workflow holds it, and leaves it out while no store is configured.
#include "ordering/update/update_setup.h"

#include "app/core/woc_app.h"
#include "app/main/order_workflow_host.h"
#include "app/order/order_workflow.h"
#include "ordering/shared/update_exchange.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

TEST(UpdateStoreTest, TheRequestCarriesTheStoreOfTheStoreLocation)
{
    TWOCApp app;
    TOrderWorkflowHost host(app, {});
    TOrderWorkflow workflow(app, host);
    TUpdateSetup setup(app, QStringLiteral("/opt/lab"));
    const TUpdateEnvironment env = setup.MakeEnvironment();
    ASSERT_TRUE(env.RequestInfo);
    EXPECT_EQ(env.RequestInfo().ExternalStoreId, "-1");

    TWOCPickupStore store;
    store.locationID = "12";
    store.externalBranchID = "4711";
    workflow.SetStoreLocation(store);
    // Asked when the request is made, not when the environment was.
    EXPECT_EQ(env.RequestInfo().ExternalStoreId, "4711");
}

} // namespace
} // namespace woc
