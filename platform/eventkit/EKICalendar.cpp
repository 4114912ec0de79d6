#include "eventkit/EKICalendar.h"
#include "eventkit/EKEventStore.h"

bool EKICalendarImportFile(const Ref<EKEventStore>&, const std::string&,
                           const EKICalendarImportOptions&, EKICalendarImportResult*, NSError*) {
    return false;
}
bool EKICalendarExportCalendar(const Ref<EKEventStore>&, const std::string&, std::string*, NSError*) {
    return false;
}
