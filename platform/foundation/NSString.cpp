// stringWithFormat: the printf-style formatter with the platform's %@ and positional arguments.
#include "foundation/NSString.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One parsed conversion: %[n$][flags][width][.precision][length]conversion.
struct Conversion {
    // Copied back into the C format as written, except that an apostrophe is dropped and a
    // negative '*' width adds a '-'.
    std::string flags;
    int width = -1;      // -1: none
    int precision = -1;  // -1: none
    std::string length;  // "", "h", "hh", "l", "ll", "q", "L", "z", "t", "j"
    char conv = 0;
};

// Hands out arguments by position or in sequence. It holds a reference, so the vector must outlive
// the reader.
class ArgReader {
public:
    explicit ArgReader(const std::vector<FormatArg>& args) : args_(args) {}

    // The argument at 1-based `position`, or the next one when position is 0.
    const FormatArg* take(int position) {
        // An explicit position leaves next_ alone, so "%2$@ %@" reads the second argument and then
        // the first. Running past the end gives null, which each as... helper turns into a
        // default.
        size_t index = position > 0 ? size_t(position - 1) : next_++;
        return index < args_.size() ? &args_[index] : nullptr;
    }

private:
    const std::vector<FormatArg>& args_;
    size_t next_ = 0;
};

long long asSigned(const FormatArg* a) {
    if (!a) return 0;
    if (auto p = std::get_if<long long>(&a->v)) return *p;
    if (auto p = std::get_if<unsigned long long>(&a->v)) return (long long)*p;
    if (auto p = std::get_if<double>(&a->v)) {
        // Converting NaN or an infinity to an integer is undefined in C++, so both read as 0.
        if (!std::isfinite(*p)) return 0;
        return (long long)*p;
    }
    return 0; // a text where a number was asked for
}

// `wide` tells whether the conversion carried a length of l or larger; it matters only for
// negative values.
unsigned long long asUnsigned(const FormatArg* a, bool wide) {
    if (!a) return 0;
    if (auto p = std::get_if<unsigned long long>(&a->v)) return *p;
    long long s = asSigned(a);
    // A negative plain int printed with %u/%x reads as its 32-bit pattern, as in C.
    if (!wide && s < 0 && s >= INT32_MIN) return (unsigned long long)(unsigned)(int)s;
    // So -1 gives ffffffff with %x but ffffffffffffffff with %lx, and a value below INT32_MIN
    // keeps its 64 bits either way.
    return (unsigned long long)s;
}

double asDouble(const FormatArg* a) {
    if (!a) return 0;
    if (auto p = std::get_if<double>(&a->v)) return *p;
    if (auto p = std::get_if<long long>(&a->v)) return double(*p);
    if (auto p = std::get_if<unsigned long long>(&a->v)) return double(*p);
    return 0;
}

// Shortest description of a real as %@ of a number shows it.
std::string describeDouble(double d) {
    char buf[64];
    // This text is returned only when no precision in the loop reads back equal, as with NaN,
    // which never equals itself.
    std::snprintf(buf, sizeof buf, "%.15g", d);
    // Prefer the shortest form that reads back the same value.
    for (int p = 1; p <= 17; ++p) {
        char t[64];
        std::snprintf(t, sizeof t, "%.*g", p, d);
        // For 0.25, one digit gives "0.2", which reads back differently, and two give "0.25",
        // which is returned. Seventeen digits are enough for any finite double.
        if (std::strtod(t, nullptr) == d) return t;
    }
    return buf;
}

std::string asText(const FormatArg* a) {
    if (!a) return "(null)";
    if (auto p = std::get_if<std::string>(&a->v)) return *p;
    if (auto p = std::get_if<long long>(&a->v)) return std::to_string(*p);
    if (auto p = std::get_if<unsigned long long>(&a->v)) return std::to_string(*p);
    // double is the only alternative left here. A type added to FormatArg's variant needs its own
    // test above, or std::get throws.
    return describeDouble(std::get<double>(a->v));
}

