#pragma once
// The phone-label picker of the SMS options sheet: one wheel of eight labels; the choice goes to
// the sheet at once and into "phoneLabel" of MySetup.plist when the picker closes.
#include <optional>
#include <string>
#include "uikit/UILabel.h"
#include "uikit/UIPickerView.h"
#include "uikit/UIViewController.h"

class SMSOptionTableViewController;

class SelectPhoneLabelViewController : public UIViewController,
                                       public UIPickerViewDelegate,
                                       public UIPickerViewDataSource {
public:
    Ref<UIPickerView> phoneLabelPickerView; // from the interface file
    Ref<UILabel> label;                     // from the interface file
    std::weak_ptr<SMSOptionTableViewController> theSMSoptionController;

    // The rows' titles (English keys) and the labels they store, in wheel order.
    static const std::vector<std::string>& rowTitles();
    static std::string storedLabelForRow(long row);
    // The row a stored label shows; absent when it matches none (then "Mobile" is meant).
    static std::optional<long> rowForLabel(const std::optional<std::string>& phoneLabel);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    long numberOfComponentsInPickerView(UIPickerView& pickerView) override;
    long pickerViewNumberOfRowsInComponent(UIPickerView& pickerView, long component) override;
    std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView& pickerView, long row,
                                                                long component) override;
    void pickerViewDidSelectRowInComponent(UIPickerView& pickerView, long row, long component) override;

private:
    void setWheel();
};
