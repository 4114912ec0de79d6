// The records of duplicate groups and of contacts with repeated values.
#include <gtest/gtest.h>
#include "Classes/duplicates/DupWrapper.h"
#include "Classes/duplicates/ExtensiveDupWrapper.h"

namespace {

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
