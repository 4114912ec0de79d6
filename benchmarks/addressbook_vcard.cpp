// vCard throughput on generated people (tests/support/GeneratedAddressBook): reading and
// writing cards, people to cards and back, and the import of a whole file into an address
// book (one save). Every case grows linearly with the number of
// contacts; the import of 10,000 contacts should stay under half a second.
#include <benchmark/benchmark.h>
#include <map>
#include <random>
#include "addressbook/AddressBook.h"
#include "addressbook/ABVCard.h"
#include "addressbook/ABVCardParser.h"
#include "addressbook/ABVCardWriter.h"
#include "foundation/Device.h"
#include "foundation/NSThread.h"
#include "support/GeneratedAddressBook.h"

namespace {

// The shared generated people (every kind of property, a share of alike people), written
// as a vCard file once per size.
const std::vector<ABRecordRef>& peopleOf(int count) {
    static std::map<int, std::vector<ABRecordRef>> people;
    auto it = people.find(count);
    if (it == people.end()) {
        std::mt19937 rng(42);
        std::vector<ABRecordRef> made;
        made.reserve(size_t(count));
        for (int i = 0; i < count; ++i) made.push_back(GeneratedAddressBook::makePerson(rng, i));
        it = people.emplace(count, std::move(made)).first;
    }
    return it->second;
}

const std::string& fileOf(int count) {
    static std::map<int, std::string> files;
    auto it = files.find(count);
    if (it == files.end())
        it = files.emplace(count, ABPersonCreateVCardRepresentationWithPeople(peopleOf(count))).first;
    return it->second;
}

std::vector<VCardContact> generateContacts(int count) {
    return ABVCardParser::parse(fileOf(count)).contacts;
}

void BM_ParseVCard(benchmark::State& state) {
    const std::string& data = fileOf(int(state.range(0)));
    for (auto _ : state) {
        VCardParseResult r = ABVCardParser::parse(data);
        benchmark::DoNotOptimize(r.contacts.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ParseVCard)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WriteVCard(benchmark::State& state) {
    std::vector<VCardContact> contacts = generateContacts(int(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = ABVCardWriter::write(contacts);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WriteVCard)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Cards to new people (not in a book) and those people back to cards.
void BM_PeopleFromVCard(benchmark::State& state) {
    const std::string& data = fileOf(int(state.range(0)));
    for (auto _ : state) {
        auto people = ABPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, data);
        benchmark::DoNotOptimize(people.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PeopleFromVCard)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_VCardFromPeople(benchmark::State& state) {
    const std::vector<ABRecordRef>& people = peopleOf(int(state.range(0)));
    for (auto _ : state) {
        std::string out = ABPersonCreateVCardRepresentationWithPeople(people);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_VCardFromPeople)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The whole import into a new device's address book: parse, create, add, one save.
void BM_ImportIntoAddressBook(benchmark::State& state) {
    const std::string& data = fileOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        ABAddressBookRef book = ABAddressBookCreate();
        state.ResumeTiming();
        ABVCardImportReport report;
        if (!ABVCardImportIntoAddressBook(book, nullptr, data, &report)) {
            state.SkipWithError("import failed");
            break;
        }
        benchmark::DoNotOptimize(report.people);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ImportIntoAddressBook)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    NSThread::markMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
