// Display lists over generated address books of 1,000 to 50,000 contacts (one book per size):
//   BuildDisplayList   display names, collation keys, sections and sorted rows of n people
//   SearchDisplayList  both search forms over the list of n people (a prefix that matches
//                      about one name in twenty, looked up by name, last and first name)
//   RepeatedValues     the repeated-value search over every one of n people
// Each should grow as n log n or better; the reported complexity says how it did.
#include <benchmark/benchmark.h>
#include <map>
#include <random>
#include <string>
#include <vector>
#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/duplicates/ExtensiveDupWrapper.h"
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"
#include "foundation/NSThread.h"

namespace {

// A generated address book of n people on a device of its own, made once per size.
struct GeneratedBook {
    ABAddressBookRef book;
    std::vector<ABRecordRef> people;
};

GeneratedBook makeBook(int n) {
    {
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        GeneratedBook out;
        out.book = ABAddressBookCreate();
        static const char* first[] = {"Anna", "Bert", "Carla", "Dieter", "Emma", "Frank", "Greta",
                                      "Hans", "Ines", "Jonas", "Klara", "Lukas", "Mia", "Noah",
                                      "Olga", "Paul", "Ruth", "Sven", "Tina", "Uwe", "Vera",
                                      "Walter", "Xenia", "Yara", "Zoe", "Émile", "Øystein"};
        static const char* last[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber",
                                     "Meyer", "Wagner", "Becker", "Schulz", "Hoffmann", "Koch",
                                     "Richter", "Klein", "Wolf", "Neumann", "Zimmermann"};
        std::mt19937 rng(7);
        for (int i = 0; i < n; ++i) {
            ABRecordRef p = ABPersonCreate();
            ABRecordSetValue(p, kABPersonFirstNameProperty,
                             std::string(first[rng() % std::size(first)]) + std::to_string(i % 97));
            ABRecordSetValue(p, kABPersonLastNameProperty, last[rng() % std::size(last)]);
            ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
            const std::string number = "+49 (30) " + std::to_string(1000000 + rng() % 9000000);
            ABMultiValueAddValueAndLabel(phones, number, kABPersonPhoneMobileLabel);
            // One contact in ten holds its number twice, written another way.
            ABMultiValueAddValueAndLabel(phones, i % 10 == 0 ? "004930" + number.substr(9)
                                                             : "0171 " + std::to_string(rng() % 10000000),
                                         kABHomeLabel);
            ABRecordSetValue(p, kABPersonPhoneProperty, phones);
            ABMutableMultiValueRef mails = ABMultiValueCreateMutable(kABMultiStringPropertyType);
            ABMultiValueAddValueAndLabel(mails, "user" + std::to_string(i) + "@example.org", kABWorkLabel);
            ABRecordSetValue(p, kABPersonEmailProperty, mails);
            if (i % 3 == 0) {
                ABMutableMultiValueRef addresses = ABMultiValueCreateMutable(kABMultiDictionaryPropertyType);
                ABMultiValueAddValueAndLabel(addresses,
                    ABDictionary{{kABPersonAddressStreetKey, "Hauptstr. " + std::to_string(i % 200)},
                                 {kABPersonAddressCityKey, "Berlin"},
                                 {kABPersonAddressCountryCodeKey, "de"}},
                    kABHomeLabel);
                ABRecordSetValue(p, kABPersonAddressProperty, addresses);
            }
            ABAddressBookAddRecord(out.book, p);
        }
        ABAddressBookSave(out.book);
        out.people = ABAddressBookCopyArrayOfAllPeople(out.book);
        return out;
    }
}

GeneratedBook& generatedBook(int n) {
    static std::map<int, GeneratedBook> books;
    auto it = books.find(n);
    if (it == books.end()) it = books.emplace(n, makeBook(n)).first;
    return it->second;
}

void BuildDisplayList(benchmark::State& state) {
    const GeneratedBook& g = generatedBook((int)state.range(0));
    const std::vector<ABRecordRef>& people = g.people;
    MyUtilities utilities;
    for (auto _ : state) {
        Ref<DisplayList> list =
            utilities.makeDisplayArrayWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
                people, -1, nullptr, false, true);
        benchmark::DoNotOptimize(list);
    }
    state.SetComplexityN(state.range(0));
}

void SearchDisplayList(benchmark::State& state) {
    const GeneratedBook& g = generatedBook((int)state.range(0));
    const std::vector<ABRecordRef>& people = g.people;
    MyUtilities utilities;
    Ref<DisplayList> list = utilities.makeDisplayArrayWithGroupIdWithGroupMembersWithGroupMarkInMultiThreadMode(
        people, -1, nullptr, false, true);
    const ABAddressBookRef& book = g.book;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            utilities.getFilteredArrayUsingBlockWithSearchingStringInAddressBook(*list, std::string("kla"), book));
        benchmark::DoNotOptimize(utilities.getFilteredArrayWithSearchingStringInAddressBook(*list, "wolf", book));
    }
    state.SetComplexityN(state.range(0));
}

void RepeatedValues(benchmark::State& state) {
    const GeneratedBook& g = generatedBook((int)state.range(0));
    const std::vector<ABRecordRef>& people = g.people;
    MyUtilities utilities;
    for (auto _ : state) {
        std::vector<Ref<ExtensiveDupWrapper>> found;
        for (const ABRecordRef& p : people) utilities.getDuplicatePropertyForPersonInArray(p, found);
        benchmark::DoNotOptimize(found);
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BuildDisplayList)->RangeMultiplier(5)->Range(1000, 50000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchDisplayList)->RangeMultiplier(5)->Range(1000, 50000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(RepeatedValues)->RangeMultiplier(5)->Range(1000, 50000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    NSThread::markMainThread();
    QuillbookAppDelegate delegate;
    QuillbookAppDelegate::setShared(&delegate);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QuillbookAppDelegate::setShared(nullptr);
    return 0;
}
