/*
 * Runs text commands against the application's user interface, one line at a time. runFile loads a
 * script and cuts it into lines, runLines hands them to execute in order and stops at the first
 * failure, and execute splits a line into words and mostly calls the UIAutomation function that
 * fits the first word. Each command yields a ScriptCommandResult: success, a wish to quit, and a
 * text that is output or an error. Work posted to the main loop is run after most commands, so
 * that the next line meets the updated screen; wait, grant, deny and location also wait for jobs.
 */
#include "simulator/ScriptRunner.h"
#include "simulator/Front.h"
#include "uikit/UIRenderer.h"
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include "addressbook/ABAddressBook.h"
#include "corelocation/CLLocationManager.h"
#include "foundation/Device.h"
#include "foundation/Dispatch.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"
#include "simulator/UIApplicationMain.h"
#include "uikit/UIApplication.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIAlertView.h"
#include "uikit/UIAutomation.h"
#include "uikit/UIKitLocalizedString.h"
#include "uikit/UIOverlayStack.h"

namespace {

// The middle value is the quit flag. It stays false here, so a user interface action does not end
// the script by itself.
ScriptCommandResult fromAutomation(const UIAutomationResult& r) { return {r.ok, false, r.message}; }

// The screen's text is taken when the failure is built, so it shows the state at that moment.
// Mistakes in the line itself pass false, as the screen has no bearing on them. withAnswerHint
// searches for the same "--- on screen ---" heading, so the two must stay alike.
ScriptCommandResult failure(const std::string& message, bool withScreen = true) {
    return {false, false, withScreen ? message + "\n--- on screen ---\n" + UIAutomation::screenText() : message};
}

// Takes digits only, so a sign or a space is refused and the value is never negative. On failure
// out is left as it was.
bool parseIndex(const std::string& s, long& out) {
    // Nine digits keep stol from overflowing even where long has 32 bits: 999999999 is below
    // 2147483647.
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    out = std::stol(s);
    return true;
}

// A whole or decimal number of points, with an optional sign.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty() || s.size() > 12) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    bool digits = false, dot = false;
    // Exponents, letters and a second dot are refused, so stod reads the whole text: "-12.5" and
    // ".5" pass, "1e3" and "1.2.3" do not.
    for (size_t j = i; j < s.size(); ++j) {
        if (s[j] >= '0' && s[j] <= '9') digits = true;
        else if (s[j] == '.' && !dot) dot = true;
        else return false;
    }
    // A lone sign or dot gets through the loop, and stod would throw on it.
    if (!digits) return false;
    out = std::stod(s);
    return true;
}

// The buttons of the alert or action sheet on top; none when neither shows.
std::vector<std::string> overlayButtons(std::string* kind = nullptr) {
    std::vector<std::string> titles;
    // Only the topmost overlay is looked at. With none there the pointer is null, both casts give
    // null, and the list stays empty with kind untouched.
    const Ref<UIView> top = UIOverlayStack::top();
    if (auto* alert = dynamic_cast<UIAlertView*>(top.get())) {
        for (long i = 0; i < alert->numberOfButtons(); ++i) titles.push_back(alert->buttonTitleAtIndex(i));
        if (kind) *kind = "alert";
    } else if (auto* sheet = dynamic_cast<UIActionSheet*>(top.get())) {
        for (long i = 0; i < sheet->numberOfButtons(); ++i) titles.push_back(sheet->buttonTitleAtIndex(i));
        if (kind) *kind = "action sheet";
    }
    return titles;
}

// `alert "OK"`, with the quotes and backslashes a title needs.
std::string alertCommand(const std::string& title) {
    // The reverse of what splitWords does inside quotes, so a printed hint can be given back as a
    // command: the title Say "Hi" becomes alert "Say \"Hi\"".
    std::string quoted;
    for (char c : title) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return "alert \"" + quoted + "\"";
}

// The commands that answer the alert or action sheet on top ("alert \"OK\" or alert
// \"Cancel\""); empty when neither shows.
std::string answeringCommands() {
    // The first title gets no separator and the last gets " or ", so A, B and C read: alert "A",
    // alert "B" or alert "C". The test for the first comes before the one for the last, which
    // keeps a single title free of " or ".
    std::string out;
    const std::vector<std::string> titles = overlayButtons();
    for (size_t i = 0; i < titles.size(); ++i)
        out += (i == 0 ? "" : i + 1 == titles.size() ? " or " : ", ") + alertCommand(titles[i]);
    return out;
}

