// The vCard reader on any bytes, and the writer on what it read: every card read is written,
// and the written text reads back to as many cards, none skipped, and writes again the same.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include "addressbook/ABVCardParser.h"
#include "addressbook/ABVCardWriter.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const VCardParseResult first = ABVCardParser::parse(input);
    const std::string written = ABVCardWriter::write(first.contacts);
    const VCardParseResult second = ABVCardParser::parse(written);
    fuzzCheck(second.skippedCards == 0, "a written card is skipped on reading it back");
    fuzzCheck(second.contacts.size() == first.contacts.size(),
              "the written cards read back to another number of cards");
    fuzzCheck(ABVCardWriter::write(second.contacts) == written,
              "the cards read back write as another text");
    return 0;
}
