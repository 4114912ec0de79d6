// The message database and the group text message:
//   SortedFetch/n          the template chooser's fetch of n stored templates, sorted by text
//   FilterKeystroke/n      one keystroke's filter over n fetched templates
//   SaveInserts/n          n new templates saved (one transaction)
//   MemberPhoneReads       a read of the phone values of a 5,000-member group's members, each
//                          value dropped as soon as it is read;
//   MemberPhoneReadsKept   the same read keeping the values in one list, as recipients are kept;
//   MemberPhoneAndEmailReadsKept  the same for the phone and e-mail values; against
//   SMSRecipientsOfGroup/c the text-message recipients of the group, by the sheet's choice c:
//                          0 the mobile numbers (the label the phone picker starts at), 1 every
//                          number, 2 every number, then the e-mail To list with label "All"
//   Backup/n               the Backup tab's attachments of a book of n people in two sources,
//                          against
//   PlatformExport/n       the layer's vCard export of the same people, source by source
// Fetch and filter are linear (10,000 at most 12 times 1,000); the recipients cost at most 1.5
// times the reads, the backup at most 1.3 times the export.
#include <benchmark/benchmark.h>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/contacts/BackupViewController.h"
#include "Classes/contacts/SMSRecipients.h"
#include "Classes/contacts/SelectSMSmessageViewController.h"
#include "addressbook/ABVCard.h"
#include "addressbook/AddressBook.h"
#include "coredata/CoreData.h"
#include "foundation/Device.h"
#include "support/GeneratedAddressBook.h"

namespace {

Ref<NSManagedObjectContext> memoryContext() {
    auto coordinator = NSPersistentStoreCoordinator::initWithManagedObjectModel(
        NSManagedObjectModel::mergedModelFromBundles(nullptr));
    coordinator->addPersistentStoreWithTypeConfigurationURLOptionsError(NSInMemoryStoreType, std::nullopt, std::nullopt,
                                                                        PlistValue(), nullptr);
    auto context = std::make_shared<NSManagedObjectContext>(NSMainQueueConcurrencyType);
    context->setPersistentStoreCoordinator(coordinator);
    return context;
}

std::string templateText(long i) {
    static const char* words[] = {"Hello", "héllo", "Running", "See", "Meeting", "Café", "Thanks", "ok"};
    return std::string(words[i % 8]) + " team " + std::to_string(i * 7919 % 100003);
}

Ref<NSManagedObjectContext> storeWith(long n) {
    auto context = memoryContext();
    for (long i = 0; i < n; ++i) context->insertNewObjectForEntityName("MyMessage")->setValueForKey("messageBody", templateText(i));
    context->save(nullptr);
    return context;
}

void SortedFetch(benchmark::State& state) {
    auto context = storeWith(state.range(0));
    NSFetchRequest request("MyMessage");
    request.sortDescriptors = {NSSortDescriptor::sortDescriptorWithKeyAscending("messageBody", true)};
    for (auto _ : state) {
        NSFetchedResultsController results(request, context);
        benchmark::DoNotOptimize(results.performFetch(nullptr));
    }
    state.SetComplexityN(state.range(0));
}

void FilterKeystroke(benchmark::State& state) {
    static QuillbookAppDelegate app;
    QuillbookAppDelegate::setShared(&app);
    auto chooser = std::make_shared<SelectSMSmessageViewController>();
    chooser->initWithStyle(UITableViewStylePlain);
    chooser->managedObjectContext = storeWith(state.range(0));
    chooser->performFetch();
    for (auto _ : state) {
        chooser->filterContentForSearchTextScope("hel", "");
        benchmark::DoNotOptimize(chooser->filteredListContent.size());
    }
    state.counters["found"] = (double)chooser->filteredListContent.size();
    state.SetComplexityN(state.range(0));
    QuillbookAppDelegate::setShared(nullptr);
}

void SaveInserts(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Device::useTemporaryFolder();
        auto coordinator = NSPersistentStoreCoordinator::initWithManagedObjectModel(
            NSManagedObjectModel::mergedModelFromBundles(nullptr));
        coordinator->addPersistentStoreWithTypeConfigurationURLOptionsError(
            NSSQLiteStoreType, std::nullopt, Device::current().folder() + "/bench.sqlite", PlistValue(), nullptr);
        NSManagedObjectContext context;
        context.setPersistentStoreCoordinator(coordinator);
        for (long i = 0; i < state.range(0); ++i)
            context.insertNewObjectForEntityName("MyMessage")->setValueForKey("messageBody", templateText(i));
        state.ResumeTiming();
        benchmark::DoNotOptimize(context.save(nullptr));
    }
    state.SetComplexityN(state.range(0));
}

struct GroupBook {
    ABAddressBookRef book;
    ABRecordID group = 0;
};

