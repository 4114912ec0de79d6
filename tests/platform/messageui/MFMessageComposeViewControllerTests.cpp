// The text-message composer: availability from the device, the outbox record of Send, Cancel,
// and a failed write.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "foundation/Device.h"
#include "foundation/PlistValue.h"
#include "messageui/MFMessageComposeViewController.h"
#include "uikit/UITextView.h"

namespace {

// Drives the text-message composer on a temporary device and checks what it reports and what it
// leaves on disk. The fixture gives each test a new device folder that can send texts. A test then
// makes a composer, sets a recorder as its delegate and calls send or cancel directly, with no
// screen. The recorder keeps the results in the order they arrive, so one comparison checks both
// their number and their sequence. The composer and the checks meet in the outbox folder of the
// current device.
struct Recorder : MFMessageComposeViewControllerDelegate {
    std::vector<MessageComposeResult> results;
    void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController&, MessageComposeResult r) override {
        results.push_back(r);
    }
};

class MessageComposer : public ::testing::Test {
protected:
    void SetUp() override {
        // The device is changed first, because the switch on the next line is set on whichever
        // device is current at that moment.
        Device::useTemporaryFolder();
        Device::current().setCanSendText(true);
    }
};

TEST_F(MessageComposer, ADeviceThatCannotSendTextsMakesNone) {
    Device::current().setCanSendText(false);
    EXPECT_FALSE(MFMessageComposeViewController::canSendText());
    // The result is tested as a pointer: empty while the device cannot send, a composer as soon as
    // the switch is back on.
    EXPECT_FALSE(MFMessageComposeViewController::make());
    Device::current().setCanSendText(true);
    EXPECT_TRUE(MFMessageComposeViewController::make());
}

TEST_F(MessageComposer, SendWritesNumberedOutboxRecordsAndCancelWritesNothing) {
    Recorder recorder;
    auto composer = MFMessageComposeViewController::make();
    composer->messageComposeDelegate = &recorder;
    composer->setRecipients({"+49 30 1234", "anna@example.org"});
    composer->setBody(std::string("Hello \"team\"\nsee you 👋"));
    composer->cancel();
    // Cancel comes before the first send, so a record written by mistake would have taken the
    // number 1.
    EXPECT_FALSE(std::filesystem::exists(Device::current().outboxDirectory() + "/message-1.plist"));
    composer->send();
    composer->send();
    EXPECT_EQ(recorder.results, (std::vector<MessageComposeResult>{MessageComposeResultCancelled,
                                                                     MessageComposeResultSent, MessageComposeResultSent}));
    // The path is that of the latest send. The cancel used up no number, so two sends end at
    // message-2.
    EXPECT_EQ(composer->sentPath(), Device::current().outboxDirectory() + "/message-2.plist");
    auto record = PlistValue::dictionaryWithContentsOfFile(Device::current().outboxDirectory() + "/message-1.plist");
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->objectForKey("recipients") && record->objectForKey("recipients")->arrayValue());
    EXPECT_EQ(record->objectForKey("recipients")->arrayValue()->size(), 2u);
    EXPECT_EQ(record->objectForKey("body")->stringValue(), "Hello \"team\"\nsee you 👋");
    // Nothing was attached, and the record still has the key, with an empty array.
    EXPECT_TRUE(record->objectForKey("attachments")->arrayValue()->empty());
    EXPECT_TRUE(record->objectForKey("date")->isDate());

    // The record reads back in another reader.
    std::string script = "import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
                         "assert d['recipients']==['+49 30 1234','anna@example.org'], d; "
                         "assert d['body']=='Hello \"team\"\\nsee you \\U0001f44b', d; assert d['attachments']==[]";
    // The shell sees just a short exec of check.py, so the quotes and backslashes in the script
    // need no escaping for it. Under -c, the record's path is sys.argv[1].
    std::string command = "/usr/bin/python3 -c \"" + std::string() + "exec(open('" +
                          Device::current().folder() + "/check.py').read())\" " + Device::current().outboxDirectory() +
                          "/message-1.plist";
    // The unnamed stream is closed at the end of this statement, so the script is complete before
    // Python opens it.
    std::ofstream(Device::current().folder() + "/check.py") << script;
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(MessageComposer, AWriteThatFailsReportsFailedAndLeavesNoFile) {
    Recorder recorder;
    auto composer = MFMessageComposeViewController::make();
    composer->messageComposeDelegate = &recorder;
    composer->setRecipients({"1"});
    // The outbox is a file: nothing can be written into it.
    std::filesystem::remove_all(Device::current().outboxDirectory());
    // The folder had to go first, since a stream cannot open a path that is a directory.
    std::ofstream(Device::current().outboxDirectory()) << "not a folder";
    composer->send();
    EXPECT_EQ(recorder.results, (std::vector<MessageComposeResult>{MessageComposeResultFailed}));
    EXPECT_FALSE(composer->sentPath());
}

} // namespace
