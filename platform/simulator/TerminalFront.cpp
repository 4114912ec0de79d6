#include "simulator/TerminalFront.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <editline/readline.h>
#include "foundation/Dispatch.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSThread.h"
#include "simulator/PipedLines.h"
#include "simulator/ScriptRunner.h"
#include "uikit/UIApplication.h"
#include "uikit/UIAutomation.h"

namespace {

const char* kPrompt = "quillbook> ";

// libedit calls back with plain functions; one terminal front edits lines at a time.
TerminalFront* gEditing = nullptr;
int gEditingInput = STDIN_FILENO;
size_t gLineBytes = 0;        // bytes read since the last line end
std::string gRefusal;         // why the line libedit holds now is refused; empty: it is not
bool gSkipRest = false;       // the refused line goes on in the input
bool gEndOfInput = false;
std::string gAhead;           // bytes read past a refused line, to be read first
volatile sig_atomic_t gInterrupted = 0; // Ctrl-C while the line is edited
struct sigaction gOldInterrupt;

// The host's own handler (the end of the run on a signal) hears of it too.
void interrupted(int sig) {
    gInterrupted = 1;
    if (gOldInterrupt.sa_handler != SIG_DFL && gOldInterrupt.sa_handler != SIG_IGN && gOldInterrupt.sa_handler)
        gOldInterrupt.sa_handler(sig);
}

bool readyForInput(short revents) { return (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0; }


std::string gTyped; // the bytes of the line libedit holds now, as typed

// libedit reads every byte through here: a NUL byte or a line past the bound never reaches it.
// The line it holds ends at once and is refused; the rest of it is read and dropped by the front.
// The front calls libedit only when a byte is ready, but once a line is done libedit goes on
// reading the next one whole (a paste of several lines, or the half line after them): while no
// byte is ready the main loop turns here, so that a job's result shows while the line waits.
int readByte(FILE*) {
    unsigned char c;
    if (!gAhead.empty()) {
        c = (unsigned char)gAhead.front();
        gAhead.erase(0, 1);
    } else for (;;) {
        if (gEditing && !gEditing->waitForInput()) return EOF;
        ssize_t n = read(gEditingInput, &c, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR && !gInterrupted) continue;
        return EOF;
    }
    if (c == '\n' || c == '\r') {
        gLineBytes = 0;
        gTyped.clear();
        return c;
    }
    if (c >= 0x20 && c != 0x7f) gTyped += (char)c;
    else if ((c == 0x7f || c == 8) && !gTyped.empty()) {
        do gTyped.pop_back();
        while (!gTyped.empty() && ((unsigned char)gTyped.back() & 0xC0) == 0x80);
    }
    if (c == 3) { // Ctrl-C of a terminal that sends it as a key
        gInterrupted = 1;
        return EOF;
    }
    if (!gRefusal.empty()) return c;
    if (c == 0 || ++gLineBytes > TerminalFront::kMaxLineBytes) {
        gRefusal = c == 0 ? ScriptRunner::holdsNulText() : ScriptRunner::tooLongText();
        gSkipRest = true;
        gLineBytes = 0;
        return '\n';
    }
    return c;
}

void lineFinished(char* line) {
    if (gEditing) gEditing->lineFromEditor(line);
    else std::free(line);
}

// libedit gives the terminal back in line mode when it has read a line; the keys of the next
// one must still come one by one (a line mode would echo them itself and cut them at 4096).
void keysOneByOne() {
    termios modes;
    if (tcgetattr(gEditingInput, &modes) == 0 && (modes.c_lflag & ICANON)) rl_prep_terminal(1);
}

} // namespace

bool TerminalFront::waitForInput() {
    auto& loop = NSRunLoop::mainRunLoop();
    const int wake = loop.wakeUpDescriptor();
    bool watching = false;
    for (;;) {
        pollfd now{input_, POLLIN, 0};
        if (poll(&now, 1, 0) > 0 && readyForInput(now.revents)) return true;
        if (gInterrupted || loop.isStopped() || UIApplication::sharedApplication().isTerminated() || endRequested())
            return false;
        loop.runOnce(0);
        const bool done = jobsAreDone();
        if (!done) {
            watching = true;
        } else if (watching) {
            showScreenIfChanged(true);
            watching = false;
        }
        if (!loop.isIdle()) continue;
        const double due = loop.secondsUntilDue();
        int timeout = due < 0 ? -1 : (int)(due * 1000) + 1;
        if (!done) timeout = timeout < 0 ? 50 : std::min(timeout, 50);
        pollfd fds[2] = {{input_, POLLIN, 0}, {wake, POLLIN, 0}};
        int ready = poll(fds, wake >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR) return false;
        loop.drainWakeUpDescriptor();
        if (ready > 0 && readyForInput(fds[0].revents)) return true;
    }
}

void TerminalFront::showScreen() {
    shown_ = UIAutomation::screenText();
    out_ << shown_ << std::flush;
}

void TerminalFront::showScreenIfChanged(bool insideLine) {
    if (UIAutomation::screenText() == shown_) return;
    if (editing_) out_ << "\r\033[K"; // the prompt goes above the screen and comes back below it
    showScreen();
    if (!editing_) return;
    // With the line typed so far, where the keys go on. Inside libedit's reading of a line its
    // own buffer is not up to date: the keys read for the line are shown instead.
    if (insideLine) out_ << kPrompt << gTyped << std::flush;
    else if (rl_line_buffer && *rl_line_buffer) rl_forced_update_display();
    else showPrompt();
}

// The prompt shows while the front waits; libedit draws it again over itself at the next key.
void TerminalFront::showPrompt() { out_ << kPrompt << "\r" << std::flush; }

void TerminalFront::refuseLine(const std::string& why) { out_ << why << "\n" << std::flush; }

bool TerminalFront::runLine(const std::string& line) {
    if (line.find('\0') != std::string::npos) {
        refuseLine(ScriptRunner::holdsNulText());
        return true;
    }
    if (line.find_first_not_of(" \t\r") == std::string::npos) return true;
    if (editing_) add_history(line.c_str());
    ScriptCommandResult r = ScriptRunner::execute(line);
    if (r.quit) return false;
    if (!r.ok) {
        out_ << r.message << "\n" << std::flush;
        return true;
    }
    if (!r.message.empty()) {
        out_ << r.message << (r.message.back() == '\n' ? "" : "\n") << std::flush;
        if (line.rfind("dump", 0) == 0 || line.rfind("help", 0) == 0) {
            shown_ = UIAutomation::screenText();
            return true;
        }
    }
    showScreen();
    return true;
}

// The lines that came in complete, each run in turn.
bool TerminalFront::readPipe() {
    return pipe_.read([this](const std::string& line) { return !(quit_ = !runLine(line)); },
                      [this](const std::string& why) { refuseLine(why); });
}

// Lines of the pipe that waited for the jobs' end.
bool TerminalFront::runHeldLines() {
    return pipe_.runHeld([this](const std::string& line) { return !(quit_ = !runLine(line)); },
                         [this](const std::string& why) { refuseLine(why); });
}

bool TerminalFront::readTerminal() {
    if (gSkipRest) {
        // The rest of a refused line is dropped up to its end, without libedit; what follows
        // the end is typed ahead, and libedit reads it first.
        std::string chunk;
        chunk.swap(gAhead);
        if (chunk.empty()) {
            char buffer[4096];
            ssize_t n;
            do n = read(input_, buffer, sizeof buffer);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return false;
            chunk.assign(buffer, (size_t)n);
        }
        size_t end = chunk.find_first_of("\r\n");
        if (end != std::string::npos) {
            gSkipRest = false;
            gAhead = chunk.substr(end + 1);
        }
        return true;
    }
    // A finished line runs inside this call, before libedit shows the next prompt.
    rl_callback_read_char();
    if (gEndOfInput || quit_) return false;
    keysOneByOne();
    return true;
}

void TerminalFront::lineFromEditor(char* line) {
    if (!line) {
        gEndOfInput = true;
        return;
    }
    std::string text(line);
    std::free(line);
    keysOneByOne(); // keys typed while the line runs are not cut into lines by the terminal
    out_ << "\r\033[K" << std::flush; // a prompt libedit may have begun goes; it comes after the output
    if (!gRefusal.empty()) {
        refuseLine(gRefusal);
        gRefusal.clear();
        return;
    }
    quit_ = !runLine(text);
    if (!quit_) showPrompt();
}

void TerminalFront::startLineEditing() {
    gEditingInput = input_;
    gLineBytes = 0;
    gRefusal.clear();
    gSkipRest = gEndOfInput = false;
    gAhead.clear();
    gTyped.clear();
    gEditing = this;
    haveTerminalModes_ = tcgetattr(input_, &terminalModes_) == 0;
    // Ctrl-C ends the run on a line of its own, the terminal's modes put back.
    gInterrupted = 0;
    struct sigaction onInterrupt {};
    onInterrupt.sa_handler = interrupted;
    sigemptyset(&onInterrupt.sa_mask);
    sigaction(SIGINT, &onInterrupt, &gOldInterrupt);
    rl_catch_signals = 0;
    rl_getc_function = readByte;
    rl_initialize();
    rl_callback_handler_install(kPrompt, lineFinished);
    keysOneByOne();
    editing_ = true;
}

void TerminalFront::stopLineEditing() {
    if (!editing_) return;
    rl_callback_handler_remove();
    rl_deprep_terminal();
    if (haveTerminalModes_) tcsetattr(input_, TCSANOW, &terminalModes_);
    sigaction(SIGINT, &gOldInterrupt, nullptr);
    editing_ = false;
    gEditing = nullptr;
    out_ << "\n" << std::flush;
}

int TerminalFront::run() {
    gInterrupted = 0; // a Ctrl-C of an earlier run in this process is no part of this one
    settleLaunch();
    showScreen();
    if (isatty(input_) && input_ == STDIN_FILENO) startLineEditing();
    // A pipe is a script: a line after the first waits, as `wait` does, until the jobs that the
    // lines before it started have ended, and what they showed is printed before it runs; so a
    // line after a find meets the find's end, not its busy screen. A person typing at the
    // terminal gets the screen as it is.
    else pipe_.setHold([] { return !jobsAreDone(); });
    auto& loop = NSRunLoop::mainRunLoop();
    const int wake = loop.wakeUpDescriptor();
    bool watching = false; // input ran or jobs run: the screen may change when they are done
    while (!quit_ && !gInterrupted && !loop.isStopped() && !UIApplication::sharedApplication().isTerminated() &&
           !endRequested()) {
        loop.runOnce(0);
        const bool done = jobsAreDone();
        if (!done) {
            watching = true;
        } else if (watching) {
            showScreenIfChanged();
            watching = false;
        }
        if (!loop.isIdle()) continue;
        if (editing_ && !gAhead.empty()) { // typed ahead: no wait
            if (!readTerminal()) break;
            continue;
        }
        // Piped lines that waited for the jobs: the jobs' result is printed above, now they run.
        if (!editing_ && done && pipe_.holdsLines()) {
            if (!runHeldLines()) break;
            watching = true;
            continue;
        }

        // Wait for a key or a line beside the loop's own wake-up and its next timer.
        const double due = loop.secondsUntilDue();
        int timeout = due < 0 ? -1 : (int)(due * 1000) + 1;
        if (!done) timeout = timeout < 0 ? 50 : std::min(timeout, 50); // a job may end without posting
        pollfd fds[2] = {{input_, POLLIN, 0}, {wake, POLLIN, 0}};
        int ready = poll(fds, wake >= 0 ? 2 : 1, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (gInterrupted) break;
        loop.drainWakeUpDescriptor();
        if (ready > 0 && readyForInput(fds[0].revents)) {
            const bool more = editing_ ? readTerminal() : readPipe();
            if (!more) break;
            watching = true;
        }
    }
    // The input ended (not quit): what it started ends first, and its result is printed, so that
    // a pipe whose last command starts a job ends with what the job showed.
    if (!quit_ && !gInterrupted && !loop.isStopped() && !UIApplication::sharedApplication().isTerminated() &&
        !jobsAreDone()) {
        while (!runMainLoopUntil(jobsAreDone, 60)) {
        }
        if (editing_) out_ << "\r\033[K";
        if (UIAutomation::screenText() != shown_) showScreen();
    }
    stopLineEditing();
    return gInterrupted ? 130 : 0;
}
