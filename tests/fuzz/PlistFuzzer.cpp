// The property-list reader on any bytes; what it reads is written in both forms, and each
// written form reads back (a file the platform writes is one it can read the next time).
#include <cstddef>
#include <cstdint>
#include <string>
#include "foundation/PlistValue.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto value =
        PlistValue::readFromData(std::string(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    for (auto format : {PlistValue::Format::XML, PlistValue::Format::Binary}) {
        const std::string bytes = value->toData(format);
        if (bytes.empty()) continue;  // nothing to write
        fuzzCheck(PlistValue::readFromData(bytes).has_value(),
                  format == PlistValue::Format::XML ? "the XML form written does not read back"
                                                    : "the binary form written does not read back");
    }
    return 0;
}
