#pragma once
// The table of a repeat editor, shared by the event and reminder editors: the frequency, the
// interval with the week days, days of the month or months and the "On the" position, and the
// end. Rows that are not in use for a monthly rule are grey; tapping one switches the monthly
// mode. The other rows push the picker screens, which a subclass makes (its own twins of the
// screens, with their interface files).
#include <optional>
#include <string>
#include "Classes/events/RecurrenceRuleEditor.h"
#include "foundation/Ref.h"
#include "uikit/UIViewController.h"
#include "uikit/UITableViewController.h"

class RecurrenceRuleTableViewController : public UITableViewController, public RecurrenceRuleEditor {
public:
    enum class Picker { Frequency, Interval, DaysMonths, Position, End };

    long numberOfSectionsInTableView(UITableView& tableView) override;
    long tableViewNumberOfRowsInSection(UITableView& tableView, long section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView& tableView, long section) override;
    Ref<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView& tableView, NSIndexPath indexPath) override;

    // The texts of the rows that summarise the rule.
    std::string intervalText() const;
    std::string positionText() const;
    std::string endText() const;

protected:
    // The interface files of an editor's picker screens (the check list has none).
    struct PickerNibs {
        const char* frequency;
        const char* interval;
        const char* position;
        const char* end;
        const char* endOnTablets;
    };
    // A new picker screen of this kind working on `editor` (this one), ready to be pushed.
    virtual Ref<UIViewController> makePicker(Picker kind, const Ref<RecurrenceRuleEditor>& editor);
    // makePicker over an editor's own picker classes and interface files.
    template <class Frequency, class Interval, class DaysMonths, class Position, class End>
    Ref<UIViewController> makePickerOf(Picker kind, const Ref<RecurrenceRuleEditor>& editor, const PickerNibs& nibs) const {
        auto withNib = [&](auto picker, const char* nib) {
            picker->initWithNibNameBundle(std::string(nib), nullptr);
            picker->theRecurrencyViewController = editor;
            return picker;
        };
        switch (kind) {
        case Picker::Frequency: return withNib(std::make_shared<Frequency>(), nibs.frequency);
        case Picker::Interval: return withNib(std::make_shared<Interval>(), nibs.interval);
        case Picker::End: return withNib(std::make_shared<End>(), isTablet() ? nibs.endOnTablets : nibs.end);
        case Picker::Position: {
            auto picker = withNib(std::make_shared<Position>(), nibs.position);
            picker->theFrequency = theFrequency;
            return picker;
        }
        case Picker::DaysMonths: {
            auto picker = std::make_shared<DaysMonths>();
            picker->initWithStyle(UITableViewStyleGrouped);
            picker->theRecurrencyViewController = editor;
            picker->theFrequency = theFrequency;
            return picker;
        }
        }
        return nullptr;
    }
    void pushPicker(const Ref<UIViewController>& picker);

private:
    static bool isTablet();
};
