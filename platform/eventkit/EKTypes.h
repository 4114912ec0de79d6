#pragma once
// The constants of the EventKit layer: entity types, spans, authorization, calendar and source
// types, recurrence frequencies, week days, alarm proximities, event availability and status,
// and the store's errors.
#include <string>
#include "foundation/NSObjCRuntime.h"

enum EKEntityType : NSUInteger { EKEntityTypeEvent = 0, EKEntityTypeReminder = 1 };
enum EKEntityMask : NSUInteger {
    EKEntityMaskEvent = 1 << EKEntityTypeEvent,
    EKEntityMaskReminder = 1 << EKEntityTypeReminder,
};
constexpr EKEntityMask operator|(EKEntityMask a, EKEntityMask b) {
    return EKEntityMask(NSUInteger(a) | NSUInteger(b));
}

// How far a change of a repeating event reaches: the one occurrence, or it and every later one.
enum EKSpan : NSInteger { EKSpanThisEvent = 0, EKSpanFutureEvents = 1 };

enum EKAuthorizationStatus : NSInteger {
    EKAuthorizationStatusNotDetermined = 0,
    EKAuthorizationStatusRestricted = 1,
    EKAuthorizationStatusDenied = 2,
    EKAuthorizationStatusAuthorized = 3,
};

enum EKCalendarType : NSInteger {
    EKCalendarTypeLocal = 0,
    EKCalendarTypeCalDAV = 1,
    EKCalendarTypeExchange = 2,
    EKCalendarTypeSubscription = 3,
    EKCalendarTypeBirthday = 4,
};

enum EKSourceType : NSInteger {
    EKSourceTypeLocal = 0,
    EKSourceTypeExchange = 1,
    EKSourceTypeCalDAV = 2,
    EKSourceTypeMobileMe = 3,
    EKSourceTypeSubscribed = 4,
    EKSourceTypeBirthdays = 5,
};

enum EKRecurrenceFrequency : NSInteger {
    EKRecurrenceFrequencyDaily = 0,
    EKRecurrenceFrequencyWeekly = 1,
    EKRecurrenceFrequencyMonthly = 2,
    EKRecurrenceFrequencyYearly = 3,
};

enum EKWeekday : NSInteger {
    EKSunday = 1, EKMonday = 2, EKTuesday = 3, EKWednesday = 4, EKThursday = 5, EKFriday = 6,
    EKSaturday = 7,
};

// What an alarm does when it goes off.
enum EKAlarmType : NSInteger {
    EKAlarmTypeDisplay = 0,
    EKAlarmTypeAudio = 1,
    EKAlarmTypeProcedure = 2,
    EKAlarmTypeEmail = 3,
};

enum EKAlarmProximity : NSInteger {
    EKAlarmProximityNone = 0,
    EKAlarmProximityEnter = 1,
    EKAlarmProximityLeave = 2,
};

enum EKEventAvailability : NSInteger {
    EKEventAvailabilityNotSupported = -1,
    EKEventAvailabilityBusy = 0,
    EKEventAvailabilityFree = 1,
    EKEventAvailabilityTentative = 2,
    EKEventAvailabilityUnavailable = 3,
};

enum EKEventStatus : NSInteger {
    EKEventStatusNone = 0,
    EKEventStatusConfirmed = 1,
    EKEventStatusTentative = 2,
    EKEventStatusCanceled = 3,
};

// Errors of the store, in the domain EKErrorDomain.
inline const std::string EKErrorDomain = "EKErrorDomain";
enum EKErrorCode : long {
    EKErrorEventNotMutable = 0,
    EKErrorNoCalendar = 1,
    EKErrorNoStartDate = 2,
    EKErrorNoEndDate = 3,
    EKErrorDatesInverted = 4,
    EKErrorInternalFailure = 5,
    EKErrorCalendarReadOnly = 6,
    EKErrorDurationGreaterThanRecurrence = 7,
    EKErrorAlarmGreaterThanRecurrence = 8,
    EKErrorStartDateTooFarInFuture = 9,
    EKErrorStartDateCollidesWithOtherOccurrence = 10,
    EKErrorObjectBelongsToDifferentStore = 11,
    EKErrorInvitesCannotBeMoved = 12,
    EKErrorInvalidSpan = 13,
    EKErrorCalendarHasNoSource = 14,
    EKErrorCalendarSourceCannotBeModified = 15,
    EKErrorCalendarIsImmutable = 16,
    EKErrorSourceDoesNotAllowCalendarAddDelete = 17,
    EKErrorRecurringReminderRequiresDueDate = 18,
    EKErrorStructuredLocationsNotSupported = 19,
    EKErrorReminderLocationsNotSupported = 20,
    EKErrorAlarmProximityNotSupported = 21,
    EKErrorCalendarDoesNotAllowEvents = 22,
    EKErrorCalendarDoesNotAllowReminders = 23,
    EKErrorSourceDoesNotAllowReminders = 24,
    EKErrorSourceDoesNotAllowEvents = 25,
    EKErrorPriorityIsInvalid = 26,
    EKErrorInvalidEntityType = 27,
    EKErrorProcedureAlarmsNotMutable = 28,
    EKErrorEventStoreNotAuthorized = 29,
    EKErrorOSNotSupported = 30,
    // Beyond the platform's own list: the item was never saved, was removed, or was changed
    // or removed by another store since it was read.
    EKErrorObjectNotFound = 100,
    EKErrorObjectChangedElsewhere = 101,
    // A calendar staged as new that another store wrote meanwhile (one of its title, entity
    // type and subscription): the commit wrote nothing.
    EKErrorCalendarMadeElsewhere = 102,
};
