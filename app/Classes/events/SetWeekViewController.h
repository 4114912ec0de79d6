#pragma once
// The "On the" choice of a monthly or yearly rule: a position wheel (First ... Last) and a
// kind-of-day wheel (a week day, "day", "weekday", "weekend day"). Every appearance writes the
// wheels' rows into the editor, even when nothing is turned.
#include "Classes/events/RecurrenceRuleEditor.h"
#include "foundation/Ref.h"
#include "uikit/UIPickerView.h"
#include "uikit/UIViewController.h"

class SetWeekViewController : public UIViewController,
                              public UIPickerViewDataSource,
                              public UIPickerViewDelegate {
public:
    // Title "Day".
    void initWithNibNameBundle(const std::optional<std::string>& nibName, NSBundle* bundle) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    long numberOfComponentsInPickerView(UIPickerView& pickerView) override;
    long pickerViewNumberOfRowsInComponent(UIPickerView& pickerView, long component) override;
    std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView& pickerView, long row,
                                                                 long component) override;
    void pickerViewDidSelectRowInComponent(UIPickerView& pickerView, long row, long component) override;

    // The rows the editor's lists give: the first checked position (1 "Second" when none), and
    // 7 "day", 8 "weekday", 9 "weekend day" or the first checked week day (1 Monday when none).
    long derivedPositionRow() const;
    long derivedDayRow() const;

    Ref<UIPickerView> thePickerView; // outlet
    Ref<RecurrenceRuleEditor> theRecurrencyViewController;
    int theFrequency = 0; // kept, not read

private:
    void selectDerivedRows();
};
