#pragma once
// UIBarItem: what bar buttons and tab bar items share: a title, an image, a tag, enabled.
#include <optional>
#include <string>
#include "coregraphics/CGGeometry.h"
#include "foundation/Ref.h"

class UIImage;

class UIBarItem {
public:
    virtual ~UIBarItem() = default;
    std::optional<std::string> title;
    void setTitle(const std::optional<std::string>& t) { title = t; }
    Ref<UIImage> image;
    UIEdgeInsets imageInsets;
    bool enabled = true;
    bool isEnabled() const { return enabled; }
    void setEnabled(bool e) { enabled = e; }
    long tag = 0;
    // The text a person sees on the item (the title, or the name of a system item).
    virtual std::string displayTitle() const { return title.value_or(""); }
};
