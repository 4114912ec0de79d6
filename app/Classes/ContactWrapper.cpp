/*
 * Starts a wrapper with the check image, which is loaded on first use and then kept.
 */
#include "Classes/ContactWrapper.h"

ContactWrapper::ContactWrapper() : image(sharedCheckImage()) {}

Ref<UIImage> ContactWrapper::sharedCheckImage() {
    static const Ref<UIImage> checkImage = UIImage::imageNamed("segment_check.png");
    return checkImage;
}
