// The registry of things found by name that the protocol, container, page editor, cart item
// and widget registries are built on.
#include "foundation/text/name_registry.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

// Each row gets a fresh registry holding just "QLabel", so the case rule chosen at construction
// alone decides the lookup. Names are not trimmed: the row with a trailing space finds nothing.
TEST(NameRegistry, NamesCompareAsTheRegistryWasMade)
{
    struct Case {
        Qt::CaseSensitivity Sensitivity;
        const char* Lookup;
        bool Found;
    };
    const Case cases[] = {
        {Qt::CaseInsensitive, "QLabel", true},  {Qt::CaseInsensitive, "qlabel", true},
        {Qt::CaseInsensitive, "QLABEL", true},  {Qt::CaseInsensitive, "QLabel2", false},
        {Qt::CaseSensitive, "QLabel", true},    {Qt::CaseSensitive, "qlabel", false},
        {Qt::CaseSensitive, "QLabel ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lookup);
        TNameRegistry<int> registry(c.Sensitivity);
        ASSERT_TRUE(registry.Add("QLabel", 1));
        EXPECT_EQ(registry.Find(c.Lookup).has_value(), c.Found);
        EXPECT_EQ(registry.Contains(c.Lookup), c.Found);
    }
}

// Without an argument the registry ignores case, so "Prints" and "PRINTS" are one name. Add
// refuses the second and keeps 1, while Set replaces both the value and the stored spelling.
TEST(NameRegistry, AddKeepsTheFirstSetReplacesIt)
{
    TNameRegistry<int> registry;
    EXPECT_TRUE(registry.IsEmpty());
    EXPECT_TRUE(registry.Add("Prints", 1));
    EXPECT_FALSE(registry.Add("PRINTS", 2));
    EXPECT_EQ(registry.Find("prints"), 1);
    registry.Set("pRints", 3);
    EXPECT_EQ(registry.Find("Prints"), 3);
    EXPECT_EQ(registry.Names(), QByteArrayList({"pRints"})); // the name as last given
    EXPECT_FALSE(registry.Find("Books").has_value());
}

// RemoveIf drops an entry only when it still holds the given value, so one owner cannot remove
// what another has put under the same name.
TEST(NameRegistry, RemoveIfLeavesAnotherKindsValue)
{
    TNameRegistry<const char*> registry;
    static const char mine[] = "mine";
    static const char other[] = "other";
    ASSERT_TRUE(registry.Add("Class", other));
    EXPECT_FALSE(registry.RemoveIf("class", mine));
    // EXPECT_EQ compares const char* values as addresses, so the very same pointer must still be
    // stored.
    EXPECT_EQ(registry.Find("Class"), other);
    EXPECT_TRUE(registry.RemoveIf("CLASS", other));
    EXPECT_FALSE(registry.Contains("Class"));
    EXPECT_FALSE(registry.Remove("Class"));
    EXPECT_TRUE(registry.IsEmpty());
}

} // namespace
} // namespace woc
