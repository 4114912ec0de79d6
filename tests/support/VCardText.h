// Reading the vCard fixtures and the lines of a written card, for the vCard tests.
#pragma once
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A file of tests/fixtures/vcard as it stands.
inline std::string readVCardFixture(const std::string& name) {
    std::ifstream in(std::string(QB_FIXTURES_DIR) + "/vcard/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text with its folded lines joined, one line per entry.
inline std::vector<std::string> unfoldedLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.starts_with(" ") && !lines.empty()) lines.back() += line.substr(1);
        else lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// Whether the text holds the line, once unfolded.
inline bool hasLine(const std::string& text, const std::string& line) {
    const auto lines = unfoldedLines(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
