// Placeholder bodies; the store over SQLite replaces them.
#include "eventkit/EKEventStore.h"
#include "eventkit/EKICalendar.h"

struct EKEventStore::Impl {};

EKEventStore::EKEventStore() : impl_(std::make_unique<Impl>()) {}
EKEventStore::~EKEventStore() = default;
Ref<EKEventStore> EKEventStore::make() { return std::make_shared<EKEventStore>(); }
Ref<EKEventStore> EKEventStore::initWithAccessToEntityTypes(EKEntityMask) { return make(); }
EKAuthorizationStatus EKEventStore::authorizationStatusForEntityType(EKEntityType) {
    return EKAuthorizationStatusNotDetermined;
}
void EKEventStore::requestAccessToEntityTypeCompletion(EKEntityType,
                                                       EKEventStoreRequestAccessCompletionHandler) {}
std::string EKEventStore::eventStoreIdentifier() const { return {}; }
std::vector<Ref<EKSource>> EKEventStore::sources() { return {}; }
Ref<EKSource> EKEventStore::sourceWithIdentifier(const std::string&) { return nullptr; }
std::vector<Ref<EKCalendar>> EKEventStore::calendars() { return {}; }
std::vector<Ref<EKCalendar>> EKEventStore::calendarsForEntityType(EKEntityType) { return {}; }
Ref<EKCalendar> EKEventStore::calendarWithIdentifier(const std::string&) { return nullptr; }
Ref<EKCalendar> EKEventStore::defaultCalendarForNewEvents() { return nullptr; }
Ref<EKCalendar> EKEventStore::defaultCalendarForNewReminders() { return nullptr; }
bool EKEventStore::saveCalendarCommitError(const Ref<EKCalendar>&, bool, NSError*) { return false; }
bool EKEventStore::removeCalendarCommitError(const Ref<EKCalendar>&, bool, NSError*) { return false; }
void EKEventStore::refreshSourcesIfNecessary() {}
Ref<EKEvent> EKEventStore::eventWithIdentifier(const std::string&) { return nullptr; }
Ref<EKCalendarItem> EKEventStore::calendarItemWithIdentifier(const std::string&) { return nullptr; }
std::vector<Ref<EKCalendarItem>> EKEventStore::calendarItemsWithExternalIdentifier(const std::string&) {
    return {};
}
Ref<NSPredicate> EKEventStore::predicateForEventsWithStartDateEndDateCalendars(
    NSDate, NSDate, std::optional<std::vector<Ref<EKCalendar>>>) {
    return nullptr;
}
std::vector<Ref<EKEvent>> EKEventStore::eventsMatchingPredicate(const Ref<NSPredicate>&) { return {}; }
void EKEventStore::enumerateEventsMatchingPredicateUsingBlock(
    const Ref<NSPredicate>&, const std::function<void(const Ref<EKEvent>&, bool*)>&) {}
Ref<NSPredicate> EKEventStore::predicateForRemindersInCalendars(std::optional<std::vector<Ref<EKCalendar>>>) {
    return nullptr;
}
Ref<NSPredicate> EKEventStore::predicateForIncompleteRemindersWithDueDateStartingEndingCalendars(
    std::optional<NSDate>, std::optional<NSDate>, std::optional<std::vector<Ref<EKCalendar>>>) {
    return nullptr;
}
Ref<NSPredicate> EKEventStore::predicateForCompletedRemindersWithCompletionDateStartingEndingCalendars(
    std::optional<NSDate>, std::optional<NSDate>, std::optional<std::vector<Ref<EKCalendar>>>) {
    return nullptr;
}
EKEventStore::EKFetchRequestID EKEventStore::fetchRemindersMatchingPredicateCompletion(
    const Ref<NSPredicate>&, EKReminderFetchCompletion) {
    return 0;
}
void EKEventStore::cancelFetchRequest(EKFetchRequestID) {}
bool EKEventStore::saveEventSpanError(const Ref<EKEvent>&, EKSpan, NSError*) { return false; }
bool EKEventStore::saveEventSpanCommitError(const Ref<EKEvent>&, EKSpan, bool, NSError*) { return false; }
bool EKEventStore::removeEventSpanError(const Ref<EKEvent>&, EKSpan, NSError*) { return false; }
bool EKEventStore::removeEventSpanCommitError(const Ref<EKEvent>&, EKSpan, bool, NSError*) { return false; }
bool EKEventStore::saveReminderCommitError(const Ref<EKReminder>&, bool, NSError*) { return false; }
bool EKEventStore::removeReminderCommitError(const Ref<EKReminder>&, bool, NSError*) { return false; }
bool EKEventStore::commit(NSError*) { return true; }
void EKEventStore::reset() {}
bool EKEventStore::hasPendingChanges() { return false; }

