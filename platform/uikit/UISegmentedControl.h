#pragma once
// UISegmentedControl: a row of segments with titles or images; one is selected unless the
// control is momentary, which only reports the segment touched.
#include <optional>
#include <string>
#include <variant>
#include <vector>
#include "uikit/UIControl.h"

class UIImage;

inline constexpr long UISegmentedControlNoSegment = -1;

enum UISegmentedControlStyle {
    UISegmentedControlStylePlain,
    UISegmentedControlStyleBordered,
    UISegmentedControlStyleBar,
    UISegmentedControlStyleBezeled,
};

class UISegmentedControl : public UIControl {
public:
    using Item = std::variant<std::string, Ref<UIImage>>;
    explicit UISegmentedControl(const std::vector<Item>& items = {});

    struct Segment {
        std::optional<std::string> title;
        Ref<UIImage> image;
        bool enabled = true;
        CGFloat width = 0; // 0: an equal share
        CGSize contentOffset;
    };
    const std::vector<Segment>& segments() const { return segments_; }
    size_t numberOfSegments() const { return segments_.size(); }

    void insertSegmentWithTitleAtIndexAnimated(const std::string& title, size_t index, bool animated);
    void insertSegmentWithImageAtIndexAnimated(const Ref<UIImage>& image, size_t index, bool animated);
    void removeSegmentAtIndexAnimated(size_t index, bool animated);
    void removeAllSegments();
    void setTitleForSegmentAtIndex(const std::string& title, size_t index);
    std::optional<std::string> titleForSegmentAtIndex(size_t index) const;
    // What automation calls a segment: its title, else the name its image was loaded under
    // ("delete.png"), else "(image)".
    std::string segmentName(size_t index) const;
    void setImageForSegmentAtIndex(const Ref<UIImage>& image, size_t index);
    Ref<UIImage> imageForSegmentAtIndex(size_t index) const;
    void setEnabledForSegmentAtIndex(bool enabled, size_t index);
    bool isEnabledForSegmentAtIndex(size_t index) const;
    void setWidthForSegmentAtIndex(CGFloat width, size_t index);
    CGFloat widthForSegmentAtIndex(size_t index) const;
    // The segment's rectangle in bounds coordinates, from the widths.
    CGRect rectForSegmentAtIndex(size_t index) const;

    // From code: no event is sent. Out-of-range values mean no segment.
    long selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(long index);
    bool momentary = false;
    UISegmentedControlStyle segmentedControlStyle = UISegmentedControlStylePlain;
    Ref<UIColor> tintColor;
    // The segment the renderer shows selected (none while momentary).
    long displayedSelectedSegmentIndex() const { return momentary ? UISegmentedControlNoSegment : selected_; }

    // A tap on a segment, as a person does it: disabled segments ignore it; the touched segment
    // becomes the selected index and value changed is sent (a non-momentary control sends it
    // only when the selection changes). Returns false when nothing happened.
    bool tapSegment(size_t index);

    // The titles, the selected one in brackets: "[Day] | Week".
    std::string accessibilityText() const override;

protected:
    void touchUpInsideAtPoint(CGPoint point) override;

private:
    void insertSegment(Segment segment, size_t index);
    std::vector<Segment> segments_;
    long tappedSegment_ = UISegmentedControlNoSegment;
    long selected_ = UISegmentedControlNoSegment;
};
