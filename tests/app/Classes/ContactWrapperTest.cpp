// The row record handed to row views.
#include <gtest/gtest.h>
#include "Classes/ContactWrapper.h"

namespace {

TEST(ContactWrapperTest, NewWrappersShareTheOneCheckImage) {
    ContactWrapper a, b;
    ASSERT_TRUE(a.image);
    EXPECT_EQ(a.image, b.image);
    EXPECT_EQ(a.personId, 0);
    EXPECT_FALSE(a.checkedForGroup);
    EXPECT_FALSE(a.toDisplayGroups);
    EXPECT_FALSE(a.ListOfGroupsBelongTo);
}

} // namespace
