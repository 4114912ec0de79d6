/*
 * Holds the image to show, takes its frame size when built from one, and asks for a redraw only
 * when setImage brings a different image object.
 */
#include "uikit/UIImageView.h"
#include "uikit/UIImage.h"

UIImageView::UIImageView(CGRect frame) : UIView(frame) {
    userInteractionEnabled = false;
}

UIImageView::UIImageView(const Ref<UIImage>& image)
    : UIView(image ? CGRectMake(0, 0, image->size().width, image->size().height) : CGRectZero), image_(image) {
    userInteractionEnabled = false;
}

void UIImageView::setImage(const Ref<UIImage>& image) {
    if (image == image_) return;
    image_ = image;
    setNeedsDisplay();
}
