#pragma once
// One row's contact or group as a list screen hands it to a drawn row view: the shown name,
// the record id, the check state, the groups the contact belongs to and the check image.
#include <optional>
#include <string>
#include <vector>
#include "addressbook/AddressBook.h"
#include "foundation/Ref.h"
#include "uikit/UIImage.h"

class ContactWrapper {
public:
    // Every field empty, NO or 0, and `image` the shared check image.
    ContactWrapper();

    std::string sortAndDisplayName;
    int personId = 0;
    bool checkedForGroup = false;
    // The groups of the shared group list that contain the person, in that list's order;
    // absent when there is none.
    std::optional<std::vector<ABRecordRef>> ListOfGroupsBelongTo;
    // Set for group rows: the row view leaves out the line of group names.
    bool toDisplayGroups = false;
    // The check mark drawn while the row is checked; one image shared by every wrapper.
    Ref<UIImage> image;

    // The check image "segment_check.png", loaded once per process (null when missing).
    static Ref<UIImage> sharedCheckImage();
};