// The size test comes first because std::equal reads as many bytes of b as a has. The casts are
// needed since tolower is undefined for negative values, which the bytes of non-ASCII letters can
// be. Bytes are compared one by one, so a multi-byte letter is not folded as a whole.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

// A failure while an alert or action sheet is on top names the commands that answer it: the one
// that chooses `tapped` when that is one of its buttons, else all of them.
ScriptCommandResult withAnswerHint(ScriptCommandResult r, const std::string& tapped = {}) {
    if (r.ok) return r;
    std::string kind;
    // The buttons are read after the command has run, so the hint also covers an alert that the
    // command itself brought up.
    const std::vector<std::string> titles = overlayButtons(&kind);
    if (titles.empty()) return r;
    std::string hint = "The " + kind + " on top is answered with " + answeringCommands();
    for (const std::string& title : titles)
        if (!tapped.empty() && sameIgnoringCase(tapped, title))
            hint = "To choose the " + kind + "'s button \"" + title + "\", use " + alertCommand(title);
    // The hint goes in front of the screen's text, next to the error it belongs to; a message
    // without that text gets it at the end.
    const size_t screen = r.message.find("\n--- on screen ---");
    if (screen == std::string::npos) r.message += "\n" + hint;
    else r.message.insert(screen, "\n" + hint);
    return r;
}

// Whether a job or its hand-over to the main queue is under way.
bool jobsRunning() { return NSThread::runningDetachedThreads() > 0 || dispatch_outstanding_blocks() > 0; }

// Lets posted work (appearance calls, loads) run after a command, without waiting for jobs.
void settle() {
    // The limit of 100 turns keeps work that goes on posting more work from holding up the script
    // for good.
    auto& loop = NSRunLoop::mainRunLoop();
    for (int i = 0; i < 100 && !loop.isIdle(); ++i) loop.runOnce(0);
}

} // namespace

// Quotes and escapes are resolved in the words handed back. A blank or comment line gives true
// with no words; a quote left open gives false, and words then holds just those before it.
bool ScriptRunner::splitWords(const std::string& line, std::vector<std::string>& words, std::string* error) {
    words.clear();
    size_t i = 0, n = line.size();
    while (i < n) {
        char c = line[i];
        // A carriage return counts as a space, so script lines ending in \r\n need no other
        // treatment.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A # opens a comment only where a word would begin; in a#b it is an ordinary character.
        if (c == '#') break;
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                char d = line[i++];
                if (d == '\\' && i < n) {
                    char e = line[i++];
                    word += e == 'n' ? '\n' : e;
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    word += d;
                }
            }
            if (!closed) {
                if (error) *error = "a text in quotes is not closed";
                return false;
            }
        } else {
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        // Empty quotes still add a word, so type "" has its one argument. A closing quote ends the
        // word even with no space after it: "a"b makes two words.
        words.push_back(word);
    }
    return true;
}

