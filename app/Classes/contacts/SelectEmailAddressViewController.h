#pragma once
// The address picker of the group mail, from the interface file
// "SelectEmailAddressViewController": a field wheel ("To:", "Cc:", "Bcc:", "None") and a
// label wheel ("All", "Home", "Work", "Other"); with useEmailLabelOnly one label wheel that
// also offers "None". A turn writes QuillbookAppDelegate's mailLinkString and labelString at
// once; disappearing stores both in MySetup.plist.
#include "uikit/UILabel.h"
#include "uikit/UIPickerView.h"
#include "uikit/UIViewController.h"

class SelectEmailAddressViewController : public UIViewController,
                                         public UIPickerViewDelegate,
                                         public UIPickerViewDataSource {
public:
    Ref<UIPickerView> emailAddressPickerView; // outlet
    Ref<UILabel> label;                       // outlet
    bool useEmailLabelOnly = false;

    // The wheels' rows for the stored values (writing "All" for a label the wheel lacks).
    void setWheelsToStoredValues(bool animated);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    long numberOfComponentsInPickerView(UIPickerView& pickerView) override;
    long pickerViewNumberOfRowsInComponent(UIPickerView& pickerView, long component) override;
    std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView& pickerView, long row,
                                                                 long component) override;
    void pickerViewDidSelectRowInComponent(UIPickerView& pickerView, long row, long component) override;
};
