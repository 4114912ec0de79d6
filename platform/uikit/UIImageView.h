#pragma once
// UIImageView: shows an image, or its highlighted image while highlighted.
#include "uikit/UIView.h"

class UIImage;

class UIImageView : public UIView {
public:
    explicit UIImageView(CGRect frame = CGRectZero);
    // Sized to the image.
    explicit UIImageView(const Ref<UIImage>& image);

    const Ref<UIImage>& image() const { return image_; }
    void setImage(const Ref<UIImage>& image);
    Ref<UIImage> highlightedImage;
    bool highlighted = false;
    // The image the renderer paints now.
    const Ref<UIImage>& currentImage() const {
        return highlighted && highlightedImage ? highlightedImage : image_;
    }

private:
    Ref<UIImage> image_;
};
