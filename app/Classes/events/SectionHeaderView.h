#pragma once
// SectionHeaderView: a collapsible section header on a shared grey-blue gradient: a
// disclosure button at the left and a bold white title. A tap anywhere on it, or on the
// button, turns it open or closed and tells the delegate.
#include <string>
#include <vector>
#include "coregraphics/CGColor.h"
#include "foundation/Ref.h"
#include "uikit/UIButton.h"
#include "uikit/UILabel.h"
#include "uikit/UIView.h"

class SectionHeaderView;

class SectionHeaderViewDelegate {
public:
    virtual ~SectionHeaderViewDelegate() = default;
    virtual void sectionHeaderViewSectionOpened(SectionHeaderView& sectionHeaderView, long section) {
        (void)sectionHeaderView; (void)section;
    }
    virtual void sectionHeaderViewSectionClosed(SectionHeaderView& sectionHeaderView, long section) {
        (void)sectionHeaderView; (void)section;
    }
};

class SectionHeaderView : public UIView {
public:
    using UIView::UIView;
    void initWithFrameTitleSectionDelegate(CGRect frame, const std::string& title, long section,
                                           SectionHeaderViewDelegate* delegate);

    // A tap on the header or the button: a user's toggle.
    void toggleOpen();
    // Flips the button's selected state; a user's action tells the delegate which way it went.
    void toggleOpenWithUserAction(bool userAction);

    Ref<UILabel> titleLabel;
    Ref<UIButton> disclosureButton;
    SectionHeaderViewDelegate* delegate = nullptr; // weak
    long section = 0;

    // The gradient's colours, made once for every header.
    static const std::vector<CGColorRef>& gradientColors();
    static const std::vector<CGFloat>& gradientLocations();

    std::shared_ptr<CALayer> layerClass() const override;
};
