#pragma once
// The application launched on a temporary device with the Groups tab open, and short ways to
// read its rows, change the store behind the application's back and read the store afresh.
#include <sqlite3.h>
#include <string>
#include <vector>
#include "AllContactsFixture.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/editingViewController.h"
#include "Classes/contacts/myDetailViewController.h"
#include "uikit/UINavigationController.h"

class GroupScreensFixture : public AllContactsFixture {
protected:
    QuillbookAppDelegate& openGroups() {
        QuillbookAppDelegate& app = launch();
        closeWelcome();
        EXPECT_TRUE(UIAutomation::tapTab("Groups"));
        UIAutomation::waitUntilIdle(10);
        return app;
    }
    static GroupTableViewController& groups() { return *QuillbookAppDelegate::shared()->theGroupViewController; }
    static UINavigationController& groupsNav() { return *groups().navigationController(); }
    template <class T> static T* top(UINavigationController& nav) { return dynamic_cast<T*>(nav.topViewController()); }

    // The rows of a list of sections as "name|checked" texts.
    static std::vector<std::string> rowsOf(const Ref<DisplayList>& list) {
        std::vector<std::string> out;
        if (list)
            for (const auto& s : *list)
                for (const auto& r : s->people) out.push_back(r->sortAndDisplayName + (r->checked ? "+" : ""));
        return out;
    }
    // Runs SQL on the store file, as another program would.
    static void storeSQL(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(ABAddressBookStorePath().c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(db);
    }
    // Names of the groups in a fresh handle, with their member counts: "Family 2".
    static std::vector<std::string> storedGroups() {
        std::vector<std::string> out;
        ABAddressBookRef book = ABAddressBookCreate();
        for (const ABRecordRef& g : ABAddressBookCopyArrayOfAllGroups(book))
            out.push_back(ABRecordCopyStringValue(g, kABGroupNameProperty).value_or("?") + " " +
                          std::to_string(ABGroupCopyArrayOfAllMembers(g).size()));
        return out;
    }
    static std::vector<ABRecordID> storedMembers(ABRecordID groupId) {
        std::vector<ABRecordID> out;
        ABAddressBookRef book = ABAddressBookCreate();
        if (ABRecordRef g = ABAddressBookGetGroupWithRecordID(book, groupId))
            for (const ABRecordRef& m : ABGroupCopyArrayOfAllMembers(g)) out.push_back(ABRecordGetRecordID(m));
        std::sort(out.begin(), out.end());
        return out;
    }
    static bool stored(ABRecordID personId) {
        return (bool)ABAddressBookGetPersonWithRecordID(ABAddressBookCreate(), personId);
    }
    // A person in a source of its own kind, saved.
    static ABRecordID seedInSource(const std::string& first, const std::string& sourceName, ABSourceType type) {
        ABAddressBookRef book = ABAddressBookCreate();
        ABRecordRef source;
        for (const ABRecordRef& s : ABAddressBookCopyArrayOfAllSources(book))
            if (ABRecordCopyStringValue(s, kABSourceNameProperty) == sourceName) source = s;
        if (!source) source = ABAddressBookCreateSource(book, sourceName, type);
        ABRecordRef p = ABPersonCreateInSource(source);
        ABRecordSetValue(p, kABPersonFirstNameProperty, first);
        EXPECT_TRUE(ABAddressBookAddRecord(book, p));
        EXPECT_TRUE(ABAddressBookSave(book));
        return ABRecordGetRecordID(p);
    }
    static bool alertShows(const std::string& text) {
        return UIAutomation::screenText().find(text) != std::string::npos;
    }
};
