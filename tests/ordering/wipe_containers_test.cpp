// The WIPE container classes: the registry the deserializer relies on, the accessors' sharing,
// and the print fitting statistics.

#include "wipe_support.h"

#include <QSet>

#include <functional>

namespace woc {
namespace {

using namespace wipe;

// Drives the container classes through their runtime class info: lookup by name, typed array
// accessors, the order of inherited properties and the text access of each descriptor. The last
// test joins these steps: a class is found by name, created, filled through its descriptors,
// searched for shared fields, then sent through the round trip and compared. Descriptors are
// compared by address in several places, since a class is meant to have exactly one.
class WIPEContainersTest : public test::TWIPEWireTest {};

TEST_F(WIPEContainersTest, RegistryFindsMessageClassesIgnoringCase)
{
    for (const char* name : {"TUser", "tuser", "TSHOPMODEL", "TPaymentStatus", "TAdditionalParam", "TOrderTrackingInfo",
                             "TTracedOrder", "TCouponValidationData", "TOpCountry", "TPaymentFee"}) {
        SCOPED_TRACE(name);
        const TWIPEClassInfo* info = FindWIPEContainerClass(name);
        ASSERT_NE(info, nullptr);
        // Both sides are lowered because the registry returns the class's own spelling, not the
        // one asked for: "TSHOPMODEL" finds TShopModel.
        EXPECT_EQ(info->ClassName.toLower(), QByteArray(name).toLower());
    }
    // The bases are no messages.
    for (const char* name : {"TWIPEContainer", "TWIPEMainContainer", "TWIPESubContainer", "TUserArray"})
        EXPECT_EQ(FindWIPEContainerClass(name), nullptr) << name;
}

TEST_F(WIPEContainersTest, RegistryRefusesAnotherClassUnderATakenName)
{
    // The name differs from TUser only in case, so the clash shows only if registration ignores
    // case as the lookup does. The object is static because the registry works with descriptor
    // addresses, and one it kept must not dangle after the test.
    static const TWIPEClassInfo impostor{"tuser", &TWIPESubContainer::StaticClassInfo(), {}, {}, WIPEFactory<TUser>()};
    EXPECT_THROW(RegisterWIPEContainerClass(impostor), ESWPError);
    // Registering the same descriptor again is no clash; what counts is the address, not just the
    // name.
    EXPECT_NO_THROW(RegisterWIPEContainerClass(TUser::StaticClassInfo()));
    EXPECT_EQ(FindWIPEContainerClass("TUser"), &TUser::StaticClassInfo());
}

TEST_F(WIPEContainersTest, ArrayAccessorsShareTheItems)
{
    TShopModel model;
    auto product = std::make_shared<TProduct>();
    model.SetAssortment({product});
    ASSERT_EQ(model.assortment.size(), 1u);
    // Raw pointers are compared to prove that the array holds the caller's object and not an equal
    // copy.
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
    // The whole list is compared in order, so a property added, dropped or moved in TCoupon or its
    // bases fails here. The extra parentheses keep the commas in the braces from splitting the
    // macro's arguments.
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
    // The two 1s give FitIn=2 and the 3 gives Variable=1; 0, 4 and -1 change no counter and raise
    // nothing.
    for (int mode : {1, 1, 3, 0, 4, -1})
        statistics.Count(mode);
    EXPECT_EQ(statistics.FitIn, 2);
    EXPECT_EQ(statistics.FillIn, 0);
    EXPECT_EQ(statistics.Variable, 1);
    EXPECT_EQ(statistics.AsText(), "FitIn=2 FillIn=0 Variable=1");
}

// Every registered class: each scalar property holds its own value (no two descriptors share a
// field), every nested object and array item comes back, and the round trip reads back equal.
TEST_F(WIPEContainersTest, EveryRegisteredClassRoundTrips)
{
    // The list is kept by hand: a new container class is covered only once its name is added here.
    const char* names[] = {"TPaymentFee", "TError", "TSession", "TShopModel", "TProduct", "TProductPrice", "TBaseFee",
                           "TPayment", "TShippingFee", "TShippingFeePrice", "TCreditCardBrand", "TSumDiscount", "TUser",
                           "TUserAddress", "TProductClass", "TLocation", "TLocations", "TLocationSearch", "TFile",
                           "TPaymentInfo", "TOrderPosition", "TOrder", "TOrderConfirmation", "TOrderResumeInfo",
                           "TUserAccountAltData", "TOpConfiguration", "TOpCountry", "TCoupon", "TCouponValidationData",
                           "TTracedOrder", "TOrderTrackingInfo", "TPaymentStatus", "TAdditionalParam"};
    // Never reset between objects or classes, so each numeric or text property gets a value not
    // used before.
    int serial = 0;
    // Fills every property with a value of its own, one level of nesting deep.
    std::function<void(TWIPEContainer&, int)> fill = [&](TWIPEContainer& object, int depth) {
        const TWIPEClassInfo& info = object.ClassInfo();
        for (const TWIPEPropertyInfo* property : info.AllProperties()) {
            ++serial;
            switch (property->Kind) {
            case TWIPEPropertyKind::Boolean:
                // Two values cannot be unique, so Booleans only alternate and are left out of the
                // shared-field count below.
                property->SetText(object, serial % 2 ? QStringLiteral("True") : QStringLiteral("False"));
                break;
            case TWIPEPropertyKind::Integer:
            case TWIPEPropertyKind::Cardinal:
                property->SetText(object, QString::number(serial));
                break;
            case TWIPEPropertyKind::Text:
            case TWIPEPropertyKind::Wide:
                property->SetText(object, QStringLiteral("v%1").arg(serial));
                break;
            case TWIPEPropertyKind::Object:
                // Ends the recursion for classes that contain each other. The original is filled
                // at depth 0, its children at 1 and theirs at 2, where objects and arrays stay
                // unset.
                if (depth < 2) {
                    TWIPEContainerPtr nested = property->ObjectClass().Create();
                    fill(*nested, depth + 1);
                    property->SetObject(object, nested);
                }
                break;
            case TWIPEPropertyKind::Array:
                if (depth < 2) {
                    // Cuts the five letters of "Array" off the type name, so TUserArray leads to
                    // TUser.
                    const TWIPEClassInfo* itemClass = FindWIPEContainerClass(property->TypeName.chopped(5));
                    // A failed ASSERT returns from this lambda only, not from the test, and it
                    // needs the lambda to return void.
                    ASSERT_NE(itemClass, nullptr) << property->TypeName.toStdString();
                    TWIPEContainerArray items{itemClass->Create(), itemClass->Create()};
                    for (const TWIPEContainerPtr& item : items)
                        fill(*item, depth + 1);
                    // Arrays are set through a method found by name, and the result is used
                    // unchecked, so each array property needs a setter registered as "Set" plus
                    // its name.
                    info.FindMethod("Set" + property->Name)->Set(object, items);
                }
                break;
            }
        }
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const TWIPEClassInfo* info = FindWIPEContainerClass(name);
        ASSERT_NE(info, nullptr);
        const TWIPEContainerPtr original = info->Create();
        ASSERT_EQ(&original->ClassInfo(), info);
        fill(*original, 0);

        QSet<QString> values;
        int scalars = 0;
        for (const TWIPEPropertyInfo* property : info->AllProperties())
            if (property->IsScalar() && property->Kind != TWIPEPropertyKind::Boolean) {
                values << property->GetText(*original);
                ++scalars;
            }
        // Two descriptors on one field would both read back the later value. The set drops the
        // duplicate, so three scalars would leave two values.
        EXPECT_EQ(values.size(), scalars) << "two properties share a field";

        const TWIPEContainerPtr back = test::RoundTrip(*original);
        EXPECT_EQ(test::ContainerDifference(original.get(), back.get(), name), "");
    }
}

} // namespace
} // namespace woc
