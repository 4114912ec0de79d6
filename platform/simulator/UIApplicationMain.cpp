/*
 * Turns the command line into a running simulator and its exit status. The words are parsed into a
 * SimulatorOptions, which first picks the device folder and changes the device's settings and
 * clock, so that seeding, import, export and the application all meet the same prepared device.
 * Import and export return from there; otherwise the delegate is set up, a front is chosen and it
 * runs until it ends. Shutdown then goes in a fixed order: running jobs, place alerts, shown
 * screens, the application. The date functions are used twice, for the form of --now while parsing
 * and for its meaning in the device's own time zone later.
 */
#include "simulator/UIApplicationMain.h"
#include <new>
#include <cstdlib>
#include <iostream>
#include <unistd.h>
#include "foundation/Device.h"
#include <cstdio>
#include "foundation/NSBundle.h"
#include "foundation/NSCalendar.h"
#include "foundation/Dispatch.h"
#include "foundation/NSDateComponents.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSTimeZone.h"
#include "foundation/NSLog.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"
#include "addressbook/ABAddressBook.h"
#include "addressbook/ABStoreFile.h"
#include "corelocation/GeoNamesCityIndex.h"
#include "eventkit/EKEventStore.h"
#include "eventkit/EKLocationAlarmMonitor.h"
#include "simulator/DemoDevice.h"
#include "simulator/ImportExport.h"
#include "simulator/ScriptFront.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIApplication.h"
#include "uikit/UINib.h"

