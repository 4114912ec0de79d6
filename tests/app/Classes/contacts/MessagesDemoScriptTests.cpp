// A script run on the demo device through the real screens: a group's text message with a
// template and a signature typed into the choosers' search bars, sent to the outbox; the Backup
// tab's mail with one vCard per source; after a relaunch both choosers list the new texts.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "Classes/QuillbookAppDelegate.h"
#include "support/DemoScriptRun.h"
#include "foundation/PlistValue.h"

namespace {

class MessagesDemoScript : public DemoScriptRun {
protected:
};

TEST_F(MessagesDemoScript, AGroupTextWithTemplateAndSignatureAndTheBackupMail) {
    ASSERT_EQ(run("first.txt", R"S(grant contacts
alert "OK"
tab "Groups"
tap "SMS" 0 0
expect "SMS Options"
row 0 0
picker 0 0
back
expect "Phone: | All"
row 1 0
search "Hello team"
expect "Tap to continue"
row 0 0
expect "Message: | Hello team"
row 2 0
search "Anna"
row 0 0
expect "Signature | Anna"
tap "Continue"
wait
tap "Send"
wait
tab "Backup"
tap "Backup Contacts"
wait
row 0 0
type "backup@example.org"
tap "Send"
wait
quit
)S"), 0) << err << out;

    const std::string outbox = folder.file("device") + "/Outbox";
    auto message = PlistValue::dictionaryWithContentsOfFile(outbox + "/message-1.plist");
    ASSERT_TRUE(message) << out;
    EXPECT_EQ(message->objectForKey("body")->stringValue(), "Hello teamAnna");
    const auto* recipients = message->objectForKey("recipients")->arrayValue();
    ASSERT_TRUE(recipients);
    EXPECT_GT(recipients->size(), 5u);
    for (auto& r : *recipients) EXPECT_EQ(r.stringValue().value_or("").rfind("+", 0), 0u) << "phone numbers only";

    // The mail: one vCard per source, each read by python3-vobject.
    std::string eml;
    for (auto& e : std::filesystem::directory_iterator(outbox))
        if (e.path().extension() == ".eml") eml = e.path();
    ASSERT_FALSE(eml.empty()) << out;
    std::string script = folder.write("vcards.py", R"PY(import sys, vobject
from email import policy
from email.parser import BytesParser
msg = BytesParser(policy=policy.default).parse(open(sys.argv[1], 'rb'))
print('to=' + ','.join(a.addr_spec for a in msg['To'].addresses))
print('subject=' + str(msg['Subject']))
for part in msg.iter_attachments():
    cards = list(vobject.readComponents(part.get_payload(decode=True).decode('utf-8')))
    print('attachment=%s|%s|%d' % (part.get_filename(), part.get_content_type(), len(cards)))
)PY");
    std::string result = folder.file("vcards.out");
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + eml + " > " + result).c_str()), 0);
    std::ifstream in(result);
    std::string read((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(read.find("to=backup@example.org"), std::string::npos) << read;
    EXPECT_NE(read.find("subject=Contact Backup"), std::string::npos) << read;
    EXPECT_NE(read.find("attachment=From My PC (298).vcf|application/vcf|298"), std::string::npos) << read;
    EXPECT_NE(read.find("(37).vcf|application/vcf|37"), std::string::npos) << read;

    ASSERT_EQ(run("second.txt", R"S(alert "OK"
tab "Groups"
tap "SMS" 0 0
row 1 0
expect "Hello team"
back
row 2 0
expect "Anna"
quit
)S"), 0) << err << out;
}

} // namespace
