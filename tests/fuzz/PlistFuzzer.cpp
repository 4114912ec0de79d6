// The property-list reader on any bytes; what it reads is written in both forms, and each
// written form reads back to a value that writes the same bytes again (a file the platform
// writes is one it reads the next time, as written).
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
        const bool xml = format == PlistValue::Format::XML;
        const std::string bytes = value->toData(format);
        if (bytes.empty()) continue;  // nothing to write
        const auto back = PlistValue::readFromData(bytes);
        fuzzCheck(back.has_value(), xml ? "the XML form written does not read back"
                                        : "the binary form written does not read back");
        fuzzCheck(back->toData(format) == bytes,
                  xml ? "the XML form read back writes as other bytes"
                      : "the binary form read back writes as other bytes");
    }
    return 0;
}
