/*
 * Writes log lines to standard error or a capture function, and ends the process or passes the
 * request to a hook. Both replacements sit in one mutex-guarded state; they are copied under the
 * lock and called after it is released, so a sink or hook may replace itself without deadlocking.
 */
#include "foundation/NSLog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <unistd.h>
#include "foundation/NSDate.h"

namespace {

struct LogState {
    std::mutex lock;
    std::function<void(const std::string&)> capture;
    std::function<void(int)> exitHook;
};

LogState& logState() {
    static auto* s = new LogState(); // used until the very end of the process
    return *s;
}

// "2026-12-18 09:49:03.123" in UTC, from the platform clock.
std::string timestamp() {
    const double t = NSDate::date().timeIntervalSince1970();
    double whole = std::floor(t);
    int millis = (int)std::lround((t - whole) * 1000.0);
    // A fraction of .9996 rounds to 1000, which would print four digits. It carries into the
    // seconds instead: 5.9996 becomes 6 and .000.
    if (millis == 1000) {
        whole += 1;
        millis = 0;
    }
    const time_t secs = (time_t)whole;
    struct tm parts {};
    gmtime_r(&secs, &parts);
    char buf[64];
    const size_t n = strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &parts);
    // strftime returns the length without the terminator, so the milliseconds start on top of it.
    snprintf(buf + n, sizeof buf - n, ".%03d", millis);
    return buf;
}

} // namespace

void NSLog(const std::string& line) {
    auto& s = logState();
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> g(s.lock);
        sink = s.capture;
    }
    if (sink) {
        sink(line);
        return;
    }
    // One write per line, so lines from several threads never interleave.
    std::string out = timestamp() + " quillbook[" + std::to_string(getpid()) + "] " + line;
    if (out.empty() || out.back() != '\n') out += '\n';
    std::lock_guard<std::mutex> g(s.lock);
    fwrite(out.data(), 1, out.size(), stderr);
    fflush(stderr);
}

void NSLogSetCapture(std::function<void(const std::string&)> sink) {
    auto& s = logState();
    std::lock_guard<std::mutex> g(s.lock);
    s.capture = std::move(sink);
}

void PlatformExit(int status) {
    auto& s = logState();
    std::function<void(int)> hook;
    {
        std::lock_guard<std::mutex> g(s.lock);
        hook = s.exitHook;
    }
    if (hook) {
        hook(status);
        return;
    }
    // Buffered output goes out before the exit handlers run, not after them.
    fflush(nullptr);
    std::exit(status);
}

void PlatformSetExitHook(std::function<void(int)> hook) {
    auto& s = logState();
    std::lock_guard<std::mutex> g(s.lock);
    s.exitHook = std::move(hook);
}
