#pragma once
// What a fuzz target does when an input breaks a property it checks: say which, and abort, so
// that libFuzzer keeps the input and the input runner fails its test.
#include <cstdio>
#include <cstdlib>

inline void fuzzCheck(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