namespace {

const char* kUsage =
    "usage: quillbook [run|script FILE|import FILE...|export DIR] [--device DIR] [--tablet]\n"
    "                 [--system-version V] [--language LANG] [--front window|terminal|headless]\n"
    "                 [--demo] [--now DATE]\n";

const char* kHelp =
    "  run                      the application in a window, or in the terminal without a display:\n"
    "                           commands at a prompt, or one a line from a pipe or a file; the end\n"
    "                           of the input quits (a window reads a pipe too). In the window the\n"
    "                           mouse is the finger; keys: F12 screenshot, Escape back, Ctrl+R\n"
    "                           or F5 rotate, Ctrl+M or F6 memory warning\n"
    "  script FILE              run the commands of FILE headless (exit 0 when every line ran)\n"
    "  import FILE.vcf...       the contacts of each file into the device, each file reported\n"
    "                           (--source NAME: into that source)\n"
    "  import FILE.ics...       the events and to-dos of each file into the device (--calendar\n"
    "                           NAME: into that calendar and reminder list; --subscribed: made\n"
    "                           read-only)\n"
    "  export DIR               the device's contacts into DIR/contacts.vcf and each calendar\n"
    "                           into DIR/NAME.ics (--contacts FILE.vcf: the contacts into that\n"
    "                           file; --calendar NAME FILE.ics: that calendar into that file)\n"
    "  --device DIR             the device folder (made with defaults on first use)\n"
    "  --tablet                 a tablet (768x1024) instead of a phone (320x480); like\n"
    "                           --system-version and --language it is kept in the device for\n"
    "                           later runs\n"
    "  --system-version V       the system version: one to three numbers joined by dots, such as\n"
    "                           5.1 or 6.0 (from 6.0 on, the system asks before an application\n"
    "                           reads the contacts)\n"
    "  --language LANG          the device's first preferred language, such as ja\n"
    "  --front NAME             window, terminal or headless (reads no input; runs until it is\n"
    "                           interrupted)\n"
    "  --demo                   the device gets the demo address book and the demo calendars\n"
    "                           (events, birthdays and reminder lists), each once and only\n"
    "                           while its store is empty, before any command\n"
    "  --now DATE               the platform clock stands at DATE (2026-12-18 or\n"
    "                           2026-12-18T09:30, the device's time zone)\n"
    "  --help, -h               this text\n";

// Goes to standard error, so standard output stays free of it.
const char* kHeadlessNote =
    "quillbook: the headless front reads no input; it runs until it is interrupted (Ctrl-C) or\n"
    "           killed. Use --front terminal to give it commands.\n";

// One to three numbers of at most three digits, joined by dots: 6, 5.1, 7.1.2.
bool isVersion(const std::string& v) {
    size_t parts = 0, start = 0;
    for (;;) {
        size_t dot = v.find('.', start);
        std::string part = v.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return false;
        if (++parts > 3) return false;
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

// Checks the shape only, 2 to 8 ASCII letters, '-' or '_': "ja" and "pt-BR" pass, and so does a
// code no language has. Digits are refused.
bool isLanguage(const std::string& l) {
    if (l.size() < 2 || l.size() > 8) return false;
    for (char c : l)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_')) return false;
    return true;
}

// Only an exact match gets a region: "ja" becomes "ja_JP", while "pt-BR" is not in the table and
// comes back unchanged as the locale identifier.
std::string localeForLanguage(const std::string& lang) {
    static const std::pair<const char*, const char*> regions[] = {
        {"en", "en_US"}, {"ja", "ja_JP"}, {"de", "de_DE"}, {"fr", "fr_FR"}, {"es", "es_ES"}, {"it", "it_IT"},
        {"zh", "zh_CN"}, {"ko", "ko_KR"}, {"nl", "nl_NL"}, {"sv", "sv_SE"}, {"pt", "pt_BR"}, {"ru", "ru_RU"}};
    for (auto& [l, loc] : regions)
        if (lang == l) return loc;
    return lang;
}

// The script command wins over --front, then a front that was named, then the guess from the
// environment. The result may be null when Front::make has no such front; the caller turns that
// into a message and status 2.
std::unique_ptr<Front> chooseFront(const SimulatorOptions& o) {
    if (o.command == "script") return std::make_unique<ScriptFront>(o.scriptPath);
    std::string name = o.front;
    if (name.empty()) {
        // Only the presence of the variables counts: DISPLAY set to an empty text is still a
        // display.
        bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
        // Asking hasFront here lets a build without the window front fall back to the terminal; a
        // window asked for by name gets no such fallback.
        name = display && Front::hasFront("window") ? "window" : "terminal";
    }
    if (name == "terminal") return std::make_unique<TerminalFront>();
    if (name == "headless") std::cerr << kHeadlessNote;
    return Front::make(name, o);
}

} // namespace

// Takes YYYY-MM-DD, meaning midnight, or YYYY-MM-DDTHH:MM, read as a clock time in the zone. Any
// other text, or a day that does not exist, gives nullopt.
std::optional<NSDate> SimulatorParseNow(const std::string& text, const std::string& zoneName) {
    int y, mo, d, h = 0, mi = 0, n = 0;
    bool ok = false;
    // %n stores how many characters were read and is not counted in the result. "2026-12-18T09:30"
    // gives 5 fields and n = 16, its whole size; with one more character at the end there are
    // still 5 fields, but 16 is not 17, so the text is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &y, &mo, &d, &h, &mi, &n) == 5 && n == (int)text.size())
        ok = true;
    else if (n = 0, std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &n) == 3 && n == (int)text.size())
        ok = true, h = 0, mi = 0;
    // The checks below zero are needed because %2d also reads a sign: "T-1:30" gives h = -1. Days
    // up to 31 pass here in any month; the month's real length is tested by reading the date back.
    if (!ok || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || h < 0 || mi < 0) return std::nullopt;
    NSDateComponents c;
    c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = 0;
    c.timeZone = NSTimeZone::timeZoneWithName(zoneName);
    // A zone name that is not known falls back to the default zone instead of failing.
    if (!c.timeZone) c.timeZone = NSTimeZone::defaultTimeZone();
    auto date = c.date();
    if (!date) return std::nullopt;
    // A day the month does not have is no date.
    auto back = NSCalendar::currentCalendar()->componentsInTimeZoneFromDate(c.timeZone, *date);
    // February 30 of 2026, carried over into March, would come back as March 2 and is refused. The
    // hour is not compared, so a time skipped by a clock change passes here; SimulatorDateRefusal
    // is what finds it.
    if (back.day != d || back.month != mo) return std::nullopt;
    return date;
}

// Gives a message for a day that is not in the calendar or a time the zone's clocks skip. Nullopt
// means only that there is nothing of that kind to say: malformed text and clock times out of
// range get it too, so a caller must still parse the text.
std::optional<std::string> SimulatorDateRefusal(const std::string& text, const std::string& zoneName) {
    int y, mo, d, h, mi, n = 0;
    char sep = 0;
    // %c matches any character, so the separator is tested afterwards. A space is accepted here as
    // well as the T, unlike in SimulatorParseNow.
    const bool withTime = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &n) == 6 &&
                          (sep == ' ' || sep == 'T') && n == (int)text.size();
    if (!withTime && !(n = 0, std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &n) == 3 && n == (int)text.size()))
        return std::nullopt;
    if (withTime && (h > 23 || mi > 59 || h < 0 || mi < 0)) return std::nullopt;
    const std::string day = text.substr(0, 10);
    // The day is tried in UTC, which has no clock changes, so a zone that skips midnight is not
    // mistaken for a missing day.
    if (mo < 1 || mo > 12 || !SimulatorParseNow(day, "UTC")) return "There is no day " + day;
    // The moment the clock reading would be, read back in the zone: another reading was skipped.
    char wall[32];
    // Rebuilt with padding and a T, so that SimulatorParseNow accepts it and it can be compared as
    // text with the formatter's output. A date alone is judged by its midnight.
    std::snprintf(wall, sizeof wall, "%04d-%02d-%02dT%02d:%02d", y, mo, d, withTime ? h : 0, withTime ? mi : 0);
    const std::optional<NSDate> moment = SimulatorParseNow(wall, zoneName);
    if (!moment) return std::nullopt;
    NSDateFormatter back;
    back.setDateFormat("yyyy-MM-dd'T'HH:mm");
    back.setTimeZone(NSTimeZone::timeZoneWithName(zoneName));
    // In America/New_York the clocks go from 02:00 to 03:00 on 2026-03-08, so 2026-03-08T02:30
    // cannot read back as itself. The message is then "There is no 02:30 on 2026-03-08 in
    // America/New_York: the clocks skip it".
    if (back.stringFromDate(*moment) == wall) return std::nullopt;
    return "There is no " + (withTime ? text.substr(11) + " on " + day : "midnight on " + day) + " in " + zoneName +
           ": the clocks skip it";
}

