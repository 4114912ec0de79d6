/*
 * Each test gets a book handle of its own, which the shared delegate also holds, so application
 * code and test helpers work on the same records. The helpers create a record, add it to that
 * handle and save. Their checks mostly record a failure and go on, so a record comes back even
 * when a step failed.
 */
#pragma once
// A temporary device with contacts access, one address-book handle installed as the shared
// handle of a test application delegate, and short ways to make people and groups.
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>
#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"

class AddressBookFixture : public ::testing::Test {
protected:
    using Values = std::initializer_list<std::pair<ABPropertyID, ABValue>>;

    void SetUp() override {
        // The folder and the access status are set before the book is created, so that it opens on
        // the temporary device with contacts allowed.
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        book = ABAddressBookCreate();
        ASSERT_TRUE(book);
        delegate.addressBook = book;
        QuillbookAppDelegate::setShared(&delegate);
    }
    void TearDown() override {
        // The shared pointer refers to a member of this fixture, so it must be cleared before the
        // fixture is destroyed.
        QuillbookAppDelegate::setShared(nullptr);
        ABPersonSetCompositeNameFormatOverride(std::nullopt);
    }

    // A person with the given values, added to the book (saved unless `save` is false).
    ABRecordRef person(Values values, bool save = true) {
        ABRecordRef p = ABPersonCreate();
        for (const auto& [property, value] : values) {
            NSError error;
            EXPECT_TRUE(ABRecordSetValue(p, property, value, &error)) << error.localizedDescription;
        }
        EXPECT_TRUE(ABAddressBookAddRecord(book, p));
        // An unsaved person stays pending in the book: the next named(), group() or saveBook()
        // call writes it too.
        if (save) saveBook();
        return p;
    }
    ABRecordRef named(const std::string& first, const std::string& last = "") {
        // Without a last name the property is left unset, not stored as an empty string.
        if (last.empty()) return person({{kABPersonFirstNameProperty, first}});
        return person({{kABPersonFirstNameProperty, first}, {kABPersonLastNameProperty, last}});
    }
    // A group with a name (none when empty) and members, saved.
    ABRecordRef group(const std::string& name, const std::vector<ABRecordRef>& members = {}) {
        ABRecordRef g = ABGroupCreate();
        if (!name.empty()) {
            EXPECT_TRUE(ABRecordSetValue(g, kABGroupNameProperty, name));
        }
        EXPECT_TRUE(ABAddressBookAddRecord(book, g));
        for (const ABRecordRef& m : members) EXPECT_TRUE(ABGroupAddMember(g, m));
        saveBook();
        return g;
    }
    void saveBook() {
        NSError error;
        // ASSERT_TRUE needs a function returning void, and leaves only this one: person() and
        // group() still return their record after a failed save.
        ASSERT_TRUE(ABAddressBookSave(book, &error)) << error.localizedDescription;
    }

    static ABMutableMultiValueRef multi(ABPropertyType type,
                                        std::initializer_list<std::pair<ABValue, std::string>> values) {
        ABMutableMultiValueRef m = ABMultiValueCreateMutable(type);
        for (const auto& [value, label] : values)
            EXPECT_TRUE(ABMultiValueAddValueAndLabel(m, value, label));
        return m;
    }
    // Every entry gets the same label: texts({"a", "b"}) makes two entries, both labelled home.
    // For differing labels use multi().
    static ABMutableMultiValueRef texts(std::initializer_list<std::string> values,
                                        const std::string& label = kABHomeLabel) {
        ABMutableMultiValueRef m = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        for (const auto& v : values) EXPECT_TRUE(ABMultiValueAddValueAndLabel(m, v, label));
        return m;
    }
    static ABMutableMultiValueRef dictionaries(std::initializer_list<ABDictionary> values) {
        ABMutableMultiValueRef m = ABMultiValueCreateMutable(kABMultiDictionaryPropertyType);
        for (const auto& v : values) EXPECT_TRUE(ABMultiValueAddValueAndLabel(m, v, kABHomeLabel));
        return m;
    }

    QuillbookAppDelegate delegate;
    ABAddressBookRef book;
    MyUtilities utilities;
};
