#pragma once
// EKText and EKOptionalText: the texts of a calendar item as values that copies share. A copy
// takes a reference to the same immutable text; giving the item another text replaces its
// reference and leaves every other holder's as it was. So the occurrences of a series, made as
// copies of one event, hold its texts once. Both read as the std::string and
// std::optional<std::string> they stand for; the references are counted atomically, so items
// that share a text may live on different threads.
#include <atomic>
#include <compare>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include "eventkit/EKShared.h"

namespace EKTextDetail {

struct Rep {
    explicit Rep(std::string t) : text(std::move(t)) {}
    std::atomic<long> refs{1};
    const std::string text;
};

// A reference to an immutable text; null holds nothing. A borrowing one (EKBorrow) reads another
// holder's text without counting it, while something else keeps that text (see EKShared); a
// copy or move of it counts again.
class Handle {
public:
    Handle() = default;
    explicit Handle(std::string text) : rep_(new Rep(std::move(text))) {}
    Handle(const Handle& o, EKBorrow b) noexcept : rep_(o.rep_, b) {}
    const std::string* get() const {
        const Rep* r = rep_.get();
        return r ? &r->text : nullptr;
    }
    // Two holders of one text: equal without comparing.
    bool sameAs(const Handle& o) const { return rep_.get() == o.rep_.get(); }

private:
    EKCountedRef<Rep> rep_;
};

inline const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

} // namespace EKTextDetail

// A text that is always there ("" when none was given).
class EKText {
public:
    EKText() = default;
    EKText(const std::string& text) : h_(text.empty() ? EKTextDetail::Handle() : EKTextDetail::Handle(text)) {}
    EKText(std::string&& text)
        : h_(text.empty() ? EKTextDetail::Handle() : EKTextDetail::Handle(std::move(text))) {}
    EKText(const char* text) : EKText(std::string(text ? text : "")) {}
    EKText(std::string_view text) : EKText(std::string(text)) {}
    // Reads `other`'s text uncounted while something else keeps it (see EKTextDetail::Handle).
    EKText(const EKText& other, EKBorrow b) : h_(other.h_, b) {}
    EKText(const EKText&) = default;
    EKText(EKText&&) = default;
    EKText& operator=(const EKText&) = default;
    EKText& operator=(EKText&&) = default;

    const std::string& str() const {
        const std::string* s = h_.get();
        return s ? *s : EKTextDetail::emptyText();
    }
    operator const std::string&() const { return str(); }

    bool empty() const { return str().empty(); }
    size_t size() const { return str().size(); }
    size_t length() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    std::string::const_iterator begin() const { return str().begin(); }
    std::string::const_iterator end() const { return str().end(); }
    char operator[](size_t i) const { return str()[i]; }
    char front() const { return str().front(); }
    char back() const { return str().back(); }
    std::string substr(size_t pos = 0, size_t n = std::string::npos) const { return str().substr(pos, n); }
    size_t find(const std::string& s, size_t pos = 0) const { return str().find(s, pos); }
    size_t find(char c, size_t pos = 0) const { return str().find(c, pos); }
    size_t rfind(const std::string& s, size_t pos = std::string::npos) const { return str().rfind(s, pos); }
    int compare(const std::string& s) const { return str().compare(s); }
    bool starts_with(std::string_view s) const { return str().starts_with(s); }
    bool ends_with(std::string_view s) const { return str().ends_with(s); }

    void clear() { h_ = EKTextDetail::Handle(); }
    EKText& operator+=(const std::string& more) { return *this = str() + more; }

