// Libraries opened when a feature is first used: what is bound, and what a missing library or
// function says.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "foundation/SharedLibrary.h"

namespace {

// Checks how functions are looked up by name in libraries opened at run time, with the C math
// library as the one that exists. bind fills a typed pointer, while ok and error report the
// outcome for the library as a whole. loadOnce has a callback fill a table and remembers the
// answer, a failure included.
struct MathTable {
    decltype(&::cos) cosine = nullptr;
    decltype(&::cos) missing = nullptr;
};

TEST(SharedLibraryTest, BindsFunctionsOrSaysWhatIsMissing) {
    struct Case {
        const char* soname;
        const char* second; // a second function asked for after cos
        bool ok;
        const char* errorHas;
    };
    const Case cases[] = {
        {"libm.so.6", "sin", true, ""},
        {"libm.so.6", "quillbook_no_such_function", false, "libm.so.6: has no quillbook_no_such_function"},
        {"libquillbook-missing.so.7", "sin", false, "libquillbook-missing.so.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.soname) + " " + c.second);
        SharedLibrary library(c.soname);
        decltype(&::cos) cosine = nullptr, second = nullptr;
        library.bind("cos", cosine);
        library.bind(c.second, second);
        EXPECT_EQ(library.ok(), c.ok);
        EXPECT_NE(library.error().find(c.errorHas), std::string::npos) << library.error();
        if (c.ok) {
            ASSERT_NE(cosine, nullptr);
            ASSERT_NE(second, nullptr);
            // cos(0) is 1 and sin(0) is 0, so the two calls also show that each name got its own
            // function.
            EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
            EXPECT_DOUBLE_EQ(second(0.0), 0.0);
        } else {
            EXPECT_EQ(second, nullptr);
        }
    }
}

TEST(SharedLibraryTest, LoadOnceKeepsItsFirstAnswer) {
    int binds = 0;
    // A static can be used inside the lambda without a capture, so bindAll still converts to a
    // plain function pointer.
    static int* counter = &binds;
    auto bindAll = [](SharedLibrary& so, MathTable& table) {
        ++*counter;
        so.bind("cos", table.cosine);
        so.bind("quillbook_no_such_function", table.missing);
    };
    std::string first, second = "untouched";
    EXPECT_EQ(SharedLibrary::loadOnce<MathTable>("libm.so.6", bindAll, &first), nullptr);
    EXPECT_EQ(first, "libm.so.6: has no quillbook_no_such_function");
    // The failure is remembered: bindAll isn't called again, yet the second caller receives the
    // same text in place of "untouched".
    EXPECT_EQ(SharedLibrary::loadOnce<MathTable>("libm.so.6", bindAll, &second), nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(binds, 1);
}

} // namespace