std::string SimulatorDefaultDeviceFolder() {
    const char* home = std::getenv("HOME");
    // With HOME unset or empty the device folder lies under the current directory.
    std::string base = home && *home ? home : ".";
    return base + "/.local/share/quillbook/device";
}

// Reads the words from left to right and stops at the first error; the options may then be partly
// filled. The simulator's own options are matched before the command's, so --device works on
// either side of import or export.
bool SimulatorParseCommandLine(const std::vector<std::string>& args, SimulatorOptions& o, std::string* error) {
    auto fail = [&](const std::string& m) {
        if (error) *error = m;
        return false;
    };
    bool haveCommand = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word as the option's value, whatever it looks like, and moves i past it.
        // False when the option is the last word.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            // Parsing goes on, so an error in a later word is reported instead of the help.
            o.help = true;
        } else if (a == "--device") {
            // An empty folder is refused because UIApplicationMain reads an empty deviceFolder as
            // "not given" and would use the default one.
            if (!value(o.deviceFolder) || o.deviceFolder.empty()) return fail("--device needs a folder");
        } else if (a == "--tablet") {
            o.tablet = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--system-version") {
            if (!value(o.systemVersion) || !isVersion(o.systemVersion)) return fail("--system-version needs a version of one to three numbers joined by dots, such as 5.1 or 6.0");
        } else if (a == "--language") {
            if (!value(o.language) || !isLanguage(o.language)) return fail("--language needs a language code such as ja");
        } else if (a == "--now") {
            // UTC serves only to check the form: a --device may still follow, so the device's zone
            // is not known yet.
            if (!value(o.now) || !SimulatorParseNow(o.now, "UTC")) return fail("--now needs a date such as 2026-12-18 or 2026-12-18T09:30");
        } else if (a == "--front") {
            if (!value(o.front) || (o.front != "window" && o.front != "terminal" && o.front != "headless"))
                return fail("--front is one of window, terminal, headless");
        } else if (a.rfind("--", 0) == 0 && (o.command == "import" || o.command == "export")) {
            // Passed on unchecked, and its value follows as a plain word: "import --source Work
            // a.vcf" leaves --source, Work and a.vcf in commandArgs, in that order.
            o.commandArgs.push_back(a);  // the command's own options (--source, --contacts)
        } else if (a.rfind("--", 0) == 0) {
            return fail("unknown option " + a);
        } else if (!haveCommand) {
            if (a != "run" && a != "script" && a != "import" && a != "export") return fail("unknown command " + a);
            o.command = a;
            haveCommand = true;
            // The file must come directly after the word script; "script --demo FILE" is refused,
            // while "script FILE --demo" is accepted.
            if (a == "script" && (!value(o.scriptPath) || o.scriptPath.rfind("--", 0) == 0))
                return fail("script needs a file");
        } else if (o.command == "import" || o.command == "export") {
            o.commandArgs.push_back(a);
        } else {
            // Reached by a second plain word after run, or by one more after the script's file.
            return fail("unexpected word " + a);
        }
    }
    return true;
}

