#include "uikit/UIImageView.h"

UIImageView::UIImageView(CGRect frame) : UIView(frame) {
    userInteractionEnabled = false;
}

UIImageView::UIImageView(const Ref<UIImage>& image, CGSize size)
    : UIView(CGRectMake(0, 0, size.width, size.height)), image_(image) {
    userInteractionEnabled = false;
}

void UIImageView::setImage(const Ref<UIImage>& image) {
    if (image == image_) return;
    image_ = image;
    setNeedsDisplay();
}
