#pragma once
// The simulator's UIApplicationMain:
//   quillbook [run|script FILE|import ...|export ...] [--device DIR] [--tablet]
//             [--system-version 5.1|6.0] [--language ja] [--front window|terminal|headless]
//             [--demo]   (a new device gets the shipped demo address book)
//             [--now DATE] (the platform clock pinned at DATE, for repeatable scripts)
// Options may come in any order. It selects the device folder (made with defaults on first
// use), runs import and export, or else loads the main interface ("MainWindow", which makes the
// application delegate, its window and tab bar) or the delegate class named, sends the launch,
// runs the main loop under the front, and sends applicationWillTerminate at the end.
#include <optional>
#include <string>
#include <vector>
#include "foundation/NSDate.h"
#include "simulator/Front.h"

int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName);

// Reads the command line (without the program name). False with a message on an unknown
// option, a missing value or a misplaced word.
bool SimulatorParseCommandLine(const std::vector<std::string>& args, SimulatorOptions& options, std::string* error);
// The date of --now ("2026-12-18" midnight or "2026-12-18T09:30") in the named zone; absent
// for any other text or a day the month does not have.
std::optional<NSDate> SimulatorParseNow(const std::string& text, const std::string& zoneName);
// Why a date of the date command ("2026-03-29 02:30", "2026-03-29") or of --now
// ("2026-03-29T02:30") names no moment in the zone: a day that its month lacks, or a time the
// clocks skip where summer time begins. Absent for a date that is fine and for text of another
// form.
std::optional<std::string> SimulatorDateRefusal(const std::string& text, const std::string& zoneName);
// The device folder used without --device: ~/.local/share/quillbook/device.
std::string SimulatorDefaultDeviceFolder();
