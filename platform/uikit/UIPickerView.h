#pragma once
// UIPickerView: spinning wheels (components) of rows, filled by a data source and a delegate.
#include <optional>
#include <string>
#include <vector>
#include "uikit/UIView.h"

class UIPickerView;

class UIPickerViewDataSource {
public:
    virtual ~UIPickerViewDataSource() = default;
    virtual long numberOfComponentsInPickerView(UIPickerView& pickerView) = 0;
    virtual long pickerViewNumberOfRowsInComponent(UIPickerView& pickerView, long component) = 0;
};

class UIPickerViewDelegate {
public:
    virtual ~UIPickerViewDelegate() = default;
    virtual CGFloat pickerViewWidthForComponent(UIPickerView& pickerView, long component);
    virtual CGFloat pickerViewRowHeightForComponent(UIPickerView& pickerView, long component) {
        (void)pickerView; (void)component;
        return 44;
    }
    // nullopt: the row shows "?" as the platform does for a delegate that gives no title.
    virtual std::optional<std::string> pickerViewTitleForRowForComponent(UIPickerView& pickerView, long row,
                                                                         long component) {
        (void)pickerView; (void)row; (void)component;
        return std::nullopt;
    }
    // A view for the row instead of a title; null: use the title.
    virtual Ref<UIView> pickerViewViewForRowForComponentReusingView(UIPickerView& pickerView, long row,
                                                                    long component, Ref<UIView> view) {
        (void)pickerView; (void)row; (void)component; (void)view;
        return nullptr;
    }
    virtual void pickerViewDidSelectRowInComponent(UIPickerView& pickerView, long row, long component) {
        (void)pickerView; (void)row; (void)component;
    }
};

class UIPickerView : public UIView {
public:
    explicit UIPickerView(CGRect frame = CGRectZero);
    void setFrame(CGRect frame) override; // the wheels have a fixed height

    UIPickerViewDataSource* dataSource = nullptr;
    UIPickerViewDelegate* delegate = nullptr;
    bool showsSelectionIndicator = false;

    long numberOfComponents();
    long numberOfRowsInComponent(long component);
    // Asks the data source again; each wheel keeps its row when it still exists, else goes to
    // its last row (or -1 when it has none).
    void reloadAllComponents();
    void reloadComponent(long component);
    // From code: the delegate is not told. Rows out of range are ignored.
    void selectRowInComponentAnimated(long row, long component, bool animated);
    // -1 when the wheel has no rows.
    long selectedRowInComponent(long component);
    // The text of a row (delegate's title, its view's text, or "?").
    std::string titleForRowForComponent(long row, long component);

    // The person spins a wheel to `row`: selects it and tells the delegate. False when the row
    // does not exist.
    bool spinToRowInComponent(long row, long component);

    // The selected title of every wheel, separated by " | ".
    std::string accessibilityText() const override;

private:
    void loadIfNeeded();
    struct Wheel {
        long rows = 0;
        long selected = 0;
    };
    std::vector<Wheel> wheels_;
    bool loaded_ = false;
};
