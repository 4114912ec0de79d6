// vCard throughput: reading and writing cards, people to cards and back, and the import of a
// whole file into an address book (one save). Every case grows linearly with the number of
// contacts; the import of 10,000 contacts should stay under half a second.
#include <benchmark/benchmark.h>
#include <random>
#include "addressbook/AddressBook.h"
#include "addressbook/ABVCard.h"
#include "addressbook/ABVCardParser.h"
#include "addressbook/ABVCardWriter.h"
#include "foundation/Device.h"
#include "foundation/NSThread.h"

namespace {

// Contacts of the shapes people keep: names, one to three phones, usually an e-mail, often an
// address, sometimes an organization, a birthday, a note, a grouped custom label, a profile.
std::vector<VCardContact> generateContacts(int count) {
    static const char* first[] = {"Anna", "Ben", "Clara", "David", "Emma", "Felix", "Greta",
                                  "Hugo", "Ida", "Jonas", "Karin", "Lukas", "Zoë", "Jürgen"};
    static const char* last[] = {"Adler", "Becker", "Castro", "Dietrich", "Engel", "Fischer",
                                 "Garcia", "Hoffmann", "Müller", "Novak", "Ortega", "山田"};
    std::mt19937 rnd(12345);
    auto pick = [&](int n) { return int(rnd() % unsigned(n)); };
    std::vector<VCardContact> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        VCardContact c;
        c.firstName = first[pick(14)];
        c.lastName = std::string(last[pick(12)]) + (i % 7 ? "" : "-" + std::to_string(i));
        c.formattedName = *c.firstName + " " + *c.lastName;
        c.phones.push_back({{{"CELL", "VOICE"}, {}, true}, "+49 170 " + std::to_string(1000000 + i)});
        if (pick(3) == 0) c.phones.push_back({{{"HOME", "VOICE"}, {}, false}, "030 " + std::to_string(i)});
        if (pick(10) == 0) c.phones.push_back({{{}, "Holiday home", false}, "+34 " + std::to_string(i)});
        if (pick(4) != 0)
            c.emails.push_back({{{"HOME"}, {}, true}, "person" + std::to_string(i) + "@example.com"});
        if (pick(2) == 0)
            c.addresses.push_back({{{"HOME"}, {}, true},
                                   {"Lindenstraße " + std::to_string(i % 200), "Berlin", "",
                                    "10115", "Germany", "de"}});
        if (pick(3) == 0) {
            c.organization = "Company " + std::to_string(i % 300);
            c.jobTitle = "Engineer";
        }
        if (pick(3) == 0) c.birthday = VCardDate{pick(4) ? std::optional<int>(1950 + pick(60)) : std::nullopt,
                                                 1 + pick(12), 1 + pick(28)};
        if (pick(5) == 0) c.note = "Met at the fair, booth " + std::to_string(i) + ";\ncall back";
        if (pick(8) == 0)
            c.socialProfiles.push_back({{}, {"twitter", "https://twitter.com/p" + std::to_string(i),
                                             "p" + std::to_string(i), ""}});
        out.push_back(std::move(c));
    }
    return out;
}

const std::string& fileOf(int count) {
    static std::map<int, std::string> files;
    auto it = files.find(count);
    if (it == files.end()) it = files.emplace(count, ABVCardWriter::write(generateContacts(count))).first;
    return it->second;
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
    auto people = ABPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, fileOf(int(state.range(0))));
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
