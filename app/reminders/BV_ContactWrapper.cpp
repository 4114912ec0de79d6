/*
 * Each wrapper copies one function-local static picture, so a null first load is never retried.
 */
#include "reminders/BV_ContactWrapper.h"

BV_ContactWrapper::BV_ContactWrapper() : groupImage(sharedGroupImage()) {}

Ref<UIImage> BV_ContactWrapper::sharedGroupImage() {
    static const Ref<UIImage> groupPicture = UIImage::imageNamed("kuser.png");
    return groupPicture;
}
