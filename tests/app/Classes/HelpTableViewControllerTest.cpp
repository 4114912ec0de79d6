// The help-document viewer over the bundle's four documents, its empty page for what it
// cannot show, and the build tool that makes the documents from their text sources.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include "Classes/HelpTableViewController.h"
#include "Classes/InfoTableViewController.h"
#include "Classes/MyUtilities.h"
#include "LaunchFixture.h"
#include "foundation/NSLog.h"
#include "support/TemporaryFolder.h"
#include "uikit/UINavigationController.h"
#include "uikit/UIWebView.h"

namespace {

// Opens help documents through the running application and compares what the web view holds with
// the expected title, text and log lines; a second fixture runs the separate build tool on small
// sources and reads its output back. In the viewer tests a launched application comes first, then
// open() presents the viewer over the Help tab and close() dismisses it, so that the next key
// starts from the same screen. Log lines are gathered in one string shared by the fixture and the
// tests, which is how a document that could not be shown is noticed.
class HelpViewer : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        launch();
        closeWelcome();
        // Capturing starts after the launch and the welcome screen, so log holds what the viewer
        // writes and a test can expect it to be empty.
        NSLogSetCapture([this](const std::string& line) { log += line + "\n"; });
    }
    void TearDown() override {
        // The capture lambda holds this fixture's pointer, so it is removed before the fixture
        // goes away; a later log line would otherwise write into a destroyed string.
        NSLogSetCapture(nullptr);
        LaunchFixture::TearDown();
    }

    // Opens the viewer for `key` over the Help tab, as the events list's help button does,
    // and waits for the document.
    HelpTableViewController* open(const std::string& key) {
        UIViewController& presenting = *QuillbookAppDelegate::shared()->theInfoViewController;
        MyUtilities::loadHelpViewControllerForTypeOfHelp(presenting, key);
        UIAutomation::waitUntilIdle(5);
        // The viewer comes wrapped in a navigation controller. If nothing was presented, or the
        // top screen is of another class, the result is null, which is why callers assert on it
        // before use.
        auto* nav = dynamic_cast<UINavigationController*>(presenting.navigationController()->presentedViewController());
        return nav ? dynamic_cast<HelpTableViewController*>(nav->topViewController()) : nullptr;
    }
    void close() {
        // A failed ASSERT returns from close() alone, not from the calling test, which then goes
        // on with the viewer still open.
        ASSERT_TRUE(UIAutomation::tapBarButton("Cancel"));
        UIAutomation::waitUntilIdle(5);
    }

    std::string log;
};

TEST_F(HelpViewer, EachKeyShowsItsOwnDocument) {
    struct Case {
        std::string key, title, text;
    };
    // The four keys share one viewer class, so each row pairs a key with a title and a sentence of
    // its document; a key mapped to the wrong document fails on one of them.
    for (const Case& c : std::vector<Case>{
             {"allContactsView", "All Contacts", "Swipe over a contact to delete it."},
             {"groupviewhelp", "Groups and group messages", "\"Email\" on a group's row sends one mail"},
             {"tandemGroupGeneralhelp", "Guide and FAQ", "Which contact of an exact duplicate set is kept?"},
             {"almanacPackHelp", "Guide and FAQ: calendar and reminder tools", "The ToDo tab shows the reminders"},
         }) {
        HelpTableViewController* help = open(c.key);
        ASSERT_TRUE(help && help->webView) << c.key;
        EXPECT_EQ(help->webView->documentTitle(), c.title) << c.key;
        EXPECT_NE(help->webView->documentText().find(c.text), std::string::npos)
            << c.key << ":\n" << help->webView->documentText();
        // The text above comes from the web view's document, this one from the drawn screen.
        // Twenty characters are enough: for the first row that is "Swipe over a contact", so a
        // line break after that point does no harm.
        EXPECT_TRUE(screenShows(c.text.substr(0, 20))) << UIAutomation::screenText();
        close();
    }
    // Checked once after the loop, so a log line from any of the four documents fails the test.
    EXPECT_EQ(log, "");
}

