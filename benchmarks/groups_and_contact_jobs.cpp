// The Groups tab and the jobs on selected contacts, in the generated book of 50,000 contacts
// with 1,000 groups holding 100,000 memberships:
//   GroupsList/k      the display list of the first k groups with the group picker's marks for
//                     one contact (names, counts, marks): grows with k plus the memberships of
//                     those groups; no handle is opened per row
//   GroupsTab         the tab's whole list of 1,000 groups from the shared handle
//   RowGroups/k       the groups of one contact row (the row wrapper a list cell is drawn from,
//                     once per visible row and keystroke) with the first k groups as the
//                     application's group list: one pointer test per membership of those
//                     groups, no member list copied and no lock taken per member
//   DeleteSelected/k  the delete job over k selected contacts, one save per contact: grows with k
//                     (16 times k in at most 20 times the time; contact_jobs.cpp measures it
//                     against the book's size)
//   MergeSelected/k   the merge of k selected contacts (two values each) into one contact, in
//                     one save: grows with their values
#include <benchmark/benchmark.h>
#include "Classes/ContactWrapper.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/GroupTableViewController.h"
#include "Classes/contacts/allContactsViewController.h"
#include "Classes/duplicates/MergeContactTableViewController.h"
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"
#include "selected_contacts.h"
#include "support/GeneratedAddressBook.h"

namespace {

constexpr int kPeople = 50000;
constexpr int kGroups = 1000;
constexpr int kMembersPerGroup = 100;

struct Book {
    QuillbookAppDelegate app;
    std::vector<ABRecordRef> groups;
    ABRecordID someone = 0;
};

Book& book() {
    static Book* b = [] {
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        auto* out = new Book;
        ABAddressBookRef shared = ABAddressBookCreate();
        out->app.addressBook = shared;
        GeneratedAddressBookOptions options;
        options.people = kPeople;
        options.groups = 0;
        GeneratedAddressBook::fill(shared, options);
        std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(shared);
        for (int g = 0; g < kGroups; ++g) {
            ABRecordRef group = ABGroupCreate();
            ABRecordSetValue(group, kABGroupNameProperty, "Group " + std::to_string(g));
            ABAddressBookAddRecord(shared, group);
            for (int m = 0; m < kMembersPerGroup; ++m)
                ABGroupAddMember(group, people[(size_t)(g * 50 + m) % people.size()]);
        }
        ABAddressBookSave(shared);
        ABAddressBookRevert(shared);
        out->groups = ABAddressBookCopyArrayOfAllGroups(shared);
        out->app.allGroupList = out->groups;
        out->app.allPeopleList = ABAddressBookCopyArrayOfAllPeople(shared);
        out->someone = ABRecordGetRecordID(out->app.allPeopleList[75]);
        out->app.theMergeViewController = std::make_shared<MergeContactTableViewController>();
        QuillbookAppDelegate::setShared(&out->app);
        return out;
    }();
    return *b;
}

void GroupsList(benchmark::State& state) {
    Book& b = book();
    MyUtilities utilities;
    const std::vector<ABRecordRef> groups(b.groups.begin(), b.groups.begin() + state.range(0));
    for (auto _ : state) {
        Ref<DisplayList> list = utilities.makeDisplayArrayWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
            groups, b.someone, nullptr, true, false);
        benchmark::DoNotOptimize(list->size());
    }
    state.counters["groups"] = (double)groups.size();
    state.counters["memberships"] = (double)groups.size() * kMembersPerGroup;
    state.SetComplexityN(state.range(0));
}

void GroupsTab(benchmark::State& state) {
    book();
    auto tab = std::make_shared<GroupTableViewController>();
    tab->init();
    for (auto _ : state) {
        tab->setUpDisplayList();
        benchmark::DoNotOptimize(tab->displayList->size());
    }
    state.counters["groups"] = kGroups;
}

void RowGroups(benchmark::State& state) {
    Book& b = book();
    MyUtilities utilities;
    auto section = std::make_shared<DisplayListSection>();
    auto row = std::make_shared<DisplayListEntry>();
    row->personRecordID = b.someone;
    section->people.push_back(row);
    const DisplayList list{section};
    b.app.allGroupList.assign(b.groups.begin(), b.groups.begin() + state.range(0));
    size_t found = 0;
    for (auto _ : state) {
        Ref<ContactWrapper> wrapper = utilities.getContactWrapperFromListWithIndexPath(list, NSIndexPath::indexPathForRowInSection(0, 0));
        found = wrapper->ListOfGroupsBelongTo ? wrapper->ListOfGroupsBelongTo->size() : 0;
        benchmark::DoNotOptimize(found);
    }
    b.app.allGroupList = b.groups;
    state.counters["groups"] = (double)state.range(0);
    state.counters["memberships"] = (double)state.range(0) * kMembersPerGroup;
    state.counters["found"] = (double)found;
    state.SetComplexityN(state.range(0));
}

void DeleteSelected(benchmark::State& state) {
    Book& b = book();
    auto tab = std::make_shared<allContactsViewController>();
    tab->init();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ABRecordID> ids = addContacts(b.app.addressBook, state.range(0));
        state.ResumeTiming();
        ContactJobResult result = tab->doActualDeleteWork(ids);
        benchmark::DoNotOptimize(result.removedIDs.size());
    }
    state.SetComplexityN(state.range(0));
}

void MergeSelected(benchmark::State& state) {
    Book& b = book();
    auto tab = std::make_shared<allContactsViewController>();
    tab->init();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ABRecordID> ids = addContacts(b.app.addressBook, state.range(0));
        state.ResumeTiming();
        ContactJobResult result = tab->doActualMergeContactsWork(ids);
        benchmark::DoNotOptimize(result.merged);
    }
    state.counters["values"] = 2.0 * (double)state.range(0);
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(GroupsList)->Arg(62)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(GroupsTab)->Unit(benchmark::kMillisecond);
BENCHMARK(RowGroups)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
BENCHMARK(DeleteSelected)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oN);
BENCHMARK(MergeSelected)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity(benchmark::oN);
BENCHMARK_MAIN();
