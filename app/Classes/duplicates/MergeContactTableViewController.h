#pragma once
// The Merge tab: finds alike contacts and merges each group into one contact. For now it shows
// its title and an empty list.
#include <atomic>
#include <optional>
#include <string>
#include <vector>
#include "Classes/MyUtilities.h"
#include "foundation/NSDate.h"
#include "foundation/Ref.h"
#include "uikit/UIBarButtonItem.h"
#include "uikit/UITableViewController.h"

class MergeContactTableViewController : public UITableViewController {
public:
    void init() override;

    // The job running or last run (1 find, 2 merge); back to 0 once a job's end is handled.
    std::atomic<int> typeOfWork{0};
    std::atomic<bool> progressShowing{false};
    // The groups of alike contacts found, each a list of record ids.
    std::vector<std::vector<ABRecordID>> duplicatedContactArray;
    // "Find" and "Merge".
    Ref<UIBarButtonItem> findButton;
    Ref<UIBarButtonItem> cleanButton;
    Ref<MyUtilities> theUtilities;

    // Text equality of the finders and the merge: a missing text is the empty text; blanks and
    // line breaks at both ends do not count; letter case does not count (the device locale's
    // comparison).
    static bool EqualStringString2(const std::optional<std::string>& string1,
                                   const std::optional<std::string>& string2);
    // Both missing, or both on the same year, month and day of the current calendar.
    static bool compareDatesAndDate2(const std::optional<NSDate>& date1, const std::optional<NSDate>& date2);
    // The day a date falls on in the current calendar, as year * 10000 + month * 100 + day;
    // two dates are on the same day exactly when their day numbers are equal.
    static long dayNumberOfDate(NSDate date);
};
