/*
 * Builds a tappable section header and reports its open or closed state. The selected state of
 * disclosureButton is the only record of that state: a tap on the header or the button ends in
 * toggleOpenWithUserAction, which flips it and then tells the delegate.
 */
#include "Classes/events/SectionHeaderView.h"
#include "uikit/CAGradientLayer.h"
#include "uikit/UIColor.h"
#include "uikit/UIFont.h"
#include "uikit/UIImage.h"
#include "uikit/UITapGestureRecognizer.h"

// Makes the view's own layer a gradient layer; the cast at the end of the init method depends on
// it.
std::shared_ptr<CALayer> SectionHeaderView::layerClass() const { return CAGradientLayer::layer(); }

const std::vector<CGColorRef>& SectionHeaderView::gradientColors() {
    static const std::vector<CGColorRef> colors = {
        CGColorCreateGenericRGB(0.82, 0.84, 0.87, 1),
        CGColorCreateGenericRGB(0.41, 0.41, 0.59, 1),
        CGColorCreateGenericRGB(0.41, 0.41, 0.59, 1),
    };
    return colors;
}

const std::vector<CGFloat>& SectionHeaderView::gradientLocations() {
    // One stop for each colour, in the same order. The last two colours are equal, so the blend
    // ends at 48% of the way and the rest is solid.
    static const std::vector<CGFloat> locations = {0, 0.48, 1};
    return locations;
}

void SectionHeaderView::initWithFrameTitleSectionDelegate(CGRect frame, const std::string& title, long sectionNumber,
                                                          SectionHeaderViewDelegate* headerDelegate) {
    setFrame(frame);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->initWithTargetAction(this, [this](UIGestureRecognizer*) { toggleOpen(); });
    addGestureRecognizer(tap);
    section = sectionNumber;
    delegate = headerDelegate;

    // The title starts 35 points in to clear the button, so a header 320 wide gets a label 285
    // wide.
    CGRect titleFrame = bounds();
    titleFrame.origin.x += 35;
    titleFrame.size.width -= 35;
    titleLabel = std::make_shared<UILabel>(titleFrame);
    titleLabel->setText(title);
    titleLabel->font = UIFont::boldSystemFontOfSize(17);
    titleLabel->textColor = UIColor::whiteColor();
    titleLabel->backgroundColor = UIColor::clearColor();
    addSubview(titleLabel);

    disclosureButton = UIButton::buttonWithType(UIButtonTypeCustom);
    disclosureButton->setFrame(CGRectMake(0, 5, 35, 35));
    disclosureButton->setImageForState(UIImage::imageNamed("carat.png"), UIControlStateNormal);
    disclosureButton->setImageForState(UIImage::imageNamed("carat-open.png"), UIControlStateSelected);
    disclosureButton->accessibilityLabel = "Disclosure";
    disclosureButton->addTargetActionForControlEvents(this, [this](UIControl*) { toggleOpen(); },
                                                      UIControlEventTouchUpInside);
    addSubview(disclosureButton);

    auto gradient = std::static_pointer_cast<CAGradientLayer>(layer());
    gradient->colors = gradientColors();
    gradient->locations = gradientLocations();
}

void SectionHeaderView::toggleOpen() { toggleOpenWithUserAction(true); }

void SectionHeaderView::toggleOpenWithUserAction(bool userAction) {
    // Before the init method has run there is no button and so no state to flip.
    if (!disclosureButton) return;
    disclosureButton->setSelected(!disclosureButton->isSelected());
    // A call from code changes the button only, so a delegate can close a header itself without
    // being called back.
    if (!userAction || !delegate) return;
    // Read after the flip, so selected means the section has just been opened.
    if (disclosureButton->isSelected()) delegate->sectionHeaderViewSectionOpened(*this, section);
    else delegate->sectionHeaderViewSectionClosed(*this, section);
}