// A command's form stands both here and in the usage text in execute, so a change to one needs the
// other.
std::string ScriptRunner::helpText() {
    return "Commands:\n"
           "  tab \"Title\"              choose a tab (through More when needed)\n"
           "  tap \"Title\"              tap a bar button or button\n"
           "  tap \"Title\" S R          tap the button of that title in row R of section S\n"
           "  row S R                  tap row R of section S\n"
           "  accessory S R            tap the row's accessory button\n"
           "  swipe S R                swipe the row and tap Delete (in edit mode: its minus, then\n"
           "                           Delete)\n"
           "  alert \"Title\"            choose a button of the alert or action sheet on top\n"
           "  field N                  tap text field or text view N (from 0, as the screen reads)\n"
           "  type \"text\"              type into the field being edited\n"
           "  clear                    empty the field being edited\n"
           "  delete N                 press Backspace N times in the field being edited\n"
           "  return                   the keyboard's Return (Search) key\n"
           "  search \"text\"            search in the screen's search bar\n"
           "  scope \"Title\"            choose a search scope\n"
           "  switch \"Label\" on|off    set a switch\n"
           "  segment \"Title\"          choose a segment\n"
           "  picker C R               turn wheel C of the picker to row R\n"
           "  date \"YYYY-MM-DD HH:MM\"  turn the date picker to the date\n"
           "  scroll DY                scroll the table or document on top by DY points\n"
           "                           (positive moves the content up, negative down)\n"
           "  pinch X Y S1 [S2 ...]    pinch at screen point X Y through the scales\n"
           "                           (above 1 spreads the fingers, below 1 closes them)\n"
           "  edit                     tap Edit or Done\n"
           "  move \"Tab\" \"Slot tab\"    on the Edit screen of More: drop a tab on the bar\n"
           "  grant|deny contacts|calendars|reminders   answer the device's access question\n"
           "  memory-warning           send a low-memory warning\n"
           "  location LAT LON         move the device to the latitude and longitude\n"
           "  rotate ORIENTATION       portrait, upside-down, landscape-left, landscape-right\n"
           "  back                     the back button\n"
           "  outside                  tap outside the popover\n"
           "  wait                     wait until jobs have ended and the main queue is idle\n"
           "  dump                     print the screen\n"
           "  expect \"text\"            fail unless the screen shows the text\n"
           "  shot FILE.png            save a screenshot\n"
           "  quit                     end the application\n";
}

