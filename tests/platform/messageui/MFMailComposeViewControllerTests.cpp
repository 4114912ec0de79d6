// The mail composer: what Send writes (read back with Python's email package), entries that
// are not one address, Return in a field, Cancel's three choices, a device without a mail
// account, and a write that fails.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include "foundation/Device.h"
#include "foundation/NSDate.h"
#include "foundation/NSRunLoop.h"
#include "messageui/MFMailComposeViewController.h"
#include "support/MailReading.h"
#include "uikit/UIApplication.h"
#include "uikit/UIAutomation.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIOverlayStack.h"
#include "uikit/UIResponder.h"
#include "uikit/UIScreen.h"
#include "uikit/UITextField.h"
#include "uikit/UIWindow.h"

namespace fs = std::filesystem;

namespace {

// Drives the mail composer through its methods and through simulated taps and keys, then checks
// what it reports and which files it leaves in the outbox. The fixture gives each test a temporary
// device folder and a visible window; composer() presents a composer there and makes the shared
// recorder its delegate. send or a choice in the Cancel sheet leads to a result in that recorder.
// Several tests have Python parse the messages, so a reader other than the writer judges the
// format. The composer stays up after sending, so tests that open several dismiss each one.
struct Finish {
    MFMailComposeResult result;
    std::optional<NSError> error;
};

class Recorder : public MFMailComposeViewControllerDelegate {
public:
    std::vector<Finish> results;
    void mailComposeControllerDidFinishWithResultError(MFMailComposeViewController&, MFMailComposeResult result,
                                                       const NSError* error) override {
        // The error is copied, so a stored result doesn't depend on how long the pointer passed in
        // stays valid.
        results.push_back({result, error ? std::optional<NSError>(*error) : std::nullopt});
    }
};

// Puts a value on one line, the form in which the Python reader's fields are compared. The
// backslash is escaped as well, so a typed backslash followed by n stays distinct from a real line
// break.
std::string esc(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Reading the bytes as unsigned char matters: 0xff gives indexes 15 and 15, "ff", whereas a
    // signed char would be negative and index before the table.
    for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

std::multimap<std::string, std::string> readWithPython(const std::string& path) { return readMailWithPython(path); }

// Gives one value for a key, with a marker that sets an absent field apart from an empty one. Keys
// that may repeat, such as attachment, are read with equal_range instead.
std::string one(const std::multimap<std::string, std::string>& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? "<missing>" : it->second;
}

std::vector<std::string> filesUnder(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    // The error_code form makes a missing folder yield an empty list instead of an exception, so
    // "nothing was written" can be checked even where the outbox was never created.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) out.push_back(fs::relative(it->path(), dir).string());
    // Directory order is unspecified, so the names are sorted before they are compared.
    std::sort(out.begin(), out.end());
    return out;
}

class MailComposer : public ::testing::Test {
protected:
    // The temporary folder comes first, so that the settings and files that follow belong to this
    // test. The wait at the end makes sure base is on screen before a composer is presented from
    // it.
    void SetUp() override {
        Device::useTemporaryFolder();
        Device::current().setTimeZoneName("Europe/Berlin");
        UIApplication::sharedApplication().resetForTesting();
        base = std::make_shared<UIViewController>();
        base->init();
        nav = UINavigationController::withRootViewController(base);
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        runMainLoopUntil([&] { return base->isVisible(); }, 2);
    }
    // Runs even when an ASSERT leaves a test early, so the clock, overlays and window are reset
    // here and not at the end of each test.
    void TearDown() override {
        PlatformClock::unpin();
        UIOverlayStack::clear();
        if (auto w = UIWindow::keyWindow()) w->setRootViewController(nullptr);
        UIApplication::sharedApplication().resetForTesting();
    }
    // Presents a new composer and pumps until it is visible, so callers can tap and type at once.
    // Returns null when make() refuses, as on a device without a mail account.
    Ref<MFMailComposeViewController> composer() {
        auto c = MFMailComposeViewController::make();
        if (!c) return nullptr;
        c->mailComposeDelegate = &recorder;
        base->presentViewControllerAnimatedCompletion(c, false);
        runMainLoopUntil([&] { return c->isVisible(); }, 2);
        return c;
    }
    std::string outbox() const { return Device::current().outboxDirectory(); }

    // Declared first and so destroyed last, after the controllers and the window, because
    // composers are given its address as their delegate.
    Recorder recorder;
    Ref<UIViewController> base;
    Ref<UINavigationController> nav;
    Ref<UIWindow> window;
};

TEST_F(MailComposer, SendWritesAMessageThatPythonReadsFieldByField) {
    if (std::system("/usr/bin/python3 -c 'import email.policy' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    // The Date header is compared exactly, so the clock is fixed. 11:00 UTC in Berlin, before
    // summer time begins, reads as 12:00 with offset +01:00.
    PlatformClock::pin(NSDate::dateWithTimeIntervalSince1970(1773140400)); // 2026-03-10 11:00 UTC
    Device::current().setMailAccount("Zoë Example", "zoe@mail.example");
    auto c = composer();
    ASSERT_TRUE(c);
    // The spaces around the second address must be gone when it is read back.
    c->setToRecipients({"anna@example.com", " bert@example.org "});
    c->setCcRecipients({"carl@example.net"});
    c->setBccRecipients({"dora@example.com", "eve@example.com"});
    const std::string subject = "Grüße an alle 👋 \"quoted\"";
    const std::string body = "Hallo zusammen,\nline two — ünïcode\n\n-- \nZoë";
    c->setSubject(subject);
    c->setMessageBodyIsHTML(body, false);
    std::string card1 = "BEGIN:VCARD\nVERSION:3.0\nFN:Anna\nEND:VCARD\n";
    // The length is given because the first byte is zero, which would end a plain C string at
    // once. Zero, high and line-break bytes must all come through unchanged.
    std::string binary("\x00\xff\x10\r\n\x80 end", 10);
    c->addAttachmentDataMimeTypeFileName(card1, "application/vcf", "Anna Ämsel.vcf");
    c->addAttachmentDataMimeTypeFileName(binary, "application/octet-stream", "data \"x\".bin");
    c->send();
    // No pumping is needed: send() has written the file and told the delegate by the time it
    // returns.
    ASSERT_EQ(recorder.results.size(), 1u);
    EXPECT_EQ(recorder.results[0].result, MFMailComposeResultSent);
    EXPECT_FALSE(recorder.results[0].error);
    ASSERT_TRUE(c->writtenPath());
    EXPECT_EQ(*c->writtenPath(), outbox() + "/mail-1.eml");
    EXPECT_TRUE(c->isVisible()) << "the composer never dismisses itself";

    auto m = readWithPython(*c->writtenPath());
    EXPECT_EQ(one(m, "from"), "Zoë Example <zoe@mail.example>");
    EXPECT_EQ(one(m, "to"), "anna@example.com|bert@example.org");
    EXPECT_EQ(one(m, "cc"), "carl@example.net");
    EXPECT_EQ(one(m, "bcc"), "dora@example.com|eve@example.com");
    EXPECT_EQ(one(m, "subject"), esc(subject));
    EXPECT_EQ(one(m, "date"), "2026-03-10T12:00:00+01:00");
    EXPECT_EQ(one(m, "message-id"), "yes");
    EXPECT_EQ(one(m, "type"), "multipart/mixed");
    EXPECT_EQ(one(m, "charset"), "utf-8");
    EXPECT_EQ(one(m, "body"), esc(body));
    // Equal keys in a multimap keep the order in which they were inserted, so the list can be
    // compared in the order the files were added.
    auto [first, last] = m.equal_range("attachment");
    std::vector<std::string> attachments;
    for (auto it = first; it != last; ++it) attachments.push_back(it->second);
    EXPECT_EQ(attachments, (std::vector<std::string>{
                               "Anna Ämsel.vcf|application/vcf|base64|" + hex(card1),
                               "data \"x\".bin|application/octet-stream|base64|" + hex(binary)}));

    // The next mail takes the next free number.
    c->dismissViewControllerAnimatedCompletion(false);
    auto second = composer();
    second->setToRecipients({"anna@example.com"});
    second->send();
    ASSERT_TRUE(second->writtenPath());
    EXPECT_EQ(*second->writtenPath(), outbox() + "/mail-2.eml");
    auto plain = readWithPython(*second->writtenPath());
    // Without an attachment the message is plain text, not a multipart with a single part.
    EXPECT_EQ(one(plain, "type"), "text/plain");
    EXPECT_EQ(one(plain, "from"), "Zoë Example <zoe@mail.example>");
}

TEST_F(MailComposer, AnEntryThatIsNotOneAddressIsMarkedAndStopsSend) {
    // Each entry holds a second address, a header marker, a display name or a malformed address.
    // The last one is given its length, 13 + 1 + 5 = 19, so that the text after the zero byte is
    // part of it.
    const std::vector<std::string> bad = {
        "a@example.com?bcc=evil@example.net",
        "a@example.com\nBcc: evil@example.net",
        "a@example.com\r\nevil@example.net",
        "a@example.com,evil@example.net",
        "Anna <a@example.com>",
        "a@example.com evil@example.net",
        "nobody",
        "mailto:?bcc=evil@example.net",
        "a@@example.com",
        "a@example..com",
        std::string("a@example.com\0x@y.z", 19),
    };
    for (const auto& address : bad) {
        SCOPED_TRACE(esc(address));
        EXPECT_FALSE(MFMailIsSingleAddress(address));
        // The recorder is shared by all rounds, so the check for "no result" needs it empty.
        recorder.results.clear();
        auto c = composer();
        // A valid address goes first: one bad entry among good ones is enough to stop the whole
        // send, and the mark belongs to the second entry.
        c->setToRecipients({"ok@example.com", address});
        ASSERT_EQ(c->entries(MFMailComposeViewController::ToField).size(), 2u);
        EXPECT_FALSE(c->entries(MFMailComposeViewController::ToField)[1].valid);
        EXPECT_NE(UIAutomation::screenText().find("\u26A0"), std::string::npos) << UIAutomation::screenText();
        c->send();
        EXPECT_NE(UIAutomation::screenText().find("Invalid Address"), std::string::npos);
        // A refused send isn't a finish: the delegate hears nothing, no file appears, and the
        // composer stays open behind the alert.
        EXPECT_TRUE(recorder.results.empty());
        EXPECT_TRUE(filesUnder(outbox()).empty());
        // The alert is answered before the composer goes, so the next round doesn't find it on the
        // screen.
        ASSERT_TRUE(UIAutomation::chooseAlertButton("OK"));
        c->dismissViewControllerAnimatedCompletion(false);
    }
    for (const auto& good : {"a@example.com", "first.last+tag@sub.example.co.uk", "o'neil@example.ie"}) EXPECT_TRUE(MFMailIsSingleAddress(good)) << good;
}

TEST_F(MailComposer, AMarkerOrLineBreakInAnAddressAddsNoRecipient) {
    if (std::system("/usr/bin/python3 -c 'import email.policy' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    MFMailMessageContents contents;
    contents.fromName = "Owner\r\nBcc: evil@example.net";
    contents.fromAddress = "owner@device.example";
    // Recipients are built here directly, without the composer's own check. Entries that aren't
    // one address are left out, not cut down to their valid part, so one of these three remains.
    contents.to = {"anna@example.com", "x@example.com?bcc=evil@example.net", "y@example.com\nBcc: evil@example.net"};
    contents.cc = {"z@example.com&bcc=evil@example.net"};
    contents.subject = "Hi\r\nBcc: evil@example.net";
    auto text = MFMailMessageText(contents);
    ASSERT_TRUE(text);
    const std::string path = Device::current().libraryDirectory() + "/m.eml";
    std::ofstream(path, std::ios::binary) << *text;
    auto m = readWithPython(path);
    EXPECT_EQ(one(m, "to"), "anna@example.com");
    EXPECT_EQ(one(m, "cc"), "");
    EXPECT_EQ(one(m, "bcc"), "");
    // CR and LF each become a space, which is why there are two. The text stays in the subject but
    // can't begin a header line.
    EXPECT_EQ(one(m, "subject"), "Hi  Bcc: evil@example.net");
    // Searches the raw text as well, which also covers the line break in the sender's name.
    EXPECT_EQ(text->find("\nBcc:"), std::string::npos);
}

TEST_F(MailComposer, ReturnInAFieldAddsTheTypedEntry) {
    auto c = composer();
    EXPECT_EQ(c->entries(MFMailComposeViewController::CcField).size(), 0u);
    ASSERT_TRUE(UIAutomation::tapRow(0, 1)); // Cc
    ASSERT_TRUE(UIAutomation::typeText("carl@example.net"));
    // Return adds the entry and leaves the field ready for the next one, so no further tap is
    // needed before typing again.
    ASSERT_TRUE(UIAutomation::typeText("\n"));
    // A comma doesn't split the text: it becomes a single entry that fails the address check,
    // shown in quotes behind the warning sign.
    ASSERT_TRUE(UIAutomation::typeText("two@example.net, three@example.net"));
    ASSERT_TRUE(UIAutomation::typeText("\n"));
    ASSERT_TRUE(UIAutomation::typeText("\n")); // nothing typed: no entry
    const auto& cc = c->entries(MFMailComposeViewController::CcField);
    ASSERT_EQ(cc.size(), 2u);
    EXPECT_EQ(cc[0].text, "carl@example.net");
    EXPECT_TRUE(cc[0].valid);
    EXPECT_FALSE(cc[1].valid);
    const std::string screen = UIAutomation::screenText();
    EXPECT_NE(screen.find("Cc: carl@example.net, \u26A0\"two@example.net, three@example.net\""), std::string::npos)
        << screen;
}

// The Subject takes one key after another: each changes the title and nothing else, and a
// reload of the form (an address added) keeps the Subject being typed into, its text and its
// caret. Send writes what was typed.
TEST_F(MailComposer, TheSubjectKeepsItsKeysThroughEveryChangeOfTheForm) {
    if (std::system("/usr/bin/python3 -c 'import email.policy' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    auto c = composer();
    ASSERT_TRUE(UIAutomation::tapRow(0, 3)); // Subject
    ASSERT_TRUE(UIAutomation::typeText("Sub"));
    ASSERT_TRUE(UIAutomation::typeText("ject"));
    EXPECT_EQ(c->subject(), "Subject");
    EXPECT_NE(UIAutomation::screenText().find("Navigation: Cancel | Subject | Send"), std::string::npos);
    // The pointer is kept to compare identity later: the same object must still have the focus,
    // not a new field holding the same text.
    auto* field = dynamic_cast<UITextField*>(UIResponder::currentFirstResponder());
    ASSERT_TRUE(field);
    // Puts the caret after "Sub". If the reloads below moved it to the end, the typed words would
    // land after "ject" instead of giving "Sub of theject".
    field->setCaretLocation(3);
    c->setToRecipients({"anna@example.com"}); // reloads the form
    c->addAttachmentDataMimeTypeFileName("x", "application/vcf", "Anna.vcf");
    ASSERT_EQ(UIResponder::currentFirstResponder(), field) << "still typed into";
    ASSERT_TRUE(UIAutomation::typeText(" of the"));
    EXPECT_EQ(c->subject(), "Sub of theject");
    // The text has 14 characters, so a caret set to 100 must come to rest at its end, where " day"
    // is then added.
    field->setCaretLocation(100);
    ASSERT_TRUE(UIAutomation::typeText(" day"));
    c->send();
    ASSERT_TRUE(c->writtenPath());
    EXPECT_EQ(one(readWithPython(*c->writtenPath()), "subject"), "Sub of theject day");
}

TEST_F(MailComposer, TheScreenShowsFieldsBodyAttachmentsAndItsButtons) {
    auto c = composer();
    c->setToRecipients({"anna@example.com"});
    c->setBccRecipients({"bert@example.org"});
    c->setSubject("Cards");
    c->setMessageBodyIsHTML("See the cards.", false);
    // Sizes below a kilobyte are shown in bytes, so 300 stays as it is, while 2560 / 1024 gives
    // 2.5 KB.
    c->addAttachmentDataMimeTypeFileName(std::string(300, 'x'), "application/vcf", "Anna.vcf");
    c->addAttachmentDataMimeTypeFileName(std::string(2560, 'x'), "application/vcf", "Bert.vcf");
    const std::string screen = UIAutomation::screenText();
    for (const char* shown : {"Navigation: Cancel | Cards | Send", "To: anna@example.com", "Cc:", "Bcc: bert@example.org",
                              "Subject: | Cards", "See the cards.", "Anna.vcf (300 bytes)", "Bert.vcf (2.5 KB)"})
        EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
}

TEST_F(MailComposer, CancelOffersDeleteDraftSaveDraftAndCancel) {
    struct Case {
        const char* button;
        // Empty means that the delegate must not be called: Cancel in the sheet just goes back to
        // the composer.
        std::optional<MFMailComposeResult> result;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"Cancel", std::nullopt, {}},
        {"Delete Draft", MFMailComposeResultCancelled, {}},
        {"Save Draft", MFMailComposeResultSaved, {"Drafts/mail-1.eml"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.button);
        // Each round starts without an outbox, so a saved draft is numbered 1 and its folders have
        // to be created again.
        fs::remove_all(outbox());
        recorder.results.clear();
        auto c = composer();
        c->setBccRecipients({"hidden@example.com"});
        ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
        const std::string sheet = UIAutomation::screenText();
        for (const char* b : {"Delete Draft", "Save Draft", "Cancel"}) EXPECT_NE(sheet.find(b), std::string::npos) << sheet;
        ASSERT_TRUE(UIAutomation::chooseAlertButton(k.button));
        if (k.result) {
            ASSERT_EQ(recorder.results.size(), 1u);
            EXPECT_EQ(recorder.results[0].result, *k.result);
        } else {
            EXPECT_TRUE(recorder.results.empty());
        }
        EXPECT_EQ(filesUnder(outbox()), k.files);
        if (!k.files.empty()) {
            std::ifstream in(outbox() + "/" + k.files[0]);
            std::string text((std::istreambuf_iterator<char>(in)), {});
            // A draft keeps its Bcc line, so the hidden recipients aren't lost when it is saved.
            EXPECT_NE(text.find("Bcc: hidden@example.com"), std::string::npos) << text;
        }
        c->dismissViewControllerAnimatedCompletion(false);
    }
}

TEST_F(MailComposer, ADeviceWithoutAMailAccountMakesNoComposer) {
    Device::current().setHasMailAccount(false);
    EXPECT_FALSE(MFMailComposeViewController::canSendMail());
    // make() refuses by returning null, so callers have to test the result. Setting the flag again
    // is enough to get a composer.
    EXPECT_FALSE(MFMailComposeViewController::make());
    Device::current().setHasMailAccount(true);
    EXPECT_TRUE(MFMailComposeViewController::make());
}

TEST_F(MailComposer, TheSenderDefaultsToAReservedDomain) {
    EXPECT_EQ(Device::current().mailAccountName(), "Device Owner");
    EXPECT_EQ(Device::current().mailAccountAddress(), "owner@device.example");
    Device::current().setMailAccount("Anna", "anna@example.com");
    // Reloading shows that setMailAccount stored the account and didn't just change the object in
    // memory.
    Device::current().reload();
    EXPECT_EQ(Device::current().mailAccountAddress(), "anna@example.com");
}

TEST_F(MailComposer, AWriteThatFailsReportsFailedAndLeavesNoFile) {
    auto c = composer();
    c->setToRecipients({"anna@example.com"});
    // Base64 adds a third, so 64 KB becomes about 87 KB, far above the limit of 4096 bytes set
    // below.
    c->addAttachmentDataMimeTypeFileName(std::string(64 * 1024, 'v'), "application/vcf", "big.vcf");
    // A file-size limit below the message's size: the write fails part way.
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file-size limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write call itself fails and the composer can report that.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered; a process may raise it again up to the hard limit without
    // special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    c->send();
    // The limit holds for the whole process, so it is lifted before the checks, which may leave
    // the test early or write output of their own.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    ASSERT_EQ(recorder.results.size(), 1u);
    EXPECT_EQ(recorder.results[0].result, MFMailComposeResultFailed);
    ASSERT_TRUE(recorder.results[0].error);
    EXPECT_EQ(recorder.results[0].error->domain, MFMailComposeErrorDomain);
    EXPECT_EQ(recorder.results[0].error->code, MFMailComposeErrorCodeSendFailed);
    EXPECT_FALSE(recorder.results[0].error->localizedDescription.empty());
    // After a failure there is no path to offer, and whatever had been written before the limit
    // was reached must be gone as well.
    EXPECT_FALSE(c->writtenPath());
    EXPECT_TRUE(filesUnder(outbox()).empty()) << "no message and no temporary file";
}

} // namespace
