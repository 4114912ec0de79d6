// A card imported onto the demo device, its address's street changed in the contact's editor:
// after a relaunch the export writes the new street from the fields and every other line as
// the export before the edit wrote it, the card's post-office box line as read.
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include "support/DemoScriptRun.h"
#include "support/VCardText.h"

namespace {

class CardEditDemoScript : public DemoScriptRun {
protected:
    // `quillbook export` of the device into folder/name; the contacts file's text.
    std::string exportContacts(const std::string& name) {
        SimulatorRun r = runSimulator({"export", folder.file(name), "--device", folder.file("device")});
        EXPECT_EQ(r.status, 0) << r.err << r.out;
        std::ifstream in(folder.file(name) + "/contacts.vcf", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

} // namespace

TEST_F(CardEditDemoScript, AnEditedStreetGoesOutFromTheFieldsAndTheRestAsRead) {
    ASSERT_EQ(run("first.txt", "grant contacts\nalert \"OK\"\nquit\n"), 0) << err << out;
    SimulatorRun imported = runSimulator({"import", std::string(QB_FIXTURES_DIR) + "/vcard/address-organization.vcf",
                                          "--device", folder.file("device")});
    ASSERT_EQ(imported.status, 0) << imported.err << imported.out;
    const std::string before = exportContacts("before");
    const std::string asRead = "ADR;type=WORK;type=pref:PO Box 12;Suite 4;1 Main Street;Springfield;IL;62701;USA";
    const std::string printed = "LABEL;TYPE=WORK:PO Box 12\\nSuite 4\\n1 Main Street\\nSpringfield\\, IL 62701";
    ASSERT_TRUE(hasLine(before, asRead)) << before;
    ASSERT_TRUE(hasLine(before, printed)) << before;

    ASSERT_EQ(run("edit.txt", R"S(alert "OK"
tab "All Contacts"
search "Paula"
return
row 0 0
expect "1.2 work | 1 Main Street, Suite 4, PO Box 12, Springfield IL 62701, USA"
tap "Edit"
expect "1.2 1 Main Street, Suite 4, PO Box 12"
row 1 2
clear
type "5 High Street"
tap "Done"
wait
expect "1.2 work | 5 High Street, Springfield IL 62701, USA"
quit
)S"), 0) << err << out;
    ASSERT_EQ(run("relaunch.txt", R"S(alert "OK"
tab "All Contacts"
search "Paula"
return
row 0 0
expect "1.2 work | 5 High Street, Springfield IL 62701, USA"
quit
)S"), 0) << err << out;

    // the export before the edit, with the address's lines in place of the new one
    std::vector<std::string> expected;
    for (const auto& line : unfoldedLines(before)) {
        if (line == printed) continue;
        expected.push_back(line == asRead ? "ADR;type=WORK;type=pref:;;5 High Street;Springfield;IL;62701;USA" : line);
    }
    const std::string after = exportContacts("after");
    EXPECT_EQ(unfoldedLines(after), expected) << after;
    EXPECT_TRUE(hasLine(after, "ORG:ABC\\, Inc.;North American Division;Marketing")) << after;
    EXPECT_TRUE(hasLine(after, "X-KEPT:stays")) << after;
}