void appendUtf8(std::string& out, uint32_t cp) {
    // Surrogates and values past the Unicode range have no UTF-8 form, so they become the
    // replacement character. As an example of the split below, U+00E9 becomes C3 A9.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Byte length of the first `count` code points of a UTF-8 text.
size_t prefixBytes(const std::string& s, size_t count) {
    size_t i = 0;
    while (i < s.size() && count > 0) {
        // The first byte is stepped over whatever it is, so the loop always advances; the inner
        // loop then takes the continuation bytes that belong to it. A count larger than the text
        // yields the whole size.
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --count;
    }
    return i;
}

// Counts the bytes that are not continuation bytes, since each code point has exactly one of
// those.
size_t codePointCount(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Width and precision of a text count characters, never splitting one.
void appendPadded(std::string& out, std::string text, const Conversion& c) {
    // The cut comes before the count, so padding is measured on what remains: "%5.2@" with "héllo"
    // keeps "hé", three bytes but two characters, and adds three spaces.
    if (c.precision >= 0) text.resize(prefixBytes(text, size_t(c.precision)));
    const size_t n = codePointCount(text);
    // The comparison guards the unsigned subtraction, which would wrap to a huge pad for a text
    // longer than the width.
    const size_t pad = c.width > 0 && size_t(c.width) > n ? size_t(c.width) - n : 0;
    const bool left = c.flags.find('-') != std::string::npos;
    if (!left) out.append(pad, ' ');
    out += text;
    if (left) out.append(pad, ' ');
}

// Formats one number through the C library with the conversion's flags, width and precision.
template <class T> void appendNumber(std::string& out, const Conversion& c, const char* len, T value) {
    std::string spec = "%" + c.flags;
    if (c.width >= 0) spec += std::to_string(c.width);
    if (c.precision >= 0) spec += "." + std::to_string(c.precision);
    // `len` describes the type of `value`, not the length written in the format: "ll" for the
    // 64-bit integers, empty for double. A mismatch would make snprintf read the wrong type, so
    // "%-5d" is rebuilt as "%-5lld".
    spec += len;
    spec += c.conv;
    char small[128];
    // snprintf returns the full length needed even when the buffer is too small, which gives the
    // exact size for the second attempt.
    int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0) return;
    if (size_t(n) < sizeof small) {
        out.append(small, size_t(n));
        return;
    }
    // The extra byte is for the terminating NUL, which the resize below removes again.
    std::string big(size_t(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    big.resize(size_t(n));
    out += big;
}

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Reads a decimal number at fmt[i]; capped so a silly width cannot ask for gigabytes.
int readNumber(const std::string& fmt, size_t& i) {
    long v = 0;
    while (i < fmt.size() && isDigit(fmt[i])) {
        v = v * 10 + (fmt[i] - '0');
        // Capping at every digit keeps v * 10 from overflowing however long the run is, while the
        // remaining digits are still consumed. With no digits the result is 0, so "%.f" means
        // precision 0.
        if (v > 100000) v = 100000;
        ++i;
    }
    return int(v);
}

// A '*' width or precision, possibly positional ("*2$").
int readStarArgument(const std::string& fmt, size_t& i, ArgReader& args) {
    ++i; // '*'
    // Looks ahead with j and moves i only once a '$' confirms that the digits were a position.
    size_t j = i;
    int pos = 0;
    if (j < fmt.size() && isDigit(fmt[j])) {
        int n = readNumber(fmt, j);
        if (j < fmt.size() && fmt[j] == '$') {
            pos = n;
            i = j + 1;
        }
    }
    // Position 0 takes the next argument in sequence, so "%*d" uses one for the width and the
    // following one for the number.
    long long v = asSigned(args.take(pos));
    if (v > 100000) v = 100000;
    // The lower limit also lets the caller negate a negative width without overflow.
    if (v < -100000) v = -100000;
    return int(v);
}

} // namespace

// Copies plain runs through and parses each conversion in the order position, flags, width,
// precision, length, letter. The value is taken last, after any '*' arguments, which fixes the
// order in which arguments are consumed.
std::string stringWithFormatV(const std::string& fmt, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(fmt.size() + 16 * args.size());
    ArgReader reader(args);
    size_t i = 0;
    while (i < fmt.size()) {
        const char ch = fmt[i];
        if (ch != '%') {
            size_t next = fmt.find('%', i);
            if (next == std::string::npos) next = fmt.size();
            out.append(fmt, i, next - i);
            i = next;
            continue;
        }
        // Remembers where the '%' stands, so that an unfinished or unknown conversion can be
        // copied out unchanged.
        const size_t start = i++;
        if (i >= fmt.size()) {
            out += '%';
            break;
        }
        if (fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        Conversion c;
        int position = 0;
        {
            // Leading digits may be a position or a width. For "%2$@" the '$' settles it and i
            // moves on; for "%12d" i stays put and the digits are read again below as the width. A
            // leading 0 is a flag, never a position.
            size_t j = i;
            if (isDigit(fmt[j]) && fmt[j] != '0') {
                int n = readNumber(fmt, j);
                if (j < fmt.size() && fmt[j] == '$') {
                    position = n;
                    i = j + 1;
                }
            }
        }
        while (i < fmt.size() && std::strchr("-+ #0'", fmt[i])) {
            if (fmt[i] != '\'') c.flags += fmt[i];
            ++i;
        }
        if (i < fmt.size() && fmt[i] == '*') {
            c.width = readStarArgument(fmt, i, reader);
            if (c.width < 0) {
                // As in C, a negative '*' width means left alignment: -8 becomes the flag '-' with
                // width 8.
                c.flags += '-';
                c.width = -c.width;
            }
        } else if (i < fmt.size() && isDigit(fmt[i])) {
            c.width = readNumber(fmt, i);
        }
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            if (i < fmt.size() && fmt[i] == '*') {
                c.precision = readStarArgument(fmt, i, reader);
                // As in C, a negative '*' precision counts as no precision.
                if (c.precision < 0) c.precision = -1;
            } else {
                c.precision = readNumber(fmt, i);
            }
        }
        while (i < fmt.size() && std::strchr("hlqLzjt", fmt[i])) c.length += fmt[i++];
        if (i >= fmt.size()) {
            out.append(fmt, start, std::string::npos); // an unfinished conversion stays as text
            break;
        }
        c.conv = fmt[i++];
        const bool wide = !c.length.empty() && c.length != "h" && c.length != "hh";
        switch (c.conv) {
        case '@':
        case 's':
        case 'S':
            appendPadded(out, asText(reader.take(position)), c);
            break;
        case 'd':
        case 'i':
        case 'D':
            // The letter goes into the C format, so the platform's D, and likewise U and O below,
            // must become the standard one.
            c.conv = 'd';
            appendNumber(out, c, "ll", asSigned(reader.take(position)));
            break;
        case 'u':
        case 'U':
        case 'x':
        case 'X':
        case 'o':
        case 'O': {
            if (c.conv == 'U') c.conv = 'u';
            if (c.conv == 'O') c.conv = 'o';
            appendNumber(out, c, "ll", asUnsigned(reader.take(position), wide));
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            appendNumber(out, c, "", asDouble(reader.take(position)));
            break;
        case 'c':
        case 'C': {
            std::string one;
            const FormatArg* a = reader.take(position);
            if (a && std::holds_alternative<std::string>(a->v)) {
                const std::string& s = std::get<std::string>(a->v);
                // A text argument contributes its first whole code point, not its first byte.
                one = s.substr(0, prefixBytes(s, 1));
            } else {
                // The mask keeps 21 bits; whatever still lies beyond U+10FFFF, such as -1 masked
                // to 0x1FFFFF, comes out as U+FFFD.
                appendUtf8(one, uint32_t(asUnsigned(a, true) & 0x1FFFFF));
            }
            // Precision is dropped so that it cannot cut the single character away.
            appendPadded(out, one, Conversion{c.flags, c.width, -1, "", 's'});
            break;
        }
        case 'p': {
            Conversion hex = c;
            // The argument is held as an integer, not a pointer, so it is printed as hexadecimal
            // digits after a literal "0x".
            hex.conv = 'x';
            out += "0x";
            appendNumber(out, hex, "ll", asUnsigned(reader.take(position), true));
            break;
        }
        case 'n':
            // The argument is still consumed, which keeps the following conversions lined up with
            // theirs.
            reader.take(position); // writing through a pointer is never done
            break;
        default:
            out.append(fmt, start, i - start); // not a conversion: keep the text as written
            break;
        }
    }
    return out;
}
