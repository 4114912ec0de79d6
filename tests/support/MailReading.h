#pragma once
// Reads a sent message file with Python's email package (tests/platform/messageui/read_eml.py):
// key -> values, one "key=value" line each (attachments repeat). Empty when Python could not
// read the file.
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

inline std::multimap<std::string, std::string> readMailWithPython(const std::string& path) {
    std::multimap<std::string, std::string> out;
    const std::string command = "/usr/bin/python3 " QB_SOURCE_DIR "/tests/platform/messageui/read_eml.py '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    if (pclose(pipe) != 0) return out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) out.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}
