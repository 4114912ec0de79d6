#pragma once
// Lets test failures show a PlistValue as its XML text.
#include <ostream>
#include "foundation/PlistValue.h"

inline void PrintTo(const PlistValue& v, std::ostream* os) {
    if (v.isNone()) *os << "(none)";
    else *os << PlistValue(PlistValue::Array{v}).toData();
}