// Returns 2 for a command line that cannot be used or a front that is not built in, 1 when memory
// runs out in an import or export or when there is no delegate, and otherwise the status of the
// command or the front.
int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    SimulatorOptions options;
    std::string error;
    if (!SimulatorParseCommandLine(args, options, &error)) {
        std::cerr << "quillbook: " << error << "\n" << kUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kUsage << kHelp;
        return 0;
    }

    const std::string folder = options.deviceFolder.empty() ? SimulatorDefaultDeviceFolder() : options.deviceFolder;
    // A time the device's clocks skip is refused before the device folder is touched.
    if (!options.now.empty())
        if (std::optional<std::string> why = SimulatorDateRefusal(options.now, Device::timeZoneNameInFolder(folder))) {
            std::cerr << "quillbook: --now: " << *why << "\n";
            return 2;
        }
    // The folder is chosen before Device::current() is asked for, so the settings below go to that
    // device.
    Device::useFolder(folder);
    Device& device = Device::current();
    // Only options that were given are set; a run without them leaves the device's values as they
    // are.
    if (options.tablet) device.setIdiom(DeviceIdiom::Tablet);
    if (!options.systemVersion.empty()) device.setSystemVersion(options.systemVersion);
    if (!options.language.empty()) {
        device.setPreferredLanguages({options.language});
        device.setLocaleIdentifier(localeForLanguage(options.language));
    }

    // Now the text is read in the device's own zone. The clock is pinned before the demo data, the
    // commands and the launch, so whatever they ask of PlatformClock is answered with DATE.
    if (!options.now.empty()) {
        auto now = SimulatorParseNow(options.now, device.timeZoneName());
        if (now) PlatformClock::pin(*now);
    }

    // Said once, before anything else: nothing of this run will be kept (export only reads).
    if (device.isReadOnly() && options.command != "export")
        std::cerr << "quillbook: the device in " << device.folder()
                  << " is read-only: its contacts, events and reminders show, but changes will not be kept\n";
    // A store file of its own that may only be read, on a device that may be written.
    struct StoreFile {
        std::string path;
        const char* what;
        const char* shows;
    };
    // Skipped for a read-only device, whose warning above covers both stores. A store file that
    // does not exist yet is passed over too.
    if (!device.isReadOnly() && options.command != "export")
        for (const StoreFile& f : {StoreFile{ABAddressBookStorePath(), "address book", "its contacts show"},
                                   StoreFile{EKEventStoreStorePath(), "calendar", "its events and reminders show"}})
            if (access(f.path.c_str(), F_OK) == 0 && ABStoreFile::mayOnlyRead(f.path))
                std::cerr << "quillbook: the " << f.what << " store " << f.path << " is read-only: " << f.shows
                          << ", but changes to them will not be kept\n";

    // Every command seeds what the demo still owes the device, before it reads or writes.
    if (options.demo) {
        // Holds the reason on failure and the news on success; an empty one after success prints
        // nothing. A failed seeding does not end the run.
        std::string report;
        if (!seedDemoDeviceIfNew(NSBundle::mainBundle().resourcePath() + "/demo", &report))
            std::cerr << "quillbook: " << report << "\n";
        else if (!report.empty())
            std::cout << report << "\n";
    }

    // Both commands return here, before a UIApplication or a front is made.
    if (options.command == "import" || options.command == "export") {
        // An input too large for the memory ends the command with a message, not the process.
        try {
            return options.command == "import" ? simulatorImport(options.commandArgs)
                                               : simulatorExport(options.commandArgs);
        } catch (const std::bad_alloc&) {
            std::cerr << "quillbook: there is not enough memory to " << options.command << " this\n";
            return 1;
        }
    }

    // The name is only reported, not used: UIApplication runs in any case.
    if (principalClassName && std::string(principalClassName) != "UIApplication")
        NSLog(std::string("Unknown application class ") + principalClassName + "; using UIApplication");
    UIApplication& app = UIApplication::sharedApplication();
    UIAlertView::installAsPromptPresenter();

    // Declared outside the branch so that the list lasts through the front's run and the shutdown.
    UINibObjects topLevel;
    // A main interface takes precedence, and delegateClassName is then not looked at. The
    // interface gets the application as its owner and has to give it a delegate; the check below
    // covers both ways.
    if (UIInterfaceBuilderRegistry::hasBuilder("MainWindow")) {
        topLevel = loadNibNamedOwnerOptions(NSBundle::mainBundle(), "MainWindow", &app);
    } else if (delegateClassName) {
        app.setDelegate(UIApplication::makeDelegateOfClass(delegateClassName));
    }
    if (!app.delegate()) {
        std::cerr << "quillbook: no main interface and no application delegate"
                  << (delegateClassName ? std::string(" named ") + delegateClassName : std::string()) << "\n";
        return 1;
    }

    // Chosen before finishLaunching, so a front that is missing ends the run before the
    // application launches.
    std::unique_ptr<Front> front = chooseFront(options);
    if (!front) {
        std::cerr << "quillbook: the " << options.front << " front is not built in\n";
        return 2;
    }
    // Stays in scope until the return, so it spans the wait for jobs and the closing of the
    // screens as well as the front's run.
    Front::EndOnSignals endOnSignals;
    // What the application could not save is told on its screen, and also on standard error,
    // where a script's caller or a person at the terminal reads it.
    app.setFailureObserver([](const std::string& text) { std::cerr << "quillbook: " << text << "\n"; });
    // Comes after the failure observer is set, so a failure during the launch reaches standard
    // error too.
    app.finishLaunching();
    // The platform's own service of place alerts of reminders. The geocoder's city index is
    // built when a place is first searched, not here: most runs search none.
    Ref<EKLocationAlarmMonitor> placeAlerts = EKLocationAlarmMonitor::startWithStore(EKEventStore::make());
    // An interrupted terminal front returns 130 here; the shutdown below runs all the same.
    int status = front->run();
    // A job still running when the front ends (a find, a removal, a merge, a backup queued on a
    // work queue) works on the stores and on objects that the end of the process takes down: it
    // ends first, and its end is handled on the main thread as usual.
    const auto jobsEnded = [] { return NSThread::runningDetachedThreads() == 0 && dispatch_outstanding_blocks() == 0; };
    if (!jobsEnded()) {
        std::cerr << "quillbook: waiting for the running job to end\n";
        // The limit is for one turn only: the loop calls again until the jobs have ended, so the
        // whole wait has no bound.
        while (!runMainLoopUntil(jobsEnded, 60)) {
        }
        runMainLoopUntilIdle(5);
    }
    placeAlerts->stop();
    // The screens on show disappear before the end, as they would when closed: a screen that
    // keeps its values when it disappears (the Settings tab, the label pickers) keeps them.
    app.endShownScreens();
    // Gives work that the disappearing screens put on the main loop a chance to run before the
    // application terminates.
    runMainLoopUntilIdle(5);
    app.terminate();
    // A script whose run met such a failure (its last screens' own saves included) did not do
    // all it said.
    if (options.command == "script" && status == 0 && app.reportedFailureCount() > 0) status = 1;
    // Only a status of 0 is raised to 1 for a script; a failure status from the front is passed on
    // unchanged.
    return status;
}