// Arguments are counted and parsed before a command acts, so a malformed line does not reach the
// application. A branch that returns early skips the settling and the answer hint at the end; the
// others leave their result in r.
ScriptCommandResult ScriptRunner::execute(const std::string& line) {
    std::vector<std::string> w;
    std::string error;
    if (!splitWords(line, w, &error)) return failure("Cannot read the line: " + error, false);
    // Blank and comment lines count as successes without output, so a script runs on past them.
    if (w.empty()) return {};
    const std::string& cmd = w[0];
    // Counts the words after the command: tap "Call" 0 2 has four words, so need(3) holds.
    auto need = [&](size_t n) { return w.size() == n + 1; };
    auto usage = [&](const std::string& form) { return failure("Usage: " + form, false); };
    long a = 0, b = 0;
    // Branches such as expect and shot do not touch r when they succeed, so a default
    // ScriptCommandResult has to mean success.
    ScriptCommandResult r;

    if (cmd == "tab") r = need(1) ? fromAutomation(UIAutomation::tapTab(w[1])) : usage("tab \"Title\"");
    else if (cmd == "tap" && need(3)) {
        // The title comes first on the line but last in the call: tap "Call" 0 2 becomes section
        // 0, row 2, "Call". Other word counts fall through to the plain tap below, which accepts a
        // title alone.
        if (!parseIndex(w[2], a) || !parseIndex(w[3], b)) return usage("tap \"Title\" [SECTION ROW]");
        r = fromAutomation(UIAutomation::tapButtonInRow(a, b, w[1]));
    } else if (cmd == "tap") r = need(1) ? fromAutomation(UIAutomation::tapButton(w[1])) : usage("tap \"Title\" [SECTION ROW]");
    else if (cmd == "row" || cmd == "accessory" || cmd == "swipe") {
        if (!need(2) || !parseIndex(w[1], a) || !parseIndex(w[2], b)) return usage(cmd + " SECTION ROW");
        if (cmd == "row") r = fromAutomation(UIAutomation::tapRow(a, b));
        else if (cmd == "accessory") r = fromAutomation(UIAutomation::tapAccessory(a, b));
        else r = fromAutomation(UIAutomation::deleteRow(a, b));
    } else if (cmd == "alert") r = need(1) ? fromAutomation(UIAutomation::chooseAlertButton(w[1])) : usage("alert \"Title\"");
    else if (cmd == "type") r = need(1) ? fromAutomation(UIAutomation::typeText(w[1])) : usage("type \"text\"");
    else if (cmd == "field") {
        if (!need(1) || !parseIndex(w[1], a)) return usage("field N");
        r = fromAutomation(UIAutomation::tapField(a));
    } else if (cmd == "clear") r = need(0) ? fromAutomation(UIAutomation::clearText()) : usage("clear");
    else if (cmd == "delete") {
        if (!need(1) || !parseIndex(w[1], a)) return usage("delete N (1 to 9 digits)");
        r = fromAutomation(UIAutomation::deleteBackward(a));
    }
    else if (cmd == "return") r = need(0) ? fromAutomation(UIAutomation::typeText("\n")) : usage("return");
    else if (cmd == "search") r = need(1) ? fromAutomation(UIAutomation::searchFor(w[1])) : usage("search \"text\"");
    else if (cmd == "scope") r = need(1) ? fromAutomation(UIAutomation::chooseScope(w[1])) : usage("scope \"Title\"");
    else if (cmd == "switch") {
        if (!need(2) || (w[2] != "on" && w[2] != "off")) return usage("switch \"Label\" on|off");
        r = fromAutomation(UIAutomation::setSwitch(w[1], w[2] == "on"));
    } else if (cmd == "segment") r = need(1) ? fromAutomation(UIAutomation::setSegment(w[1])) : usage("segment \"Title\"");
    else if (cmd == "picker") {
        if (!need(2) || !parseIndex(w[1], a) || !parseIndex(w[2], b)) return usage("picker COMPONENT ROW");
        r = fromAutomation(UIAutomation::selectPickerRow(a, b));
    } else if (cmd == "date") {
        if (!need(1)) return usage("date \"YYYY-MM-DD HH:MM\"");
        // In the device's time zone; a date alone means its midnight.
        NSDateFormatter formatter;
        // The length picks the pattern: "2024-03-05" has 10 characters and is read as a date
        // alone, "2024-03-05 14:30" has 16 and is read with its time.
        formatter.setDateFormat(w[1].size() > 10 ? "yyyy-MM-dd HH:mm" : "yyyy-MM-dd");
        auto date = formatter.dateFromString(w[1]);
        if (!date) {
            // A date that does not parse is first offered for a precise reason in the device's
            // time zone; the usage text is the fallback.
            if (std::optional<std::string> why = SimulatorDateRefusal(w[1], Device::current().timeZoneName())) return failure(*why, false);
            return usage("date \"YYYY-MM-DD HH:MM\"");
        }
        r = fromAutomation(UIAutomation::setDate(*date));
    } else if (cmd == "scroll") {
        double dy = 0;
        if (!need(1) || !parseNumber(w[1], dy)) return usage("scroll DY");
        r = fromAutomation(UIAutomation::scrollBy(dy));
    } else if (cmd == "pinch") {
        double x = 0, y = 0, scale = 0;
        std::vector<CGFloat> scales;
        // Four words are the least: the command, X, Y and one scale. pinch 160 240 1.5 2 gives the
        // point 160, 240 and the scales 1.5 and 2.
        bool fine = w.size() >= 4 && parseNumber(w[1], x) && parseNumber(w[2], y);
        for (size_t i = 3; fine && i < w.size(); ++i) {
            // The first bad scale ends the loop. It is still appended below, but the list is then
            // dropped with the usage error.
            fine = parseNumber(w[i], scale) && scale > 0;
            scales.push_back(scale);
        }
        if (!fine) return usage("pinch X Y SCALE [SCALE ...]");
        r = fromAutomation(UIAutomation::pinchAt(CGPointMake(x, y), scales));
    } else if (cmd == "edit") r = need(0) ? fromAutomation(UIAutomation::toggleEditing()) : usage("edit");
    else if (cmd == "move") r = need(2) ? fromAutomation(UIAutomation::moveTab(w[1], w[2])) : usage("move \"Tab\" \"Slot tab\"");
    else if (cmd == "grant" || cmd == "deny") {
        if (!need(1) || (w[1] != "contacts" && w[1] != "calendars" && w[1] != "reminders"))
            return usage(cmd + " contacts|calendars|reminders");
        // The question of that kind on screen is answered as a tap on its button would, so that
        // the asker hears the answer; else the answer is set in the device's settings.
        auto* question = dynamic_cast<UIAlertView*>(UIOverlayStack::top().get());
        // The title is compared in its localized form, as the alert shows it, so the match does
        // not depend on the device's language. An alert about another kind of access is left
        // alone, and the setting is changed instead.
        if (question && question->title == UIKitLocalizedString(Device::accessQuestionTitle(w[1])))
            r = fromAutomation(UIAutomation::chooseAlertButton(UIKitLocalizedString(cmd == "grant" ? "OK" : "Don't Allow")));
        else {
            const AccessStatus answer = cmd == "grant" ? AccessStatus::Authorized : AccessStatus::Denied;
            // The old status has to be read before the new one is stored, or the two would always
            // be equal and no change would be posted.
            const bool changed = Device::current().accessStatus(w[1]) != answer;
            Device::current().setAccessStatus(w[1], answer);
            // Contacts access newly granted reaches the running application as a change of the
            // settings, as the address book tells of an outside change; the wait below lets its
            // refresh and the jobs it starts end. A refusal is only stored: the lists already
            // read stay until the next launch.
            if (changed && answer == AccessStatus::Authorized && w[1] == "contacts") ABAddressBookPostSettingsChange();
        }
        // Both ways of answering wait here. A failed tap on the question's button stays in r and
        // is reported at the end, unless the wait fails first.
        if (!UIAutomation::waitUntilIdle()) return failure("The jobs did not end in time");
    } else if (cmd == "memory-warning") r = need(0) ? fromAutomation(UIAutomation::memoryWarning()) : usage("memory-warning");
    else if (cmd == "location") {
        double lat = 0, lon = 0;
        // The tests run from left to right, so the device is moved only once both numbers have
        // parsed. A false from the move itself ends in the same usage text, which names the
        // ranges.
        if (!need(2) || !parseNumber(w[1], lat) || !parseNumber(w[2], lon) || !CLLocationManager::moveDeviceTo({lat, lon}))
            return usage("location LAT LON (latitude -90 to 90, longitude -180 to 180)");
        // The move reaches the location alarms through a fetch of the reminders: wait for it.
        if (!UIAutomation::waitUntilIdle()) return failure("The jobs did not end in time");
    }
    else if (cmd == "rotate") r = need(1) ? fromAutomation(UIAutomation::rotate(w[1])) : usage("rotate ORIENTATION");
    else if (cmd == "back") r = need(0) ? fromAutomation(UIAutomation::goBack()) : usage("back");
    else if (cmd == "outside") r = need(0) ? fromAutomation(UIAutomation::tapOutsidePopover()) : usage("outside");
    else if (cmd == "wait") {
        if (!need(0)) return usage("wait");
        if (!UIAutomation::waitUntilIdle()) return failure("The jobs did not end in time");
    } else if (cmd == "dump") {
        if (!need(0)) return usage("dump");
        // Returns the text as output, which runLines prints; nothing is settled first, as the
        // command before has done that.
        return {true, false, UIAutomation::screenText()};
    } else if (cmd == "expect") {
        if (!need(1)) return usage("expect \"text\"");
        // Results already handed to the main loop reach the screen before the text is looked for.
        settle();
        // A plain search within the screen's text, case included: expect "Ann" passes on "Anna"
        // but not on "ann".
        if (UIAutomation::screenText().find(w[1]) == std::string::npos) {
            // A job started by a line before shows its result only when it ends.
            if (jobsRunning())
                return failure("The screen does not show \"" + w[1] +
                               "\" yet: a job is still running (a `wait` before this line may be missing)");
            return failure("The screen does not show \"" + w[1] + "\"");
        }
    } else if (cmd == "shot") {
        if (!need(1)) return usage("shot FILE.png");
        // A hook that is already set is kept; otherwise renderScreenshot is stored and serves
        // later shots too. The command fails only if the hook is still empty after that.
        if (!screenshotHook) screenshotHook = renderScreenshot;
        if (!screenshotHook) return failure("Screenshots are not available in this build", false);
        std::string why;
        if (!screenshotHook(w[1], &why)) return failure("Could not save the screenshot " + w[1] + ": " + why, false);
    } else if (cmd == "quit") {
        if (!need(0)) return usage("quit");
        // The second true makes runLines leave its loop with status 0, so the lines after quit do
        // not run.
        return {true, true, ""};
    } else if (cmd == "help") {
        return {true, false, helpText()};
    } else {
        // A button's title typed as a command: the command that chooses it.
        std::string typed = line.substr(line.find_first_not_of(" \t"));
        while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t' || typed.back() == '\r')) typed.pop_back();
        // The whole line is compared, not its first word: for Don't Allow the command word is just
        // Don't, yet the button's title is found. One pair of surrounding quotes is taken off, so
        // "OK" matches as well.
        if (typed.size() >= 2 && typed.front() == '"' && typed.back() == '"') typed = typed.substr(1, typed.size() - 2);
        for (const std::string& title : overlayButtons())
            if (sameIgnoringCase(typed, title))
                return failure("Unknown command \"" + cmd + "\": to choose the button \"" + title + "\", use " +
                                   alertCommand(title),
                               false);
        // No button matched, so an alert on top has all its answers listed.
        return withAnswerHint(failure("Unknown command \"" + cmd + "\" (try help)", false));
    }
    // Settling comes before the hint, since posted work may still put up or take down an alert.
    settle();
    // A failed alert command goes back without the hint, which would only name alert commands
    // again.
    if (cmd == "alert") return r;
    // The title of a tap is passed on, so tap "ok" under an alert with an OK button is told to use
    // alert "OK". Other commands pass nothing and get the full list.
    return withAnswerHint(r, cmd == "tap" && w.size() > 1 ? w[1] : std::string());
}

