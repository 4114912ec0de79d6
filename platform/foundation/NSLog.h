#pragma once
// NSLog writes a timestamped line to standard error; tests can capture the lines.
#include <functional>
#include <string>
#include "foundation/NSString.h"

void NSLog(const std::string& line);
// printf-style, with the platform's %@ taking a const char* or std::string (see stringWithFormat).
template <class... A> void NSLogf(const std::string& fmt, A&&... args) {
    NSLog(stringWithFormat(fmt, std::forward<A>(args)...));
}
// While a capture is set, lines go to it instead of standard error. Pass nullptr to end.
void NSLogSetCapture(std::function<void(const std::string&)> sink);

// exit(): ends the process, unless a test has intercepted it (then the hook runs and the call
// returns; the caller must return too).
void PlatformExit(int status);
void PlatformSetExitHook(std::function<void(int)> hook);
