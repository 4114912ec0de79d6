// vCard throughput on generated people (tests/support/GeneratedAddressBook): reading and
// writing cards, people to cards and back, and the import of a whole file into an address
// book (one save), in the process and as the `quillbook import` command. Every case grows
// linearly with the number of contacts; the import of 10,000 contacts should stay under half a
// second, and the whole command under twice the in-process import.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <tuple>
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

// The same file with three lines no field takes on each card (a key, an X- line, an X- line
// with a parameter), as another program's export carries them, and (or) a parameter no field
// takes on every phone and e-mail address (X-EVOLUTION-UI-SLOT=1, about three a card).
const std::string& fileOf(int count, bool keptLines, bool parameters) {
    static std::map<std::pair<int, int>, std::string> files;
    if (!keptLines && !parameters) return fileOf(count);
    auto it = files.find({count, keptLines * 2 + parameters});
    if (it == files.end()) {
        const std::string& plain = fileOf(count);
        const std::string kept = "KEY;ENCODING=b;TYPE=PGP:mQENBFzZ3m8BCADJ7Zh2N1d0yQ==\r\n"
                                 "X-MOZILLA-HTML:TRUE\r\n"
                                 "X-EXTRA;X-SOURCE=\"desk top\":from another program\r\n";
        std::string out;
        out.reserve(plain.size() + size_t(count) * (kept.size() + 70));
        for (size_t from = 0, at; (at = plain.find("\r\n", from)) != std::string::npos; from = at + 2) {
            std::string_view line(plain.data() + from, at - from);
            const size_t head = line.find_first_of(";:");
            const std::string_view name = line.substr(0, head);
            if (keptLines && line == "END:VCARD") out.append(kept);
            if (parameters && (name.ends_with("TEL") || name.ends_with("EMAIL")))
                out.append(name).append(";X-EVOLUTION-UI-SLOT=1").append(line.substr(head));
            else
                out.append(line);
            out.append("\r\n");
        }
        it = files.emplace(std::make_pair(count, keptLines * 2 + parameters), std::move(out)).first;
    }
    return it->second;
}

// The same file with a work address and an organization on every card in place of its own
// organization: with `asRead` the address has a post-office box, the organization three parts
// and the card two of five shared CATEGORIES, which an export writes back as read; without, a
// plain address and organization of the same length, which the fields hold whole.
const std::string& fileOf(int count, bool asRead) {
    static std::map<std::pair<int, bool>, std::string> files;
    auto it = files.find({count, asRead});
    if (it == files.end()) {
        static const char* const kCategories[] = {"Family", "Friends", "Work", "Club", "Neighbours"};
        const std::string& plain = fileOf(count);
        std::string out;
        out.reserve(plain.size() + size_t(count) * 200);
        int card = 0;
        for (size_t from = 0, at; (at = plain.find("\r\n", from)) != std::string::npos; from = at + 2) {
            std::string_view line(plain.data() + from, at - from);
            if (line.starts_with("ORG:")) continue;
            if (line == "END:VCARD") {
                const std::string n = std::to_string(card % 1000);
                if (asRead) {
                    out.append("ADR;TYPE=WORK:PO Box " + n + ";;1 Main Street;Springfield;IL;62701;USA\r\n");
                    out.append("ORG:Acme Corp;Research;Lab " + n + "\r\n");
                    out.append(std::string("CATEGORIES:") + kCategories[card % 5] + "," + kCategories[(card + 2) % 5] + "\r\n");
                } else {
                    out.append("ADR;TYPE=WORK:;;1 Main Street " + n + ";Springfield;IL;62701;USA\r\n");
                    out.append("ORG:Acme Corp Research Lab " + n + "\r\n");
                }
                ++card;
            }
            out.append(line).append("\r\n");
        }
        it = files.emplace(std::make_pair(count, asRead), std::move(out)).first;
    }
    return it->second;
}

// The file of a benchmark's "asread" argument: 0 the generated file, 1 with a plain address
// and organization, 2 with the ones written back as read (above).
const std::string& fileOf(int count, int asRead) {
    return asRead == 0 ? fileOf(count) : fileOf(count, asRead == 2);
}

// The people of that file as an import makes them (with their UIDs and kept lines).
const std::vector<ABRecordRef>& importedPeopleOf(int count, bool keptLines, bool parameters, int asRead = 0) {
    static std::map<std::tuple<int, int, int>, std::vector<ABRecordRef>> people;
    const std::tuple<int, int, int> key{count, keptLines * 2 + parameters, asRead};
    auto it = people.find(key);
    if (it == people.end())
        it = people.emplace(key, ABPersonCreatePeopleInSourceWithVCardRepresentation(
                                     nullptr, asRead ? fileOf(count, asRead) : fileOf(count, keptLines, parameters)))
                 .first;
    return it->second;
}

std::vector<VCardContact> generateContacts(int count) {
    return ABVCardParser::parse(fileOf(count)).contacts;
}

