#pragma once
// Helpers of the WIPE wire tests: the registry set up once, and a deep comparison of two
// containers that walks their descriptor tables as the wire does.

#include "ordering/wipe/swp_serializer.h"
#include "ordering/wipe/wipe_containers.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <string>

namespace woc::test {

class TWIPEWireTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterWIPEContainerClasses(); }
};

// Empty when both containers hold the same values everywhere; else the path of the first
// difference ("TOrder.positions[1].pictures[0].name").
inline std::string ContainerDifference(const TWIPEContainer* a, const TWIPEContainer* b, const std::string& path)
{
    if (!a || !b)
        return (a == b) ? std::string() : path + " (one is missing)";
    if (&a->ClassInfo() != &b->ClassInfo())
        return path + " (classes differ)";
    const TWIPEClassInfo& info = a->ClassInfo();
    for (const TWIPEPropertyInfo* property : info.AllProperties()) {
        const std::string at = path + "." + property->Name.toStdString();
        if (property->IsScalar()) {
            if (property->GetText(*a) != property->GetText(*b))
                return at + ": " + property->GetText(*a).toStdString() + " / " + property->GetText(*b).toStdString();
        } else if (property->Kind == TWIPEPropertyKind::Object) {
            const std::string inner = ContainerDifference(property->GetObject(*a).get(), property->GetObject(*b).get(), at);
            if (!inner.empty())
                return inner;
        } else {
            const TWIPEMethodInfo* getter = info.FindMethod("Get" + property->Name);
            const TWIPEContainerArray left = getter->Get(*a);
            const TWIPEContainerArray right = getter->Get(*b);
            if (left.size() != right.size())
                return at + ": " + std::to_string(left.size()) + " / " + std::to_string(right.size()) + " items";
            for (size_t i = 0; i < left.size(); ++i) {
                const std::string inner =
                    ContainerDifference(left[i].get(), right[i].get(), at + "[" + std::to_string(i) + "]");
                if (!inner.empty())
                    return inner;
            }
        }
    }
    return {};
}

// Serializes the container and reads the element back.
inline TWIPEContainerPtr RoundTrip(const TWIPEContainer& container)
{
    const TSWPSerializer serializer(container);
    return TSWPDeserializer(serializer.Top).Result;
}

} // namespace woc::test