GroupBook& groupBook() {
    static GroupBook* b = [] {
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        auto* out = new GroupBook;
        out->book = ABAddressBookCreate();
        GeneratedAddressBookOptions options;
        options.people = 5000;
        options.groups = 0;
        GeneratedAddressBook::fill(out->book, options);
        ABRecordRef g = ABGroupCreate();
        ABRecordSetValue(g, kABGroupNameProperty, std::string("All of them"));
        ABAddressBookAddRecord(out->book, g);
        for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(out->book)) ABGroupAddMember(g, p);
        ABAddressBookSave(out->book);
        out->group = ABRecordGetRecordID(g);
        return out;
    }();
    return *b;
}

// The sheet's label choices, by the benchmark's argument: 0 mobile numbers only, 1 every number,
// 2 every number and every e-mail address.
void SMSRecipientsOfGroup(benchmark::State& state) {
    GroupBook& b = groupBook();
    MyUtilities utilities;
    const std::string phoneLabel = state.range(0) == 0 ? kABPersonPhoneMobileLabel : "All";
    const std::optional<std::string> mailLabel = state.range(0) == 2 ? std::optional<std::string>("All") : std::nullopt;
    size_t n = 0;
    for (auto _ : state) {
        n = SMSRecipients::recipientsOfGroup(utilities, b.group, phoneLabel, mailLabel, b.book).size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["recipients"] = (double)n;
}

// A read of the members' values of `properties`: each value is copied out, and kept in one list
// when `keep` is set, as a list of recipients must keep its own.
void readMemberValues(benchmark::State& state, std::initializer_list<ABPropertyID> properties, bool keep) {
    GroupBook& b = groupBook();
    size_t n = 0;
    std::vector<std::string> kept;
    for (auto _ : state) {
        n = 0;
        kept = {};
        ABRecordRef g = ABAddressBookGetGroupWithRecordID(b.book, b.group);
        const std::vector<ABRecordRef> members = ABGroupCopyArrayOfAllMembers(g);
        if (keep) kept.reserve(members.size() * properties.size() * 2);
        for (const ABRecordRef& m : members)
            for (ABPropertyID property : properties) {
                ABMultiValueRef mv = ABRecordCopyMultiValue(m, property);
                for (long i = 0, c = ABMultiValueGetCount(mv); i < c; ++i) {
                    std::string value = ABMultiValueCopyStringValueAtIndex(mv, i).value_or("");
                    n += value.size();
                    if (keep) kept.push_back(std::move(value));
                }
            }
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(kept.data());
    }
}

void MemberPhoneReads(benchmark::State& state) { readMemberValues(state, {kABPersonPhoneProperty}, false); }
void MemberPhoneReadsKept(benchmark::State& state) { readMemberValues(state, {kABPersonPhoneProperty}, true); }
void MemberPhoneAndEmailReadsKept(benchmark::State& state) {
    readMemberValues(state, {kABPersonPhoneProperty, kABPersonEmailProperty}, true);
}

ABAddressBookRef twoSourceBook() {
    static ABAddressBookRef book = [] {
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        ABAddressBookRef b = ABAddressBookCreate();
        GeneratedAddressBookOptions options;
        options.people = 25000;
        options.groups = 0;
        GeneratedAddressBook::fill(b, options);
        ABRecordRef cloud = ABAddressBookCreateSource(b, "Cloud", kABSourceTypeCardDAV);
        std::mt19937 rng(7);
        for (int i = 0; i < 25000; ++i) {
            ABRecordRef p = GeneratedAddressBook::makePerson(rng, 100000 + i);
            ABRecordRef inSource = ABPersonCreateInSource(cloud);
            for (ABPropertyID property : {kABPersonFirstNameProperty, kABPersonLastNameProperty, kABPersonPhoneProperty,
                                          kABPersonEmailProperty})
                ABRecordSetValue(inSource, property, ABRecordCopyValue(p, property));
            ABAddressBookAddRecord(b, inSource);
        }
        ABAddressBookSave(b);
        return b;
    }();
    return book;
}

void Backup(benchmark::State& state) {
    ABAddressBookRef book = twoSourceBook();
    MyUtilities utilities;
    for (auto _ : state) benchmark::DoNotOptimize(BackupViewController::backupAttachments(book, utilities).size());
}

void PlatformExport(benchmark::State& state) {
    ABAddressBookRef book = twoSourceBook();
    for (auto _ : state) {
        size_t bytes = 0;
        for (const ABRecordRef& source : ABAddressBookCopyArrayOfAllSources(book))
            bytes += ABPersonCreateVCardRepresentationWithPeople(ABAddressBookCopyArrayOfAllPeopleInSource(book, source)).size();
        benchmark::DoNotOptimize(bytes);
    }
}

} // namespace

BENCHMARK(SortedFetch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(FilterKeystroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(SaveInserts)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(MemberPhoneReads)->Unit(benchmark::kMillisecond);
BENCHMARK(MemberPhoneReadsKept)->Unit(benchmark::kMillisecond);
BENCHMARK(MemberPhoneAndEmailReadsKept)->Unit(benchmark::kMillisecond);
BENCHMARK(SMSRecipientsOfGroup)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(Backup)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(PlatformExport)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
