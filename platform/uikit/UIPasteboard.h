/*
 * Keeps one optional string in memory and counts the writes to it.
 */
#pragma once
// UIPasteboard: the device's copy-and-paste text (kept for the run).
#include <optional>
#include <string>
#include <vector>

class UIPasteboard {
public:
    static UIPasteboard& generalPasteboard();
    const std::optional<std::string>& string() const { return string_; }
    // The count also rises when the same text, or no text, is set: it counts writes, not
    // differences.
    void setString(const std::optional<std::string>& s) { string_ = s; ++changeCount_; }
    std::vector<std::string> strings() const { return string_ ? std::vector<std::string>{*string_} : std::vector<std::string>{}; }
    long changeCount() const { return changeCount_; }

private:
    UIPasteboard() = default;
    std::optional<std::string> string_;
    long changeCount_ = 0;
};