void BM_ParseVCard(benchmark::State& state) {
    const std::string& data = fileOf(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        VCardParseResult r = ABVCardParser::parse(data);
        benchmark::DoNotOptimize(r.contacts.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ParseVCard)
    ->ArgNames({"people", "asread"})
    ->Args({1000, 0})->Args({10000, 0})->Args({10000, 1})->Args({10000, 2})
    ->Unit(benchmark::kMillisecond);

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

// Cards to new people (not in a book) and those people back to cards; with a post-office box,
// a three-part organization and two categories on every card (asread 2) at most 1.2 times the
// same cards with a plain address and organization (asread 1).
void BM_PeopleFromVCard(benchmark::State& state) {
    const std::string& data = fileOf(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        auto people = ABPersonCreatePeopleInSourceWithVCardRepresentation(nullptr, data);
        benchmark::DoNotOptimize(people.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PeopleFromVCard)
    ->ArgNames({"people", "asread"})
    ->Args({1000, 0})->Args({10000, 0})->Args({10000, 1})->Args({10000, 2})
    ->Unit(benchmark::kMillisecond);

// People to cards: people made here (kept 0), or imported from a file whose cards carry
// three lines no field takes (kept 3), a kept parameter on each phone and e-mail address
// (parameters 1), or none: with them the export should cost at most 1.3 times the same cards
// without; imported with a post-office box and a three-part organization written back as read
// (asread 2), at most 1.2 times the same cards with a plain address and organization (asread 1).
void BM_VCardFromPeople(benchmark::State& state) {
    const int count = int(state.range(0));
    const std::vector<ABRecordRef>& people =
        state.range(2) ? importedPeopleOf(count, state.range(1) != 0, state.range(3) != 0, int(state.range(4)))
                       : peopleOf(count);
    for (auto _ : state) {
        std::string out = ABPersonCreateVCardRepresentationWithPeople(people);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_VCardFromPeople)
    ->ArgNames({"people", "kept", "imported", "parameters", "asread"})
    ->Args({1000, 0, 0, 0, 0})->Args({10000, 0, 0, 0, 0})->Args({10000, 0, 1, 0, 0})->Args({10000, 3, 1, 0, 0})
    ->Args({10000, 0, 1, 1, 0})->Args({10000, 0, 1, 0, 1})->Args({10000, 0, 1, 0, 2})
    ->Unit(benchmark::kMillisecond);

// The export of a whole address book as `quillbook export` writes it: its people and its
// groups, the groups of CATEGORIES as the members' CATEGORIES. The file is imported once per
// size into a device of its own; the export grows linearly with the people (10,000 to 50,000),
// and with the categories (asread 2) costs at most 1.2 times the same cards without (asread 1).
void BM_VCardFromPeopleAndGroups(benchmark::State& state) {
    struct Book {
        std::vector<ABRecordRef> people, groups;
    };
    static std::map<std::pair<int, int>, Book> books;
    const std::pair<int, int> key{int(state.range(0)), int(state.range(1))};
    auto it = books.find(key);
    if (it == books.end()) {
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        ABAddressBookRef book = ABAddressBookCreate();
        ABVCardImportReport report;
        if (!ABVCardImportIntoAddressBook(book, nullptr, fileOf(key.first, key.second), &report)) {
            state.SkipWithError("import failed");
            return;
        }
        it = books.emplace(key, Book{ABAddressBookCopyArrayOfAllPeople(book), ABAddressBookCopyArrayOfAllGroups(book)})
                 .first;
    }
    for (auto _ : state) {
        std::string out = ABVCardCreateRepresentationWithPeopleAndGroups(it->second.people, it->second.groups);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_VCardFromPeopleAndGroups)
    ->ArgNames({"people", "asread"})
    ->Args({10000, 1})->Args({10000, 2})->Args({50000, 2})
    ->Unit(benchmark::kMillisecond);

// The whole import into a new device's address book: parse, create, add, one save; with
// three kept lines on each card (or kept parameters on its phones and e-mail addresses) at
// most 1.3 times the same cards without.
void BM_ImportIntoAddressBook(benchmark::State& state) {
    const std::string& data = fileOf(int(state.range(0)), state.range(1) != 0, state.range(2) != 0);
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
BENCHMARK(BM_ImportIntoAddressBook)
    ->ArgNames({"people", "kept", "parameters"})
    ->Args({1000, 0, 0})->Args({10000, 0, 0})->Args({10000, 3, 0})->Args({10000, 0, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(3);

// The same import as a person runs it: the whole `quillbook import FILE` process into a new
// device (start-up, device folder, store, import, save, exit). Beside the in-process figure
// above, it shows what start-up and the end of the process add.
void BM_ImportCommand(benchmark::State& state) {
    const std::string binary = std::string(QB_BINARY_DIR) + "/quillbook";
    char folder[] = "/tmp/quillbook-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string file = std::string(folder) + "/contacts.vcf";
    {
        std::ofstream out(file, std::ios::binary);
        out << fileOf(int(state.range(0)));
    }
    int run = 0;
    for (auto _ : state) {
        const std::string device = std::string(folder) + "/device" + std::to_string(run++);
        const std::string command = binary + " import " + file + " --device " + device + " >/dev/null";
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("quillbook import failed");
            break;
        }
    }
    std::filesystem::remove_all(folder);
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ImportCommand)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    NSThread::markMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
