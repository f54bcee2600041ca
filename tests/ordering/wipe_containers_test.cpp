// The WIPE container classes: the registry the deserializer relies on, the accessors' sharing,
// and the print fitting statistics.

#include "wipe_support.h"

namespace woc {
namespace {

using namespace wipe;

class WIPEContainersTest : public test::TWIPEWireTest {};

TEST_F(WIPEContainersTest, RegistryFindsMessageClassesIgnoringCase)
{
    for (const char* name : {"TUser", "tuser", "TSHOPMODEL", "TPaymentStatus", "TAdditionalParam", "TOrderTrackingInfo",
                             "TTracedOrder", "TCouponValidationData", "TOpCountry", "TPaymentFee"}) {
        SCOPED_TRACE(name);
        const TWIPEClassInfo* info = FindWIPEContainerClass(name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->ClassName.toLower(), QByteArray(name).toLower());
    }
    // The bases are no messages.
    for (const char* name : {"TWIPEContainer", "TWIPEMainContainer", "TWIPESubContainer", "TUserArray"})
        EXPECT_EQ(FindWIPEContainerClass(name), nullptr) << name;
}

TEST_F(WIPEContainersTest, RegistryRefusesAnotherClassUnderATakenName)
{
    static const TWIPEClassInfo impostor{"tuser", &TWIPESubContainer::StaticClassInfo(), {}, {}, WIPEFactory<TUser>()};
    EXPECT_THROW(RegisterWIPEContainerClass(impostor), ESWPError);
    EXPECT_NO_THROW(RegisterWIPEContainerClass(TUser::StaticClassInfo()));
    EXPECT_EQ(FindWIPEContainerClass("TUser"), &TUser::StaticClassInfo());
}

TEST_F(WIPEContainersTest, ArrayAccessorsShareTheItems)
{
    TShopModel model;
    auto product = std::make_shared<TProduct>();
    model.SetAssortment({product});
    ASSERT_EQ(model.assortment.size(), 1u);
    EXPECT_EQ(model.assortment[0].get(), product.get());
    EXPECT_EQ(model.GetAssortment()[0].get(), product.get());
    // An item of another class is refused, the array left as it was.
    EXPECT_THROW(model.SetAssortment({std::make_shared<TPaymentFee>()}), ESWPError);
    EXPECT_EQ(model.assortment.size(), 1u);
}

TEST_F(WIPEContainersTest, InheritedPropertiesComeFirst)
{
    QList<QByteArray> names;
    for (const TWIPEPropertyInfo* property : TCoupon::StaticClassInfo().AllProperties())
        names << property->Name;
    EXPECT_EQ(names, (QList<QByteArray>{"errorCode", "errorMessage", "wipeVersion", "opID", "clientName", "clientVersion",
                                        "localeID", "sessionID", "clientLogInfo", "code", "value",
                                        "internationalizedErrorMessage", "reductionType"}));
}

TEST_F(WIPEContainersTest, TrackingInfoAsksOrNot)
{
    const TOrderTrackingInfo ask(true);
    EXPECT_TRUE(ask.requestInfo);
    EXPECT_TRUE(ask.tracedOrders.empty());
    EXPECT_FALSE(TOrderTrackingInfo().requestInfo);
}

TEST_F(WIPEContainersTest, PrintFittingStatisticsCountKnownModes)
{
    TPrintFittingStatistics statistics;
    EXPECT_EQ(statistics.AsText(), "FitIn=0 FillIn=0 Variable=0");
    for (int mode : {1, 1, 3, 0, 4, -1})
        statistics.Count(mode);
    EXPECT_EQ(statistics.FitIn, 2);
    EXPECT_EQ(statistics.FillIn, 0);
    EXPECT_EQ(statistics.Variable, 1);
    EXPECT_EQ(statistics.AsText(), "FitIn=2 FillIn=0 Variable=1");
}

} // namespace
} // namespace woc
