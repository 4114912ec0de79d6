#pragma once
// Small address books for the duplicate finders: people made in bulk and saved once, and
// display lists laid out by hand, so that a test shows which contact stands where.
#include <string>
#include <vector>
#include "app/Classes/AddressBookFixture.h"
#include "foundation/NSCalendar.h"
#include "foundation/NSDateComponents.h"

class DuplicateTestBook : public AddressBookFixture {
protected:
    // Property values kept in a table of cases (an initializer list would not outlive its line).
    using ValueList = std::vector<std::pair<ABPropertyID, ABValue>>;
    ABRecordRef personWith(const ValueList& values, bool save = true) {
        ABRecordRef p = ABPersonCreate();
        for (const auto& [property, value] : values) {
            NSError error;
            EXPECT_TRUE(ABRecordSetValue(p, property, value, &error)) << error.localizedDescription;
        }
        EXPECT_TRUE(ABAddressBookAddRecord(book, p));
        if (save) saveBook();
        return p;
    }
    // A person with a first name of its own and a phone number of its own, not saved.
    ABRecordRef distinct(int i) {
        return person({{kABPersonFirstNameProperty, "P" + std::to_string(i)},
                       {kABPersonPhoneProperty, texts({"555-" + std::to_string(100000 + i)})}},
                      false);
    }
    // `n` distinct people, saved; `twins` lists pairs (a, b): b is made with a's values.
    std::vector<ABRecordID> people(int n, const std::vector<std::pair<int, int>>& twins = {}) {
        std::vector<int> source(n);
        for (int i = 0; i < n; ++i) source[i] = i;
        for (const auto& [a, b] : twins) source[b] = source[a];
        std::vector<ABRecordRef> made;
        for (int i = 0; i < n; ++i) made.push_back(distinct(source[i]));
        saveBook();
        std::vector<ABRecordID> ids;
        for (const ABRecordRef& p : made) ids.push_back(ABRecordGetRecordID(p));
        return ids;
    }
    static Ref<DisplayListSection> section(const std::string& letter, const std::vector<ABRecordID>& ids) {
        auto s = std::make_shared<DisplayListSection>();
        s->letter = letter;
        for (ABRecordID id : ids) {
            auto e = std::make_shared<DisplayListEntry>();
            e->personRecordID = id;
            e->sortAndDisplayName = "#" + std::to_string(id);
            e->checked = true;
            s->people.push_back(e);
        }
        return s;
    }
    static std::vector<ABRecordID> idsOf(const std::vector<Ref<DisplayListEntry>>& entries) {
        std::vector<ABRecordID> out;
        for (const auto& e : entries) out.push_back(e->personRecordID);
        return out;
    }
    // A group of the source, named, holding the member (saved with the next save).
    ABRecordRef groupIn(const ABRecordRef& source, const std::string& name, const ABRecordRef& member) {
        ABRecordRef g = ABGroupCreateInSource(source);
        ABRecordSetValue(g, kABGroupNameProperty, name);
        EXPECT_TRUE(ABAddressBookAddRecord(book, g));
        EXPECT_TRUE(ABGroupAddMember(g, member));
        return g;
    }
    static NSDate localDate(int year, int month, int day, int hour) {
        NSDateComponents c;
        c.year = year;
        c.month = month;
        c.day = day;
        c.hour = hour;
        return *NSCalendar::currentCalendar()->dateFromComponents(c);
    }
};
