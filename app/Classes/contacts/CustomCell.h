#pragma once
// The table cell of the contact, group and event lists. It draws nothing itself: it hosts one
// ViewForCell over its whole content view, hands it the row's wrapper, passes its highlight
// on, and flips the row's mark for the check lists.
#include <atomic>
#include <optional>
#include <string>
#include "Classes/ContactWrapper.h"
#include "Classes/contacts/ViewForCell.h"
#include "uikit/UIActionSheet.h"
#include "uikit/UIButton.h"
#include "uikit/UILabel.h"
#include "uikit/UITableViewCell.h"

class CustomCell : public UITableViewCell, public UIActionSheetDelegate {
public:
    // initWithStyle:reuseIdentifier: makes the row view over the content view, flexible in
    // width and height.
    CustomCell(UITableViewCellStyle style, const std::optional<std::string>& reuseIdentifier);

    bool checked = false;
    std::optional<std::string> title;
    Ref<UIButton> selectGroupButton;
    Ref<UILabel> titleLabel;
    Ref<ViewForCell> theViewForCell;
    Ref<UIImage> checkMarkImage;
    // Set by the All Contacts tab: checkAction opens the group picker instead of flipping.
    std::atomic<bool> canSelectGroup{false};
    std::atomic<bool> canSendEmail{false};

    void setContactWrapper(const Ref<ContactWrapper>& wrapper);
    // Starts from the row's own mark, flips it and the wrapper's, and makes the row a check-list
    // row (kind 1); with canSelectGroup it opens the group picker for the row's contact instead.
    void checkAction();
    void sendEmailAction() {}
    void actionSheetClickedButtonAtIndex(UIActionSheet&, long) override {}

    void setHighlightedAnimated(bool highlighted, bool animated) override;
    void setSelectedAnimated(bool selected, bool animated) override;
    // The row view's text (the cell's own labels stay empty).
    std::string accessibilityText() const override { return ""; }
};
