#pragma once
// The application launched on a temporary device whose address book holds the people a test
// seeds, with the All Contacts tab open, and short ways to read and touch its rows.
#include <string>
#include <vector>
#include "app/Classes/LaunchFixture.h"
#include "Classes/contacts/CustomCell.h"
#include "Classes/contacts/allContactsViewController.h"
#include "addressbook/AddressBook.h"
#include "uikit/UISearchBar.h"
#include "uikit/UITableView.h"

class AllContactsFixture : public LaunchFixture {
protected:
    // People by first and last name, saved through a handle of their own.
    std::vector<ABRecordID> seed(const std::vector<std::pair<std::string, std::string>>& names) {
        ABAddressBookRef book = ABAddressBookCreate();
        std::vector<ABRecordRef> made;
        for (const auto& [first, last] : names) {
            ABRecordRef p = ABPersonCreate();
            ABRecordSetValue(p, kABPersonFirstNameProperty, first);
            if (!last.empty()) ABRecordSetValue(p, kABPersonLastNameProperty, last);
            EXPECT_TRUE(ABAddressBookAddRecord(book, p));
            made.push_back(p);
        }
        EXPECT_TRUE(ABAddressBookSave(book));
        std::vector<ABRecordID> ids;
        for (const auto& p : made) ids.push_back(ABRecordGetRecordID(p));
        return ids;
    }
    // A saved group of the given members (record ids).
    ABRecordID seedGroup(const std::string& name, const std::vector<ABRecordID>& members) {
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef g = ABGroupCreate();
        ABRecordSetValue(g, kABGroupNameProperty, name);
        EXPECT_TRUE(ABAddressBookAddRecord(book, g));
        for (ABRecordID id : members) EXPECT_TRUE(ABGroupAddMember(g, ABAddressBookGetPersonWithRecordID(book, id)));
        EXPECT_TRUE(ABAddressBookSave(book));
        return ABRecordGetRecordID(g);
    }

    // Launches, closes the welcome text and opens the tab.
    QuillbookAppDelegate& openTab() {
        QuillbookAppDelegate& app = launch();
        closeWelcome();
        EXPECT_TRUE(UIAutomation::tapTab("All Contacts"));
        UIAutomation::waitUntilIdle(10);
        return app;
    }
    allContactsViewController& tab() { return *QuillbookAppDelegate::shared()->myAllContactsController; }
    UITableView& table() { return *tab().tableView(); }

    // The names shown, section by section ("A: Anna Berg, Alf Amm").
    std::vector<std::string> shownSections() {
        std::vector<std::string> out;
        UITableView& t = table();
        for (long s = 0; s < tab().numberOfSectionsInTableView(t); ++s) {
            std::string line = tab().tableViewTitleForHeaderInSection(t, s).value_or("?") + ":";
            const auto& list = tab().shownList();
            for (long r = 0; r < tab().tableViewNumberOfRowsInSection(t, s); ++r)
                line += (r ? ", " : " ") + (*list)[s]->people[r]->sortAndDisplayName;
            out.push_back(line);
        }
        return out;
    }
    Ref<CustomCell> cellAt(long section, long row) {
        return std::dynamic_pointer_cast<CustomCell>(table().cellForRowAtIndexPath({section, row}));
    }
    // Types `text` into the search bar (editing begins first).
    void search(const std::string& text) { ASSERT_TRUE(UIAutomation::searchFor(text)); }
    void pressSearchKey() { ASSERT_TRUE(UIAutomation::typeText("\n")); }
    // Into the bar again (its Cancel button shows while it is edited), then Cancel.
    void cancelSearch() {
        UISearchBar& bar = *tab().theSearchBar;
        if (!bar.isFirstResponder()) {
            ASSERT_TRUE(bar.tap());
        }
        ASSERT_TRUE(bar.tapCancelButton());
    }
    // The shared selection's record ids; setSelection replaces its elements (the list object stays).
    static std::vector<ABRecordID> selection() { return recordIDsOfContactList(*QuillbookAppDelegate::shared()->selectedContacts); }
    static void setSelection(const std::vector<ABRecordID>& ids) {
        ContactList& list = *QuillbookAppDelegate::shared()->selectedContacts;
        list.assign(ids.begin(), ids.end());
    }
};