// PipedLines refuses lines with this text and the next, so piped lines and script files report the
// same wording.
std::string ScriptRunner::holdsNulText() { return "The line holds a NUL byte; it was not run"; }

std::string ScriptRunner::tooLongText() {
    return "The line is longer than " + std::to_string(kMaxLineBytes) + " bytes; it was not run";
}

// Gives 1 at the first line that fails and 0 otherwise, also when quit or an end requested
// elsewhere leaves lines unrun. Errors start with the name and the line's number, counted from 1.
int ScriptRunner::runLines(const std::vector<std::string>& lines, const std::string& name, std::ostream& out,
                           std::ostream& err) {
    for (size_t i = 0; i < lines.size() && !Front::endRequested(); ++i) {
        // Both checks come before execute, so no part of a refused line is run. A line with both
        // faults is reported for its NUL byte.
        const bool holdsNul = lines[i].find('\0') != std::string::npos;
        if (holdsNul || lines[i].size() > kMaxLineBytes) {
            err << name << ":" << (i + 1) << ": " << (holdsNul ? holdsNulText() : tooLongText()) << "\n";
            return 1;
        }
        ScriptCommandResult r = execute(lines[i]);
        if (!r.ok) {
            err << name << ":" << (i + 1) << ": " << r.message;
            // A message may already end in a line break, as the help text does; one is added only
            // when it is missing.
            if (r.message.empty() || r.message.back() != '\n') err << "\n";
            return 1;
        }
        if (!r.message.empty()) {
            out << r.message;
            if (r.message.back() != '\n') out << "\n";
        }
        // Tested after the output, so a message that comes with the wish to quit is still printed.
        if (r.quit) break;
    }
    return 0;
}

// Status 2 means the file could not be read and no command ran; a failed line gives 1, from
// runLines.
int ScriptRunner::runFile(const std::string& path, std::ostream& out, std::ostream& err) {
    NSError error;
    std::optional<std::string> text = NSFileManager::defaultManager().contentsAtPathError(path, &error);
    if (!text) {
        err << "quillbook: " << error.localizedDescription << "\n"; // "cannot read F: Is a directory"
        return 2;
    }
    // A file saved by an editor that marks UTF-8 at its start: the mark is no part of the first
    // command.
    if (text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);
    // One command a line; the last line may lack its end.
    std::vector<std::string> lines;
    // Blank lines are kept, so the numbers in errors match the file: "a\n\nb" gives "a", "" and
    // "b". A line break at the very end adds no extra line, because start then equals the size.
    for (size_t start = 0; start < text->size();) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        lines.push_back(text->substr(start, end - start));
        start = end + 1;
    }
    // The path serves as the name in errors, so a failure on the third line of demo.txt starts
    // with "demo.txt:3:".
    return runLines(lines, path, out, err);
}
