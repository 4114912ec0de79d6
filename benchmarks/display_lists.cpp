// Display lists over generated address books of 1,000 to 50,000 contacts (one book per size,
// from tests/support/GeneratedAddressBook):
//   BuildDisplayList   display names, collation keys, sections and sorted rows of n people
//   SearchDisplayList  both search forms over the list of n people (last-name prefixes that
//                      match about one person in forty, looked up by name, last and first name)
//   RepeatedValues     the repeated-value search over every one of n people
// Each should grow as n log n or better; the reported complexity says how it did.
#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>
#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/duplicates/ExtensiveDupWrapper.h"
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"
#include "foundation/NSThread.h"
#include "support/GeneratedAddressBook.h"

namespace {

// A generated address book of n people on a device of its own, made once per size.
struct GeneratedBook {
    ABAddressBookRef book;
    std::vector<ABRecordRef> people;
};

GeneratedBook makeBook(int n) {
    Device::useTemporaryFolder();
    Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
    GeneratedBook out;
    out.book = ABAddressBookCreate();
    GeneratedAddressBookOptions options;
    options.people = n;
    GeneratedAddressBook::fill(out.book, options);
    out.people = ABAddressBookCopyArrayOfAllPeople(out.book);
    return out;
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
    // The handle builds its name index at the first search by name; that is paid once per
    // handle, not per search.
    utilities.getFilteredArrayWithSearchingStringInAddressBook(*list, "wolf", book);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            utilities.getFilteredArrayUsingBlockWithSearchingStringInAddressBook(*list, std::string("kle"), book));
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
