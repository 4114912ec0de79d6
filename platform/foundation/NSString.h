#pragma once
// Text helpers on UTF-8 std::string, with the platform's semantics, built on ICU.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// One argument of stringWithFormat: integers, reals and texts (%@ takes a text).
struct FormatArg {
    std::variant<long long, unsigned long long, double, std::string> v;
    FormatArg(int x) : v((long long)x) {}
    FormatArg(long x) : v((long long)x) {}
    FormatArg(long long x) : v(x) {}
    FormatArg(unsigned x) : v((unsigned long long)x) {}
    FormatArg(unsigned long x) : v((unsigned long long)x) {}
    FormatArg(unsigned long long x) : v(x) {}
    FormatArg(double x) : v(x) {}
    FormatArg(const char* s) : v(std::string(s ? s : "(null)")) {}
    FormatArg(const std::string& s) : v(s) {}
};
// printf-style formatting understanding %@ %d %i %ld %li %lu %u %f %.4F %s %x %% and
// positional %1$@ as the platform does.
std::string stringWithFormatV(const std::string& fmt, const std::vector<FormatArg>& args);
template <class... A> std::string stringWithFormat(const std::string& fmt, A&&... args) {
    return stringWithFormatV(fmt, std::vector<FormatArg>{FormatArg(std::forward<A>(args))...});
}
