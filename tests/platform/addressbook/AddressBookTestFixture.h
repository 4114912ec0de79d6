/*
 * Roots the device in a fresh temporary folder before a test runs, grants contacts access and
 * clears the name format and sort order overrides, so a test starts from known settings. The
 * static helpers then open a handle on that device's address book and put people into it.
 * addPerson only adds to the handle, so a test that needs the person stored must save the book
 * itself.
 */
#pragma once
// A fresh device with contacts access granted for each address-book test.
#include <gtest/gtest.h>
#include <string>
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"
#include "support/TemporaryFolder.h"

class AddressBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        Device::useFolder(folder_.path());
        Device::current().setSystemVersion("6.0");
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        ABPersonSetCompositeNameFormatOverride(std::nullopt);
        ABPersonSetSortOrderingOverride(std::nullopt);
    }

    static ABAddressBookRef open() {
        NSError error;
        ABAddressBookRef book = ABAddressBookCreateWithOptions(nullptr, &error);
        EXPECT_TRUE(book) << error.localizedDescription;
        return book;
    }

    // A person with a first and last name added to `book` (unsaved).
    static ABRecordRef addPerson(const ABAddressBookRef& book, const std::string& first,
                                 const std::string& last, const ABRecordRef& source = nullptr) {
        ABRecordRef p = source ? ABPersonCreateInSource(source) : ABPersonCreate();
        // An empty name leaves the property unset instead of storing an empty string, so a test
        // can make a person who lacks it.
        if (!first.empty()) ABRecordSetValue(p, kABPersonFirstNameProperty, first);
        if (!last.empty()) ABRecordSetValue(p, kABPersonLastNameProperty, last);
        EXPECT_TRUE(ABAddressBookAddRecord(book, p));
        return p;
    }

    static std::string firstName(const ABRecordRef& p) {
        return ABRecordCopyStringValue(p, kABPersonFirstNameProperty).value_or("<none>");
    }

    // As a member it exists before SetUp asks for its path and lasts until the fixture is
    // destroyed, after TearDown.
    TemporaryFolder folder_;
};