    friend bool operator==(const EKText& a, const EKText& b) { return a.h_.sameAs(b.h_) || a.str() == b.str(); }
    friend bool operator==(const EKText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const EKText& a, const char* b) { return a.str() == (b ? b : ""); }
    friend std::strong_ordering operator<=>(const EKText& a, const EKText& b) { return a.str() <=> b.str(); }
    friend std::strong_ordering operator<=>(const EKText& a, const std::string& b) { return a.str() <=> b; }
    friend std::string operator+(const EKText& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const std::string& a, const EKText& b) { return a + b.str(); }
    friend std::string operator+(const EKText& a, const char* b) { return a.str() + b; }
    friend std::string operator+(const char* a, const EKText& b) { return a + b.str(); }
    friend std::ostream& operator<<(std::ostream& o, const EKText& t) { return o << t.str(); }

private:
    friend class EKOptionalText;
    EKTextDetail::Handle h_;
};

// A text that may be absent, which differs from the empty text.
class EKOptionalText {
public:
    EKOptionalText() = default;
    EKOptionalText(std::nullopt_t) {}
    // Reads `other`'s text uncounted while something else keeps it (see EKTextDetail::Handle).
    EKOptionalText(const EKOptionalText& other, EKBorrow b) : h_(other.h_, b) {}
    EKOptionalText(const EKOptionalText&) = default;
    EKOptionalText(EKOptionalText&&) = default;
    EKOptionalText& operator=(const EKOptionalText&) = default;
    EKOptionalText& operator=(EKOptionalText&&) = default;
    EKOptionalText(const std::string& text) : h_(text) {}
    EKOptionalText(std::string&& text) : h_(std::move(text)) {}
    EKOptionalText(const char* text) {
        if (text) h_ = EKTextDetail::Handle(text);
    }
    // Shares the text.
    EKOptionalText(const EKText& text) : h_(text.h_.get() ? text.h_ : EKTextDetail::Handle(std::string())) {}
    EKOptionalText(const std::optional<std::string>& text) {
        if (text) h_ = EKTextDetail::Handle(*text);
    }
    EKOptionalText(std::optional<std::string>&& text) {
        if (text) h_ = EKTextDetail::Handle(std::move(*text));
    }

    bool has_value() const { return h_.get() != nullptr; }
    explicit operator bool() const { return has_value(); }
    // As std::optional: only when there is a text.
    const std::string& operator*() const { return *h_.get(); }
    const std::string* operator->() const { return h_.get(); }
    const std::string& value() const {
        if (!has_value()) throw std::bad_optional_access();
        return *h_.get();
    }
    std::string value_or(const std::string& otherwise) const { return has_value() ? **this : otherwise; }
    // The same text as an EKText, shared ("" when absent).
    EKText shared() const {
        EKText t;
        t.h_ = h_;
        return t;
    }
    std::optional<std::string> optional() const {
        return has_value() ? std::optional<std::string>(**this) : std::nullopt;
    }
    operator std::optional<std::string>() const { return optional(); }

    void reset() { h_ = EKTextDetail::Handle(); }
    const std::string& emplace(std::string text) {
        h_ = EKTextDetail::Handle(std::move(text));
        return **this;
    }

    friend bool operator==(const EKOptionalText& a, const EKOptionalText& b) {
        if (a.h_.sameAs(b.h_)) return true;
        if (a.has_value() != b.has_value()) return false;
        return !a.has_value() || *a == *b;
    }
    // As std::optional: an absent text first.
    friend std::strong_ordering operator<=>(const EKOptionalText& a, const EKOptionalText& b) {
        if (a.has_value() != b.has_value()) return a.has_value() ? std::strong_ordering::greater : std::strong_ordering::less;
        return a.has_value() ? *a <=> *b : std::strong_ordering::equal;
    }
    friend bool operator==(const EKOptionalText& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const EKOptionalText& a, const std::optional<std::string>& b) {
        if (a.has_value() != b.has_value()) return false;
        return !a.has_value() || *a == *b;
    }
    friend bool operator==(const EKOptionalText& a, const std::string& b) { return a.has_value() && *a == b; }
    friend bool operator==(const EKOptionalText& a, const char* b) { return b && a.has_value() && *a == b; }
    friend std::ostream& operator<<(std::ostream& o, const EKOptionalText& t) {
        return t.has_value() ? o << *t : o << "(absent)";
    }

private:
    EKTextDetail::Handle h_;
};
