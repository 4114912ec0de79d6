// The row records handed to row views, and the records of duplicate groups.
#include <gtest/gtest.h>
#include "Classes/ContactWrapper.h"
#include "Classes/duplicates/DupWrapper.h"
#include "Classes/duplicates/ExtensiveDupWrapper.h"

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

TEST(DupWrapperTest, InitialValues) {
    DupWrapper bucket;
    EXPECT_TRUE(bucket.arrayOfDupsInSource.empty());
    EXPECT_EQ(bucket.sourceID, -1);
    EXPECT_EQ(bucket.linkedPersonID, -1);
    EXPECT_FALSE(bucket.source);
    EXPECT_FALSE(bucket.linkedPerson);
    ExtensiveDupWrapper repeated;
    EXPECT_TRUE(repeated.propertyAndIndexArray.empty());
    EXPECT_EQ(repeated.personID, 0);
    EXPECT_FALSE(repeated.person);
}

} // namespace
