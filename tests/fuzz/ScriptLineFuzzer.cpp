// The script-line parser of the script and terminal fronts on any line: the words it gives,
// each written back in quotes, parse again to the same words.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "fuzz/FuzzCheck.h"
#include "simulator/ScriptRunner.h"

namespace {

std::string quoted(const std::string& word) {
    std::string out = "\"";
    for (char c : word) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

void checkLine(const std::string& line) {
    std::vector<std::string> words;
    std::string error;
    if (!ScriptRunner::splitWords(line, words, &error)) {
        fuzzCheck(!error.empty(), "a line is refused without a reason");
        return;
    }
    std::string again;
    for (const auto& w : words) again += quoted(w) + " ";
    std::vector<std::string> back;
    fuzzCheck(ScriptRunner::splitWords(again, back, &error), "quoted words do not parse");
    fuzzCheck(back == words, "quoted words parse to other words");
}

} // namespace

// The input is a script: its lines, as the fronts read them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= script.size()) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        checkLine(script.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
