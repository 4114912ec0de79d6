#pragma once
// Another application renames and recolours a calendar again and again, while a job of this
// process reads the calendars of its own store after each change: on a thread of its own, as
// long as the returned thread runs (`done` is set at its end). Round n names the calendar
// "<title> n" and colours it (n % 2, 0.5, 1).
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include "eventkit/EventKit.h"

inline std::thread changeCalendarElsewhereWhileAJobReads(const Ref<EKEventStore>& elsewhere,
                                                         const Ref<EKCalendar>& calendar, const std::string& title,
                                                         int rounds, const Ref<EKEventStore>& jobStore,
                                                         std::atomic<bool>& done) {
    return std::thread([=, &done] {
        for (int round = 0; round < rounds; ++round) {
            calendar->title = title + " " + std::to_string(round);
            calendar->CGColor = CGColorCreateGenericRGB(round % 2, 0.5, 1, 1);
            EXPECT_TRUE(elsewhere->saveCalendarCommitError(calendar, true));
            jobStore->refreshSourcesIfNecessary();
        }
        done = true;
    });
}