// The calendar guide's headings are drawn as headings, and its paragraphs say what the
// screens do: the events filter has From and To, the ToDo tab's four groups.
TEST_F(HelpViewer, TheCalendarGuidesHeadingsAndWhatItSaysOfTheScreens) {
    HelpTableViewController* help = open("almanacPackHelp");
    ASSERT_TRUE(help && help->webView);
    std::vector<std::string> headings;
    std::string paragraphs;
    // Blocks are split by their heading flag, so a heading drawn as plain text would be missing
    // from the first list and turn up in the paragraphs.
    for (const UIWebViewTextBlock& b : help->webView->textBlocks()) {
        if (b.heading) headings.push_back(b.text);
        else paragraphs += b.text + "\n";
    }
    // The whole list is compared, so a heading added, dropped or moved in the guide's source has
    // to be changed here too. The document's title counts as the first heading.
    EXPECT_EQ(headings, (std::vector<std::string>{"Guide and FAQ: calendar and reminder tools", "Duplicate events",
                                                  "The events list", "Repeats and alerts", "Dates of contacts",
                                                  "Reminders", "Frequently asked questions"}));
    for (const char* said : {"choose the first and last day (From and To)",
                             "grouped under Past due, Today, Upcoming and Completed; a reminder without a due date is "
                             "listed under Today."})
        EXPECT_NE(paragraphs.find(said), std::string::npos) << said;
    // Wordings that must not appear in the guide's paragraphs. They are searched in the paragraphs
    // alone, so a heading with these words would not be noticed.
    for (const char* unsaid : {"dates and calendars", "without a date."})
        EXPECT_EQ(paragraphs.find(unsaid), std::string::npos) << unsaid;
    close();
}

TEST_F(HelpViewer, AnUnknownKeyShowsAnEmptyPageAndIsLogged) {
    HelpTableViewController* help = open("noSuchHelp");
    ASSERT_TRUE(help && help->webView);
    // The viewer still opens for a key it does not know; the page stays empty and the key's name
    // goes to the log.
    EXPECT_EQ(help->webView->documentText(), "");
    EXPECT_NE(log.find("noSuchHelp"), std::string::npos) << log;
    close();
}

// A bundle whose documents are missing or broken: each key leaves an empty page and a log line.
TEST_F(HelpViewer, MissingAndBrokenDocumentsShowAnEmptyPageAndAreLogged) {
    // Three ways to fail: the groupviewhelp page is not written at all, one archive is no property
    // list, and the other is a valid binary property list without a main resource.
    TemporaryFolder bundle;
    bundle.write("Guide and FAQ.webarchive", "<html>not a property list</html>");
    ASSERT_TRUE(PlistValue(PlistValue::Dictionary{{"WebSubresources", PlistValue::Array{}}})
                    .writeToFile(bundle.file("Guide and FAQ Almanac Pack.webarchive"), true, PlistValue::Format::Binary));
    // The member initializer reads the old path before the constructor body sets the new one.
    // Being declared after the folder, swap is destroyed first, so the bundle path is back before
    // the folder is removed, also when an ASSERT leaves the test early.
    struct BundleSwap {
        std::string original = NSBundle::mainBundle().resourcePath();
        explicit BundleSwap(const std::string& path) { NSBundle::mainBundle().setResourcePath(path); }
        ~BundleSwap() { NSBundle::mainBundle().setResourcePath(original); }
    } swap(bundle.path());
    struct Case {
        std::string key, logged;
    };
    for (const Case& c : std::vector<Case>{{"groupviewhelp", "groupviewhelp.html"},
                                           {"tandemGroupGeneralhelp", "Guide and FAQ.webarchive"},
                                           {"almanacPackHelp", "Guide and FAQ Almanac Pack.webarchive"}}) {
        // Cleared for each key, so the file name looked for below was logged by this opening and
        // not by an earlier one.
        log.clear();
        HelpTableViewController* help = open(c.key);
        ASSERT_TRUE(help && help->webView) << c.key;
        EXPECT_EQ(help->webView->documentText(), "") << c.key;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.key << ": " << log;
        close();
    }
}

// The build tool, run on a source of its own.
class HelpDocumentTool : public ::testing::Test {
protected:
    static std::string tool() { return std::string(QB_BINARY_DIR) + "/app/quillbook_help_pdf"; }
    // Returns what std::system gives, which is a wait status and not the plain exit code: on Linux
    // an exit code of 1 arrives as 256. Tests therefore compare it with 0 and nothing else.
    int run(const std::string& source, const std::string& output) {
        // The single quotes keep names with spaces, such as "Guide and FAQ.txt", in one argument;
        // a path given here must not contain a single quote itself.
        const std::string command = "'" + tool() + "' '" + source + "' '" + output + "' 2>/dev/null";
        return std::system(command.c_str());
    }
    // A file that cannot be opened reads as an empty string, so a missing output shows up as a
    // failed search in the caller.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    TemporaryFolder folder;
};

