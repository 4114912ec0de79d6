// A script run on the demo device through the real screens: a new group (the badge counts it),
// renamed in edit mode, filled from the contact picker; two alike contacts merged from the All
// Contacts tab. After a relaunch the group lists both members and the merge stays done.
#include <gtest/gtest.h>
#include <string>
#include "Classes/QuillbookAppDelegate.h"
#include "support/DemoScriptRun.h"

namespace {

class GroupsDemoScript : public DemoScriptRun {
protected:
    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(GroupsDemoScript, MakeRenameFillAGroupAndMergeTwoAlikeContacts) {
    ASSERT_EQ(run("first.txt", R"S(grant contacts
alert "OK"
tab "Groups"
tap "Add"
type "Quilters"
tap "Done"
scroll 400
expect "Quilters (0)"
scroll -400
tab "More"
expect "Groups | 1"
tab "Groups"
edit
row 6 0
type "Quilt Club"
tap "Done"
edit
scroll 400
expect "Quilt Club (0)"
scroll -400
row 6 0
segment "add.png"
alert "Add existing contacts"
expect "All contacts"
row 1 0
row 1 1
tap "Done"
wait
expect "Amelie Petrov"
expect "Amelie Schulz"
tab "All Contacts"
scroll 100
expect "1.2 Amelie Thomsen | Football team"
expect "1.3 Amelie Thomsen | Family"
tap "select contact" 1 2
tap "select contact" 1 3
tap "Action"
alert "Merge"
wait
expect "Amelie Thomsen | Family Football team"
quit
)S"), 0) << err << out;

    ASSERT_EQ(run("second.txt", R"S(alert "OK"
tab "Groups"
scroll 400
expect "Quilt Club (2)"
scroll -400
row 6 0
dump
tab "All Contacts"
dump
quit
)S"), 0) << err << out;
    EXPECT_NE(out.find("0.0 Amelie Petrov | Football team Quilt Club"), std::string::npos) << out;
    EXPECT_NE(out.find("0.1 Amelie Schulz | Quilt Club"), std::string::npos) << out;
    EXPECT_EQ(count(out, "Amelie Thomsen"), 1u) << "the two inputs are gone, the merged contact is there: " << out;
    EXPECT_NE(out.find("Amelie Thomsen | Family Football team"), std::string::npos) << out;
    EXPECT_EQ(out.find("Quilters"), std::string::npos) << "renamed for good: " << out;
}

} // namespace
