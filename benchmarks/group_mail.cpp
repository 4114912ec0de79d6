// The group mail, in a generated book of 6,000 contacts with groups of 1,000 and 5,000
// members, each member holding 1 to 3 e-mail addresses (home, work, other):
//   MailRecipientBaseline/k  copies every e-mail value of the k members into one list, the
//                            least any recipient list must do
//   MailRecipientLists/k     the recipient lists of the group mail (label "All", Bcc), as the
//                            options sheet's worker builds them; at most 1.5 times the
//                            baseline of the same k
// Each reads through one handle opened before the timing (opening one reads the whole book,
// whatever the group).
//   RecipientString/k        the mail-link string of the same members
// Each grows linearly with the members' values (5,000 members at most 6 times 1,000).
#include <benchmark/benchmark.h>
#include <random>
#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"
#include "foundation/NSBundle.h"

namespace {

constexpr int kPeople = 6000;

struct Book {
    QuillbookAppDelegate app;
    ABRecordID group1000 = 0, group5000 = 0;
};

Book& book() {
    static Book* b = [] {
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        auto* out = new Book;
        ABAddressBookRef shared = ABAddressBookCreate();
        out->app.addressBook = shared;
        std::mt19937 rng(42);
        const char* labels[] = {kABHomeLabel, kABWorkLabel, kABOtherLabel};
        std::vector<ABRecordRef> people;
        for (int i = 0; i < kPeople; ++i) {
            ABRecordRef p = ABPersonCreate();
            ABRecordSetValue(p, kABPersonFirstNameProperty, "Member" + std::to_string(i));
            ABMutableMultiValueRef mails = ABMultiValueCreateMutable(kABMultiStringPropertyType);
            const int count = 1 + (int)(rng() % 3);
            for (int m = 0; m < count; ++m)
                ABMultiValueAddValueAndLabel(mails, "member" + std::to_string(i) + "." + std::to_string(m) + "@example.com",
                                             std::string(labels[m]));
            ABRecordSetValue(p, kABPersonEmailProperty, mails);
            ABAddressBookAddRecord(shared, p);
            people.push_back(p);
        }
        auto makeGroup = [&](int size) {
            ABRecordRef g = ABGroupCreate();
            ABRecordSetValue(g, kABGroupNameProperty, "Group of " + std::to_string(size));
            ABAddressBookAddRecord(shared, g);
            for (int m = 0; m < size; ++m) ABGroupAddMember(g, people[(size_t)m]);
            return g;
        };
        ABRecordRef g1 = makeGroup(1000), g5 = makeGroup(5000);
        ABAddressBookSave(shared);
        out->group1000 = ABRecordGetRecordID(g1);
        out->group5000 = ABRecordGetRecordID(g5);
        QuillbookAppDelegate::setShared(&out->app);
        return out;
    }();
    return *b;
}

ABRecordID groupOf(int members) { return members == 1000 ? book().group1000 : book().group5000; }

void MailRecipientBaseline(benchmark::State& state) {
    const ABRecordID id = groupOf((int)state.range(0));
    ABAddressBookRef handle = ABAddressBookCreate();
    for (auto _ : state) {
        std::vector<std::string> values;
        ABRecordRef group = ABAddressBookGetGroupWithRecordID(handle, id);
        for (const ABRecordRef& member : ABGroupCopyArrayOfAllMembers(group)) {
            ABMultiValueRef mails = ABRecordCopyMultiValue(member, kABPersonEmailProperty);
            const long count = mails ? ABMultiValueGetCount(mails) : 0;
            for (long i = 0; i < count; ++i)
                if (auto value = ABMultiValueCopyStringValueAtIndex(mails, i)) values.push_back(std::move(*value));
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetComplexityN(state.range(0));
}

void MailRecipientLists(benchmark::State& state) {
    const ABRecordID id = groupOf((int)state.range(0));
    MyUtilities utilities;
    const std::string all = NSLocalizedString("All");
    size_t entries = 0;
    ABAddressBookRef handle = ABAddressBookCreate();
    for (auto _ : state) {
        auto lists = utilities.makeMailRecipientsWithLinkPropertyIdLableAndGroupInAddressBook(
            "mailto:?bcc=", kABPersonEmailProperty, all, id, handle);
        entries = lists ? lists->bcc.size() : 0;
        benchmark::DoNotOptimize(entries);
    }
    state.counters["addresses"] = (double)entries;
    state.SetComplexityN(state.range(0));
}

void RecipientString(benchmark::State& state) {
    const ABRecordID id = groupOf((int)state.range(0));
    MyUtilities utilities;
    const std::string all = NSLocalizedString("All");
    ABAddressBookRef handle = ABAddressBookCreate();
    for (auto _ : state) {
        auto text = utilities.makeURLstringWithLinkPropertyIdLableAndGroupInAddressBook(
            "mailto:", kABPersonEmailProperty, all, id, handle);
        benchmark::DoNotOptimize(text);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(MailRecipientBaseline)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(MailRecipientLists)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(RecipientString)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_MAIN();
