#pragma once
// The commands of the script and terminal fronts, one a line:
//   tab "Merge"              tap "Find"              tap "Email" 0 3     row 0 3
//   accessory 0 3            swipe 0 3               alert "OK"          type "Anna"
//   field 0                  clear                   delete 2
//   search "An"              scope "Name"            switch "Title" on   segment "Week"
//   picker 0 2               date "2026-12-18 09:30" edit                move "Help" "Groups"
//   grant contacts           deny calendars          memory-warning      back
//   rotate landscape-left    outside                 wait                dump
//   expect "text"            shot FILE.png           quit
// '#' starts a comment. Texts are in double quotes (\" and \\ inside).
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

struct ScriptCommandResult {
    bool ok = true;
    bool quit = false;
    std::string message; // the failure, or what the command printed (dump)
};

class ScriptRunner {
public:
    // Longer lines are refused, by the script and the terminal fronts alike, and so is a line
    // holding a NUL byte.
    static constexpr size_t kMaxLineBytes = 64 * 1024;
    static std::string holdsNulText();
    static std::string tooLongText();

    // One command line. Blank lines and comments do nothing.
    static ScriptCommandResult execute(const std::string& line);
    // Every line in order; stops at the first failure (a refused line among them), writing
    // "name:line: message" and the screen to `err`. Returns the exit status: 0 when every line ran (or quit was reached).
    static int runLines(const std::vector<std::string>& lines, const std::string& name, std::ostream& out,
                        std::ostream& err);
    // The lines of the file; one that cannot be read (missing, a folder) fails with status 2 and
    // the system's reason.
    static int runFile(const std::string& path, std::ostream& out, std::ostream& err);
    // The command list for `help`.
    static std::string helpText();

    // Splits a line into words; quoted texts are one word. False on an unterminated quote.
    static bool splitWords(const std::string& line, std::vector<std::string>& words, std::string* error);

    // Set by the graphics layer: writes the screen as a PNG file; false with a message on failure.
    static inline std::function<bool(const std::string& path, std::string* error)> screenshotHook;
};
