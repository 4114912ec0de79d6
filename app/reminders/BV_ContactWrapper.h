#pragma once
// BV_ContactWrapper: the reminders module's row record for a contact or a group, the shared
// ContactWrapper with a group's name, a group picture and a group selection button. Nothing
// in the application makes one.
#include <string>
#include "Classes/ContactWrapper.h"
#include "foundation/Ref.h"
#include "uikit/UIButton.h"
#include "uikit/UIImage.h"

class BV_ContactWrapper : public ContactWrapper {
public:
    // Every field empty, NO or 0; `image` the shared check image and `groupImage` the shared
    // contact picture.
    BV_ContactWrapper();

    std::string groupName;
    Ref<UIImage> groupImage;
    Ref<UIButton> selectGroupButton;

    // "kuser.png", loaded once per process (null when missing).
    static Ref<UIImage> sharedGroupImage();
};
