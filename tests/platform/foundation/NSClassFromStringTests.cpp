// Classes asked for by name: registered ones are found, unknown names and classes taken away
// by a test are not, and a class given back is found again as the same class.
#include <gtest/gtest.h>
#include "foundation/NSClassFromString.h"

TEST(NSClassFromStringTest, RegisteredNamesAreFoundAndOthersAreNot) {
    ASSERT_TRUE(NSRegisterClass("QBTestWidget"));
    ASSERT_TRUE(NSRegisterClass("QBTestWidget")); // twice keeps one
    Class found = NSClassFromString("QBTestWidget");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "QBTestWidget");
    for (const char* name : {"", "QBTestWidge", "qbtestwidget", "QBTestWidget "})
        EXPECT_EQ(NSClassFromString(name), nullptr) << '"' << name << '"';
}

TEST(NSClassFromStringTest, AClassTakenAwayIsMissingUntilGivenBack) {
    NSRegisterClass("QBTestGadget");
    Class before = NSClassFromString("QBTestGadget");
    NSClassSetAvailableForTesting("QBTestGadget", false);
    EXPECT_EQ(NSClassFromString("QBTestGadget"), nullptr);
    NSRegisterClass("QBTestGadget"); // registering again does not give it back
    EXPECT_EQ(NSClassFromString("QBTestGadget"), nullptr);
    NSClassSetAvailableForTesting("QBTestGadget", true);
    EXPECT_EQ(NSClassFromString("QBTestGadget"), before);
}
