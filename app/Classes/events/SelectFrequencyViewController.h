#pragma once
// The repeat editor's frequency wheel: Daily, Weekly, Monthly. A turn writes the editor's
// frequency at once; a yearly rule shows Monthly and keeps its frequency until the wheel turns.
#include "Classes/events/RecurrenceRuleEditor.h"
#include "foundation/Ref.h"
#include "uikit/UIPickerView.h"
#include "uikit/UIViewController.h"

class SelectFrequencyViewController;

class SelectFrequencyViewControllerrDelegate {
public:
    virtual ~SelectFrequencyViewControllerrDelegate() = default;
    virtual void selectFrequencyDidFinishSelectedFrequency(SelectFrequencyViewController& sender, int frequency) {
        (void)sender;
        (void)frequency;
    }
};

class SelectFrequencyViewController : public UIViewController,
                                      public UIPickerViewDataSource,
                                      public UIPickerViewDelegate {
public:
    // Title "Frequency"; the grouped background; the editor's frequency on the wheel.
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    long numberOfComponentsInPickerView(UIPickerView& pickerView) override;
    long pickerViewNumberOfRowsInComponent(UIPickerView& pickerView, long component) override;
    std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView& pickerView, long row,
                                                                 long component) override;
    void pickerViewDidSelectRowInComponent(UIPickerView& pickerView, long row, long component) override;

    Ref<UIPickerView> frequencyPickerView; // outlet
    Ref<RecurrenceRuleEditor> theRecurrencyViewController;
    Ref<SelectFrequencyViewControllerrDelegate> theDelegate; // left unset by the editors
    int theFrequency = 0;

private:
    void showEditorsFrequency();
};