TEST_F(HelpDocumentTool, HTMLEscapesTheTextOfTheSource) {
    // The first line becomes both the page title and the h1, "## " starts an h2, and a blank line
    // ends a paragraph. The last two lines have no blank line between them, so they are joined by
    // a space into one p.
    const std::string source = folder.write("doc.txt",
        "Tips & <tricks>\n\n## \"Quotes\" & 'marks'\n\nA <b>bold</b> claim:\n5 > 3 & 2 < 4.\n");
    ASSERT_EQ(run(source, folder.file("doc.html")), 0);
    const std::string html = read(folder.file("doc.html"));
    EXPECT_NE(html.find("<title>Tips &amp; &lt;tricks&gt;</title>"), std::string::npos) << html;
    EXPECT_NE(html.find("<h1>Tips &amp; &lt;tricks&gt;</h1>"), std::string::npos) << html;
    EXPECT_NE(html.find("<h2>&quot;Quotes&quot; &amp; &#39;marks&#39;</h2>"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>A &lt;b&gt;bold&lt;/b&gt; claim: 5 &gt; 3 &amp; 2 &lt; 4.</p>"), std::string::npos) << html;
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    // What the web view shows is the source's own text.
    std::string title;
    // The way back: the escaped page goes through the web view's own text reader, so escaping
    // twice would show here as a visible &amp;amp; or &amp;lt;.
    const std::string text = UIWebViewTextFromHTML(html, &title);
    EXPECT_EQ(title, "Tips & <tricks>");
    EXPECT_NE(text.find("A <b>bold</b> claim: 5 > 3 & 2 < 4."), std::string::npos) << text;
}

TEST_F(HelpDocumentTool, AWebArchiveReadsBackWithPythonsPlistlib) {
    // The exit status is not 0 when the interpreter or the module is absent, and the test is then
    // skipped, not failed.
    if (std::system("/usr/bin/python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "/usr/bin/python3 is not installed";
    const std::string source = folder.write("Guide and FAQ.txt", "Guide & FAQ\n\nÜber <alles>.\n");
    const std::string archive = folder.file("Guide and FAQ.webarchive");
    ASSERT_EQ(run(source, archive), 0);
    const std::string report = folder.file("report.txt");
    // Naming FMT_BINARY makes plistlib read the file as a binary property list, so an XML one
    // would raise an error and fail the ASSERT on the exit status. The type name is printed to
    // prove that the page is stored as data and not as a string.
    const std::string command =
        "/usr/bin/python3 -c 'import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],\"rb\"),fmt=plistlib.FMT_BINARY)\n"
        "m=d[\"WebMainResource\"]\n"
        "print(m[\"WebResourceMIMEType\"]); print(m[\"WebResourceTextEncodingName\"]); print(m[\"WebResourceURL\"])\n"
        "print(type(m[\"WebResourceData\"]).__name__); sys.stdout.write(m[\"WebResourceData\"].decode(\"utf-8\"))' '" +
        archive + "' > '" + report + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string out = read(report);
    // A search from position 0 that must give 0 is a test for a prefix. The resource's address
    // ends in .html although the archive does not, and its spaces are written as %20.
    EXPECT_EQ(out.rfind("text/html\nUTF-8\nfile:///Guide%20and%20FAQ.html\nbytes\n", 0), 0u) << out;
    EXPECT_NE(out.find("<h1>Guide &amp; FAQ</h1>"), std::string::npos) << out;
    EXPECT_NE(out.find("<p>Über &lt;alles&gt;.</p>"), std::string::npos) << out;
}

// Three failures: an extension the tool does not know, a source that is not there, and an output
// folder that does not exist. The first two also check that no output file is left behind.
TEST_F(HelpDocumentTool, AnUnknownOutputTypeOrAnUnreadableSourceFailsAndWritesNothing) {
    const std::string source = folder.write("doc.txt", "Title\n");
    EXPECT_NE(run(source, folder.file("doc.rtf")), 0);
    EXPECT_FALSE(std::ifstream(folder.file("doc.rtf")).good());
    EXPECT_NE(run(folder.file("missing.txt"), folder.file("doc.html")), 0);
    EXPECT_FALSE(std::ifstream(folder.file("doc.html")).good());
    EXPECT_NE(run(source, folder.file("no-such-folder/doc.webarchive")), 0);
}

} // namespace
