// A script run on the demo device through the real screens: a group's "Email" with the members
// in Bcc and two of them as vCards in separate files, sent. The mail in the outbox is read with
// Python's email package and its cards with python3-vobject; after a relaunch the e-mail
// options still show the stored address choice.
#include <gtest/gtest.h>
#include <fstream>
#include <set>
#include <string>
#include "Classes/QuillbookAppDelegate.h"
#include "support/DemoScriptRun.h"
#include "addressbook/AddressBook.h"

namespace {

class GroupMailDemoScript : public DemoScriptRun {
protected:
    // Every e-mail value of the group's members, as the device's book holds them.
    static std::set<std::string> memberAddresses(const std::string& groupName) {
        std::set<std::string> out;
        ABAddressBookBeginOwnerAccess();
        ABAddressBookRef book = ABAddressBookCreate();
        for (const ABRecordRef& g : ABAddressBookCopyArrayOfAllGroups(book)) {
            if (ABRecordCopyStringValue(g, kABGroupNameProperty) != groupName) continue;
            for (const ABRecordRef& m : ABGroupCopyArrayOfAllMembers(g))
                if (ABMultiValueRef mails = ABRecordCopyMultiValue(m, kABPersonEmailProperty))
                    for (long i = 0; i < ABMultiValueGetCount(mails); ++i)
                        out.insert(ABMultiValueCopyValueAtIndex(mails, i).stringValue().value_or(""));
        }
        ABAddressBookEndOwnerAccess();
        return out;
    }
};

TEST_F(GroupMailDemoScript, BccToAGroupWithTwoMembersAsSeparateVCards) {
    if (std::system("/usr/bin/python3 -c 'import email.policy, vobject' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-vobject is not installed (scripts/install-deps installs it)";
    ASSERT_EQ(run("mail.txt", R"S(grant contacts
alert "OK"
tab "Groups"
wait
expect "Book club (26) | Email"
tap "Email" 0 0
expect "Email Options"
row 0 0
picker 0 2
picker 1 0
back
expect "Address | Bcc:All"
switch "Export vCard" on
row 2 1
wait
search "Clara Berger"
row 0 0
search "Dario Gruber"
row 0 1
tap "Done"
wait
expect "vCard | Clara Berger, Dario Gruber"
row 2 3
expect "into separate files ✓"
tap "Continue"
wait
expect "Clara Berger.vcf"
tap "Send"
wait
expect "Book club (26) | Email"
quit
)S"), 0) << err << out;

    const std::string mail = folder.file("device/Outbox/mail-1.eml");
    const std::string script = folder.write("read.py",
        "import email, email.policy, sys, vobject\n"
        "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
        "for field in ('to', 'cc', 'bcc'):\n"
        "    for a in (m[field].addresses if m[field] else ()):\n"
        "        print(field, a.addr_spec)\n"
        "for part in m.iter_attachments():\n"
        "    card = vobject.readOne(part.get_content().decode('utf-8') if isinstance(part.get_content(), bytes) else part.get_content())\n"
        "    print('attachment', part.get_filename(), part.get_content_type(), card.fn.value)\n"
        "    for e in card.contents.get('email', []):\n"
        "        print('card-email', e.value)\n");
    const std::string read = folder.file("read.txt");
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + mail + " > " + read + " 2>&1").c_str()), 0)
        << std::ifstream(read).rdbuf();
    std::ifstream in(read);
    std::set<std::string> bcc;
    std::set<std::string> cardEmails;
    std::vector<std::string> others;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("bcc ", 0) == 0) bcc.insert(line.substr(4));
        else if (line.rfind("card-email ", 0) == 0) cardEmails.insert(line.substr(11));
        else others.push_back(line);
    }
    const std::set<std::string> expected = memberAddresses("Book club");
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(bcc, expected);
    EXPECT_EQ(others, (std::vector<std::string>{"attachment Clara Berger.vcf application/vcf Clara Berger",
                                                "attachment Dario Gruber.vcf application/vcf Dario Gruber"}));
    // the cards are the members' own (the book holds a second Dario Gruber outside the group)
    EXPECT_FALSE(cardEmails.empty());
    for (const std::string& e : cardEmails) EXPECT_TRUE(expected.count(e)) << e;

    // The address choice was stored: a new run shows it again.
    ASSERT_EQ(run("again.txt", R"S(alert "OK"
tab "Groups"
wait
tap "Email" 0 0
expect "0.0 Address | Bcc:All"
expect "Export vCard [OFF]"
tap "Cancel"
quit
)S"), 0) << err << out;
}

} // namespace
