#pragma once
// The application delegate: the one holder of the state that the screens share. Every screen
// reaches it through QuillbookAppDelegate::shared() (the application object's delegate).
//
// This first form carries the shared properties that the helpers read; the start-up code
// completes it (launch sequence, tab controllers, overlays, settings files).
#include <atomic>
#include <optional>
#include <string>
#include <vector>
#include "addressbook/AddressBook.h"
#include "foundation/PlistValue.h"
#include "foundation/Ref.h"

class MyUtilities;

class QuillbookAppDelegate {
public:
    // init: the shared helper instance and the empty selection lists.
    QuillbookAppDelegate();
    virtual ~QuillbookAppDelegate();

    // The application's delegate; null before one is installed.
    static QuillbookAppDelegate* shared();
    // Installs the delegate that shared() answers (the application object does this at
    // launch; tests install their own). The caller keeps it alive while it is installed.
    static void setShared(QuillbookAppDelegate* delegate);

    // --- Helpers ---
    Ref<MyUtilities> theUtilities; // never replaced

    // --- Address book ---
    ABAddressBookRef addressBook;           // the one shared handle (may be null)
    std::vector<ABRecordRef> allPeopleList; // all people of the shared handle
    std::vector<ABRecordRef> allGroupList;  // all groups of the shared handle
    bool hasExternalChange = false;
    std::atomic<bool> isWorkingOnAddressbook{false}; // set by jobs, read on the main thread
    int numberOfNewAddedContacts = 0;
    int numberOfNewAddedGroups = 0;

    // --- Selections (changed in place, never replaced) ---
    std::vector<ABRecordID> selectedContacts;

    // --- Settings: the dictionaries and their typed values (first-launch defaults) ---
    std::optional<PlistValue> theNewSetupDictionary; // Library/MySetup.plist
    std::optional<PlistValue> setupDictionary;       // Documents/Setup1.plist
    std::optional<std::string> mailLinkString;
    std::optional<std::string> labelString;
    bool lookForDuplicatesAdvanced = false;
    bool lookForDuplicatesExtensive = false;
    bool deleteLinkedCard = true; // "Delete linked cards"
    int theMergeAction = 1;       // 0 "Do not merge conflicts", 1 "Merge and save conflicts in Note"
    bool exportNoteInVcard = false;
    bool exportPhotoInVcard = false;
    bool notShowWelcomeAgain = false;
    bool sendVcard = false;            // per-run choice of the group mail, never stored
    bool vCardToSeparateFiles = false; // per-run choice of the group mail, never stored
};
