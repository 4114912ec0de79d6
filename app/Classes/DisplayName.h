#pragma once
// The name a display-list row shows and sorts by. It reads as a std::string; beside the text it
// keeps a copy of its first bytes, so that a search over tens of thousands of rows can decide
// most rows from the row itself, without reaching the memory of each long name.
#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

class DisplayName {
public:
    static constexpr size_t kHeadBytes = 8;

    DisplayName() = default;
    DisplayName(std::string text) : text_(std::move(text)) { keepHead(); }
    DisplayName(const char* text) : DisplayName(std::string(text)) {}
    DisplayName& operator=(std::string text) {
        text_ = std::move(text);
        keepHead();
        return *this;
    }
    DisplayName& operator=(const char* text) { return *this = std::string(text); }

    operator const std::string&() const noexcept { return text_; }
    const std::string& str() const noexcept { return text_; }
    bool empty() const noexcept { return text_.empty(); }
    size_t size() const noexcept { return text_.size(); }
    const char* data() const noexcept { return text_.data(); }
    const char* c_str() const noexcept { return text_.c_str(); }
    // The first bytes of the text: all of it up to kHeadBytes.
    std::string_view head() const noexcept { return {head_, std::min(text_.size(), kHeadBytes)}; }

    friend bool operator==(const DisplayName& a, const DisplayName& b) { return a.text_ == b.text_; }
    friend bool operator==(const DisplayName& a, const std::string& b) { return a.text_ == b; }
    friend bool operator==(const DisplayName& a, const char* b) { return a.text_ == b; }
    friend std::string operator+(const DisplayName& a, const std::string& b) { return a.text_ + b; }
    friend std::string operator+(const std::string& a, const DisplayName& b) { return a + b.text_; }
    friend std::string operator+(const DisplayName& a, const char* b) { return a.text_ + b; }
    friend std::string operator+(const char* a, const DisplayName& b) { return a + b.text_; }
    friend std::ostream& operator<<(std::ostream& out, const DisplayName& n) { return out << n.text_; }

private:
    void keepHead() { std::memcpy(head_, text_.data(), std::min(text_.size(), kHeadBytes)); }
    std::string text_;
    char head_[kHeadBytes] = {};
};