std::string EKEventStoreStorePath() { return {}; }
void EKEventStoreBeginOwnerAccess() {}
void EKEventStoreEndOwnerAccess() {}

Ref<EKEvent> EKEvent::eventWithEventStore(const Ref<EKEventStore>& s) {
    auto e = std::make_shared<EKEvent>();
    e->store = s;
    return e;
}
Ref<EKReminder> EKReminder::reminderWithEventStore(const Ref<EKEventStore>& s) {
    auto r = std::make_shared<EKReminder>();
    r->store = s;
    return r;
}
Ref<EKCalendar> EKCalendar::calendarForEntityTypeEventStore(EKEntityType, const Ref<EKEventStore>& s) {
    auto c = std::make_shared<EKCalendar>();
    c->store = s;
    return c;
}
Ref<EKCalendar> EKCalendar::calendarWithEventStore(const Ref<EKEventStore>& s) {
    return calendarForEntityTypeEventStore(EKEntityTypeEvent, s);
}
bool EKCalendarItem::refresh() { return true; }
Ref<EKRecurrenceRule> EKRecurrenceRule::initRecurrenceWithFrequencyIntervalEnd(
    EKRecurrenceFrequency type, NSInteger interval, std::optional<EKRecurrenceEnd> end) {
    auto r = std::make_shared<EKRecurrenceRule>();
    r->frequency = type;
    r->interval = interval < 1 ? 1 : interval;
    r->recurrenceEnd = end;
    return r;
}
Ref<EKRecurrenceRule>
EKRecurrenceRule::initRecurrenceWithFrequencyIntervalDaysOfTheWeekDaysOfTheMonthMonthsOfTheYearWeeksOfTheYearDaysOfTheYearSetPositionsEnd(
    EKRecurrenceFrequency type, NSInteger interval, std::vector<EKRecurrenceDayOfWeek> days,
    std::vector<NSInteger> monthDays, std::vector<NSInteger> months, std::vector<NSInteger> weeks,
    std::vector<NSInteger> yearDays, std::vector<NSInteger> positions,
    std::optional<EKRecurrenceEnd> end) {
    auto r = initRecurrenceWithFrequencyIntervalEnd(type, interval, end);
    r->daysOfTheWeek = std::move(days);
    r->daysOfTheMonth = std::move(monthDays);
    r->monthsOfTheYear = std::move(months);
    r->weeksOfTheYear = std::move(weeks);
    r->daysOfTheYear = std::move(yearDays);
    r->setPositions = std::move(positions);
    return r;
}
std::string EKRecurrenceRule::iCalendarRuleText(const NSTimeZone*) const { return {}; }
Ref<EKRecurrenceRule> EKRecurrenceRule::ruleFromICalendarText(const std::string&, std::string*) {
    return nullptr;
}
bool EKICalendarImportFile(const Ref<EKEventStore>&, const std::string&,
                           const EKICalendarImportOptions&, EKICalendarImportResult*, NSError*) {
    return false;
}
bool EKICalendarExportCalendar(const Ref<EKEventStore>&, const std::string&, std::string*, NSError*) {
    return false;
}
