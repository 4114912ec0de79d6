// The iCalendar reader on any bytes, into a store of its own, and the writer on what came in:
// the written file reads back into a new store without a single warning, and writes again the
// same text. The stores are in memory, on one device made once: an input costs the reading and
// writing, not the making of device folders and store files. libical's ring of temporary texts
// is emptied after each input, so that an input leaves the memory as it found it and libFuzzer's
// leak check (which scans the whole heap) runs only for an input that really keeps memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <libical/ical.h>
#include "eventkit/EKEventStore.h"
#include "eventkit/EKICalendar.h"
#include "foundation/Device.h"
#include "fuzz/FuzzCheck.h"

namespace {

Ref<EKEventStore> newStore() {
    static const bool deviceMade = [] {
        Device::useTemporaryFolder();
        Device::current().setTimeZoneName("Europe/Berlin");
        Device::current().setAccessStatus("calendars", AccessStatus::Authorized);
        Device::current().setAccessStatus("reminders", AccessStatus::Authorized);
        return true;
    }();
    (void)deviceMade;
    return EKEventStoreMakeInMemory();
}

int checkImportAndExport(const std::string& input) {
    EKICalendarImportOptions options;
    options.calendarName = "Fuzz";
    EKICalendarImportResult first;
    NSError error;
    auto store = newStore();
    if (!EKICalendarImportText(store, input, "fuzz.ics", options, &first, &error)) {
        fuzzCheck(!error.localizedDescription.empty(), "a file is refused without a reason");
        return 0;
    }
    fuzzCheck(first.events >= 0 && first.reminders >= 0 && first.leftOut >= 0, "the counts are below zero");
    std::string written;
    if (!EKICalendarExportCalendar(store, "Fuzz", &written, &error)) {
        fuzzCheck(first.events == 0 && first.reminders == 0, "items came in, but their calendar does not export");
        return 0;
    }
    store = newStore();
    EKICalendarImportResult second;
    fuzzCheck(EKICalendarImportText(store, written, "written.ics", options, &second, &error), "a written file is refused");
    // A rule repeating more often than daily is written back as read, for the programs that
    // repeat by it, and told again as it comes in: the one warning a written file may give.
    long warned = 0;
    for (const auto& w : second.warnings) {
        if (w.find(": RRULE: repeats more often than daily, ") != std::string::npos) continue;
        std::fprintf(stderr, "warning on reading back: %s\n", w.c_str());
        ++warned;
    }
    fuzzCheck(warned == 0, "a written file reads back with warnings");
    fuzzCheck(second.leftOut == 0, "a written file reads back leaving items out");
    std::string again;
    fuzzCheck(EKICalendarExportCalendar(store, "Fuzz", &again, &error), "what was read back does not export");
    if (again != written) std::fprintf(stderr, "first export:\n%s\nsecond export:\n%s\n", written.c_str(), again.c_str());
    fuzzCheck(again == written, "what was read back writes as another text");
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int result = checkImportAndExport(std::string(reinterpret_cast<const char*>(data), size));
    icalmemory_free_ring();
    return result;
}
