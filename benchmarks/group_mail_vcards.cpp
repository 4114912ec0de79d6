// The vCard side of a group mail, over a generated book of 5,000 contacts with every kind of
// property:
//   VCardOneFile/n        the file step for n chosen contacts into one file (vCard.vcf
//                         removed, each card appended), then the file read back: grows with n
//   VCardSeparateFiles/n  the same into one file per name in the folder vCard (emptied first),
//                         then the folder read back as attachments: grows with n
//   MailWithAttachments/n the .eml text of a mail carrying n vCard attachments (multipart, each
//                         in base64): grows with n
// Each is linear: the 5,000 case takes at most about 6 times the 1,000 case.
#include <benchmark/benchmark.h>
#include "Classes/MyUtilities.h"
#include "Classes/QuillbookAppDelegate.h"
#include "addressbook/AddressBook.h"
#include "foundation/Device.h"
#include "foundation/NSFileManager.h"
#include "messageui/MFMailComposeViewController.h"
#include "support/GeneratedAddressBook.h"

namespace {

constexpr int kPeople = 5000;

struct Book {
    QuillbookAppDelegate app;
    std::vector<ABRecordID> ids;
    std::vector<std::string> cards;
};

Book& book() {
    static Book* b = [] {
        Device::useTemporaryFolder();
        Device::current().setAccessStatus("contacts", AccessStatus::Authorized);
        auto* out = new Book;
        ABAddressBookRef shared = ABAddressBookCreate();
        out->app.addressBook = shared;
        out->app.exportNoteInVcard = true;
        GeneratedAddressBookOptions options;
        options.people = kPeople;
        options.groups = 0;
        options.imageFraction = 0.1;
        GeneratedAddressBook::fill(shared, options);
        QuillbookAppDelegate::setShared(&out->app);
        MyUtilities utilities;
        for (const ABRecordRef& p : ABAddressBookCopyArrayOfAllPeople(shared)) {
            out->ids.push_back(ABRecordGetRecordID(p));
            out->cards.push_back(utilities.getVcardString(p));
        }
        NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectoriesAttributesError(
            *QuillbookAppDelegate::applicationLibraryDirectory(), true);
        return out;
    }();
    return *b;
}

void fileStep(benchmark::State& state, bool separate) {
    Book& b = book();
    MyUtilities utilities;
    const std::vector<ABRecordID> chosen(b.ids.begin(), b.ids.begin() + state.range(0));
    const std::string library = *QuillbookAppDelegate::applicationLibraryDirectory();
    size_t bytes = 0;
    for (auto _ : state) {
        b.app.sendVcard = true;
        b.app.vCardToSeparateFiles = separate;
        utilities.writeVcardFilesForContacts(chosen);
        bytes = 0;
        if (separate) {
            for (const auto& entry : utilities.readFilesAtPathWithExtension(library + "/vCard/", ".vcf"))
                bytes += entry.data.size();
        } else {
            bytes = NSFileManager::defaultManager().contentsAtPath(library + "/vCard.vcf").value_or("").size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["contacts"] = (double)chosen.size();
    state.counters["bytes"] = (double)bytes;
    state.SetComplexityN(state.range(0));
}

void VCardOneFile(benchmark::State& state) { fileStep(state, false); }
void VCardSeparateFiles(benchmark::State& state) { fileStep(state, true); }

void MailWithAttachments(benchmark::State& state) {
    Book& b = book();
    auto composer = MFMailComposeViewController::make();
    composer->setBccRecipients({"group@mail.example"});
    for (long i = 0; i < state.range(0); ++i)
        composer->addAttachmentDataMimeTypeFileName(b.cards[(size_t)i], "application/vcf",
                                                    "Contact " + std::to_string(i) + ".vcf");
    size_t size = 0;
    for (auto _ : state) {
        auto text = composer->messageText();
        size = text ? text->size() : 0;
        benchmark::DoNotOptimize(size);
    }
    state.counters["attachments"] = (double)state.range(0);
    state.counters["bytes"] = (double)size;
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(VCardOneFile)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(VCardSeparateFiles)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(MailWithAttachments)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_MAIN();
