// The Fast finder: the All Contacts list walked in display order, each contact compared with
// the nine that follow it in its run, and the pair test of alike contacts. Also the older
// finders of the class, which no job calls.
//
// The walk reads each contact's compared fields once (the comparison form of its names,
// nickname, company, department, first e-mail address and first phone number, and the day of
// its birthday), so a pair test compares prepared values only.
#include "Classes/duplicates/MergeContactTableViewController.h"

#include <algorithm>
#include <memory>
#include <set>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/TextCompare.h"
#include "Classes/contacts/allContactsViewController.h"
#include "foundation/NSRunLoop.h"

namespace {

// A text ready for the text equality: trimmed of blanks and line breaks; printable ASCII
// texts upper-cased and compared by their bytes (such letters fold only with their own other
// case), any other pair by collation keys made on first need.
struct FieldText {
    std::string text;
    // Read only when both texts are non-empty, since equals settles blank texts first, so the
    // default can stand for a missing value.
    bool ascii = true;
    mutable std::optional<std::string> key;

    bool empty() const { return text.empty(); }
    // The key is made on the first call and kept, so a text compared with several others is keyed
    // once. Nothing clears it, so text must not change afterwards.
    const std::string& collationKey() const {
        if (!key) key = TextCompare::sortKey(text);
        return *key;
    }
    bool equals(const FieldText& o) const {
        // Two blank texts are equal and a blank text equals no other, settled before a collation
        // key is made.
        if (text.empty() || o.text.empty()) return text.empty() && o.text.empty();
        if (ascii && o.ascii) return text == o.text;
        // A pair with one plain ASCII side also ends here. That side is upper-cased and the other
        // is not, so the match relies on the sort keys ignoring case.
        return text == o.text || collationKey() == o.collationKey();
    }
};

bool isAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A missing value gives the same empty text as a value of blanks only. "  Bob\n" becomes "BOB".
FieldText fieldText(const std::optional<std::string>& value) {
    FieldText t;
    if (!value) return t;
    const std::string& s = *value;
    // The cast matters where char is signed: bytes from 0x80 up are negative there and would pass
    // the test as ASCII.
    const bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
    if (ascii) {
        size_t b = 0, e = s.size();
        while (b < e && isAsciiBlank(s[b])) ++b;
        while (e > b && isAsciiBlank(s[e - 1])) --e;
        t.text = s.substr(b, e - b);
        // Tested after the trim, so a line break at the end does not count but a tab inside does.
        // "a\tb" gets ascii false, keeps its case and is compared by bytes, then by collation key.
        t.ascii = std::all_of(t.text.begin(), t.text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
        if (t.ascii)
            for (char& c : t.text)
                if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return t;
    }
    // Case stays as it is here, because the byte-wise upper-casing above handles a to z only.
    // Folding is left to the collation key.
    t.text = TextCompare::trimWhitespaceAndNewlines(s);
    t.ascii = false;
    return t;
}

// Sets has as soon as the property holds an entry, even one whose text is blank. Two blank first
// entries therefore compare as equal, while a contact with no entry has nothing to compare.
FieldText firstValueText(const ABRecordRef& person, ABPropertyID property, bool& has) {
    ABMultiValueRef values = ABRecordCopyMultiValue(person, property);
    has = ABMultiValueGetCount(values) > 0;
    if (!has) return {};
    return fieldText(ABMultiValueCopyStringValueAtIndex(values, 0));
}

// What the pair test reads of one contact.
struct FastFields {
    bool exists = false;
    FieldText first, last, nickname, company, department, email, phone;
    bool hasEmail = false, hasPhone = false;
    // Year, month and day packed into one number, with the time of day dropped. No value means the
    // contact has no birthday.
    std::optional<long> birthday;

    static FastFields of(const ABRecordRef& person) {
        FastFields f;
        // A null record leaves exists false, so alike turns down a pair with it before looking at
        // the empty fields.
        if (!person) return f;
        f.exists = true;
        f.first = fieldText(ABRecordCopyStringValue(person, kABPersonFirstNameProperty));
        f.last = fieldText(ABRecordCopyStringValue(person, kABPersonLastNameProperty));
        f.nickname = fieldText(ABRecordCopyStringValue(person, kABPersonNicknameProperty));
        f.company = fieldText(ABRecordCopyStringValue(person, kABPersonOrganizationProperty));
        f.department = fieldText(ABRecordCopyStringValue(person, kABPersonDepartmentProperty));
        if (std::optional<NSDate> d = ABRecordCopyDateValue(person, kABPersonBirthdayProperty))
            f.birthday = MergeContactTableViewController::dayNumberOfDate(*d);
        f.email = firstValueText(person, kABPersonEmailProperty, f.hasEmail);
        f.phone = firstValueText(person, kABPersonPhoneProperty, f.hasPhone);
        return f;
    }
};

// An unknown birthday matches any other. The test therefore does not carry over: a contact without
// one can match two contacts whose own birthdays differ.
bool sameBirthday(const FastFields& a, const FastFields& b) {
    return !a.birthday || !b.birthday || *a.birthday == *b.birthday;
}
// Only two different departments part a pair; one missing on either side passes.
bool checkDepartment(const FastFields& a, const FastFields& b) {
    if (!a.department.empty() && !b.department.empty()) return a.department.equals(b.department);
    return true;
}
// End of the fallback chain for nameless contacts. Two contacts without any number give false, so
// a pair with nothing to compare is not taken for duplicates.
bool checkPhone(const FastFields& a, const FastFields& b) {
    // The first numbers as texts, not reduced to digits.
    return a.hasPhone && b.hasPhone && a.phone.equals(b.phone);
}
// First addresses decide when both contacts have one, and an address on one side only parts them.
// The phone numbers are asked only when neither has an address.
bool checkEmail(const FastFields& a, const FastFields& b) {
    if (a.hasEmail && b.hasEmail) return a.email.equals(b.email);
    if (a.hasEmail != b.hasEmail) return false;
    return checkPhone(a, b);
}
// Same scheme one step earlier: two companies decide alone, one company parts the pair, none
// passes the question to checkEmail. Two contacts of the same company are thus alike here even if
// their addresses differ.
bool checkCompany(const FastFields& a, const FastFields& b) {
    const bool ca = !a.company.empty(), cb = !b.company.empty();
    if (ca && cb) return a.company.equals(b.company);
    if (ca != cb) return false;
    return checkEmail(a, b);
}
// For contacts without first and last name. The nicknames must be both missing or equal, and even
// equal ones are not enough: two contacts nicknamed "Bo" with no company, e-mail or phone end in
// checkPhone and are not alike.
bool namelessAlike(const FastFields& a, const FastFields& b) {
    if (a.nickname.empty() != b.nickname.empty()) return false;
    if (!a.nickname.empty() && !a.nickname.equals(b.nickname)) return false;
    // The opposite case, a company on the first side only, is refused by checkCompany below.
    if (a.company.empty() && !b.company.empty()) return false;
    if (!a.company.empty() && !b.company.empty() && !checkDepartment(a, b)) return false;
    return checkCompany(a, b) && checkDepartment(a, b) && sameBirthday(a, b);
}

// The names must be filled in the same way on both sides, with one exception: a lone first name is
// also held against a lone last name, so "Smith" entered in either field matches. A full name
// never matches a lone one, so "Ann Lee" and "Ann" stay apart.
bool alike(const FastFields& a, const FastFields& b) {
    if (!a.exists || !b.exists) return false;
    const bool af = !a.first.empty(), al = !a.last.empty(), bf = !b.first.empty(), bl = !b.last.empty();
    bool names;
    if (!af && !al && !bf && !bl) names = namelessAlike(a, b);
    else if (af && !al && bf && !bl) names = a.first.equals(b.first);
    else if (!af && al && !bf && bl) names = a.last.equals(b.last);
    else if (af && al && bf && bl) names = a.first.equals(b.first) && a.last.equals(b.last);
    else if (af && !al && !bf && bl) names = a.first.equals(b.last);
    else if (!af && al && bf && !bl) names = a.last.equals(b.first);
    else names = false;
    // Equal names are not enough: two known birthdays that differ still part the contacts.
    if (!names || !sameBirthday(a, b)) return false;
    // A nickname on one side only does not part contacts with matching names; two different ones
    // do.
    if (!a.nickname.empty() && !b.nickname.empty()) return a.nickname.equals(b.nickname);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The pair test and its checks

bool MergeContactTableViewController::isPersonDuplicatedSecondPersonInAddressBook(ABRecordID first, ABRecordID second,
                                                                                  const ABAddressBookRef& addressBook) {
    ABRecordRef a = ABAddressBookGetPersonWithRecordID(addressBook, first);
    ABRecordRef b = ABAddressBookGetPersonWithRecordID(addressBook, second);
    return isPersonDuplicatedSecondPerson(a, b);
}

bool MergeContactTableViewController::isPersonDuplicatedSecondPerson(const ABRecordRef& first,
                                                                     const ABRecordRef& second) {
    if (!first || !second) return false;
    return alike(FastFields::of(first), FastFields::of(second));
}

bool MergeContactTableViewController::firstNameAndLastNameEmptySecondPerson(const ABRecordRef& first,
                                                                            const ABRecordRef& second) {
    // The names are not read here, so the caller has to make sure that neither contact has a first
    // or last name.
    return namelessAlike(FastFields::of(first), FastFields::of(second));
}

// This and the checks below read all compared fields of both contacts anew on each call. The
// finders that compare many pairs keep prepared FastFields instead.
bool MergeContactTableViewController::checkCompanySecondPerson(const ABRecordRef& first, const ABRecordRef& second) {
    return checkCompany(FastFields::of(first), FastFields::of(second));
}

bool MergeContactTableViewController::checkDepartmentSecondPerson(const ABRecordRef& first, const ABRecordRef& second) {
    return checkDepartment(FastFields::of(first), FastFields::of(second));
}

bool MergeContactTableViewController::checkBirthdaySecondPerson(const ABRecordRef& first, const ABRecordRef& second) {
    return sameBirthday(FastFields::of(first), FastFields::of(second));
}

bool MergeContactTableViewController::checkEmailInclusionSecondPerson(const ABRecordRef& first,
                                                                      const ABRecordRef& second) {
    return checkEmail(FastFields::of(first), FastFields::of(second));
}

bool MergeContactTableViewController::checkPhoneInclusionSecondPerson(const ABRecordRef& first,
                                                                      const ABRecordRef& second) {
    return checkPhone(FastFields::of(first), FastFields::of(second));
}

// ---------------------------------------------------------------------------------------------
// The walk

std::unordered_set<ABRecordID> MergeContactTableViewController::linkedCardIDs(const std::vector<ABRecordRef>& people) {
    std::unordered_set<ABRecordID> out;
    for (const ABRecordRef& p : people) {
        std::vector<ABRecordRef> cards = ABPersonCopyArrayOfAllLinkedPeople(p);
        // A contact whose list holds a single card counts as not linked.
        if (cards.size() <= 1) continue;
        for (const ABRecordRef& c : cards) out.insert(ABRecordGetRecordID(c));
    }
    return out;
}

// Cuts each section into runs of kRunLength and lets each contact not yet placed lead a comparison
// with its next kFollowers in the same run. Matches join the leader's group; contacts in different
// runs or sections are never compared. The walk ends early once enough contacts are listed and
// returns where the next search should go on, or 0 for the start.
MergeContactTableViewController::FastFindResult MergeContactTableViewController::fastWalk(
    const DisplayList& list, const ABAddressBookRef& addressBook, ABRecordID resumeFrom,
    const std::unordered_set<ABRecordID>& linkedCards, bool keepLinkedCards,
    const std::function<void(float)>& progress) {
    FastFindResult result;

    // A resume point that the walked list does not hold would never be reached: start over.
    ABRecordID R = resumeFrom;
    if (R != 0) {
        bool held = false;
        for (const auto& section : list)
            if (section)
                for (const auto& e : section->people)
                    if (e && e->personRecordID == R) held = true;
        if (!held) R = 0;
    }

    // Each contact's fields are held in their own heap object, so the two references handed to
    // alike stay valid even when the second lookup adds to the map.
    std::unordered_map<ABRecordID, std::unique_ptr<FastFields>> cache;
    auto fields = [&](ABRecordID id) -> const FastFields& {
        auto [it, inserted] = cache.try_emplace(id);
        if (inserted) it->second = std::make_unique<FastFields>(FastFields::of(ABAddressBookGetPersonWithRecordID(addressBook, id)));
        return *it->second;
    };
    // Contacts already put in a group do not lead again, but they can still join a later one. If A
    // matches C, B matches C and A does not match B, the groups are C, A and C, B.
    std::unordered_set<ABRecordID> placed;
    std::set<std::vector<ABRecordID>> listed;
    bool reached = false;
    const size_t sections = list.size();
    for (size_t s = 0; s < sections; ++s) {
        // Called as a section begins, counting from one: with four sections the first call already
        // gives 0.25.
        if (progress) progress(float(s + 1) / float(sections));
        static const std::vector<Ref<DisplayListEntry>> kNone;
        const std::vector<Ref<DisplayListEntry>>& people = list[s] ? list[s]->people : kNone;
        for (size_t runStart = 0; runStart < people.size(); runStart += kRunLength) {
            const size_t n = std::min(kRunLength, people.size() - runStart);
            // Positions count from the start of the run but may reach past its end, which the
            // resume point below uses. A null entry gives 0.
            auto idAt = [&](size_t k) { return people[runStart + k] ? people[runStart + k]->personRecordID : 0; };
            for (size_t k = 0; k < n; ++k) {
                const ABRecordID J = idAt(k);
                if (J == R) reached = true;
                // Contacts before the resume point are passed over as leaders. As followers always
                // stand later in the list, they are not compared again either.
                if (placed.count(J) || (R != 0 && !reached)) continue;
                std::vector<ABRecordID> group;
                // The first follower that did not match. It has not led a comparison yet, so a
                // stopped walk takes up there again.
                std::optional<ABRecordID> firstMiss;
                // Keeps the order of arrival without repeats: leader 5 matching 7 and then 9 gives
                // 7, 5, 9. The contacts count as placed even if the group is not listed
                // afterwards.
                auto add = [&](ABRecordID id) {
                    placed.insert(id);
                    if (std::find(group.begin(), group.end(), id) == group.end()) group.push_back(id);
                };
                // n is at least 1 here, so n - 1 cannot wrap. The last contact of a run has no
                // followers and forms no group.
                for (size_t f = k + 1; f <= std::min(k + kFollowers, n - 1); ++f) {
                    const ABRecordID P = idAt(f);
                    // The same contact may stand twice in a run and must not become its own
                    // duplicate.
                    if (P == J) continue;
                    if (alike(fields(J), fields(P))) {
                        add(P);
                        add(J);
                    } else if (!firstMiss) {
                        firstMiss = P;
                    }
                }
                if (!group.empty() && !listed.count(group)) {
                    // Hides the walked list of the same name within this block. When linked cards
                    // are kept, a group is listed only if at least one member is still in the
                    // address book and is not a linked card.
                    bool list = !keepLinkedCards;
                    if (keepLinkedCards)
                        for (ABRecordID id : group)
                            if (!linkedCards.count(id) && ABAddressBookGetPersonWithRecordID(addressBook, id)) list = true;
                    if (list) {
                        listed.insert(group);
                        // Counts members, not groups, so a contact standing in two groups counts
                        // twice.
                        result.totalDuplicates += (long)group.size();
                        result.groups.push_back(std::move(group));
                    }
                }
                // Tested after a leader is finished, so a group is never cut and the total may
                // pass the limit by some members.
                if (result.totalDuplicates > kFastStopAbove) {
                    // Without a miss all followers matched, so the next leader is k + 10. In a run
                    // of 30, k = 19 gives 29, the last position, which has no followers to test;
                    // the walk then resumes at the next run instead.
                    if (firstMiss) result.resumePoint = *firstMiss;
                    else if (k + 10 < n - 1) result.resumePoint = idAt(k + 10);
                    else if (runStart + kRunLength < people.size()) result.resumePoint = idAt(kRunLength);
                    else {
                        result.resumePoint = 0;
                        // The run was the last of its section, so the first contact of the next
                        // filled section is taken. If there is none, 0 stays and the next search
                        // starts over.
                        for (size_t t = s + 1; t < sections; ++t)
                            if (list[t] && !list[t]->people.empty() && list[t]->people.front()) {
                                result.resumePoint = list[t]->people.front()->personRecordID;
                                break;
                            }
                    }
                    return result;
                }
            }
        }
    }
    result.resumePoint = 0;
    return result;
}

// Prepares on the calling thread, resets the shown list on the main thread, walks on the calling
// thread again and hands the result to installFoundList. isWorkingOnAddressbook stays set from
// start to end.
void MergeContactTableViewController::doActualFindWork2_InAddressBook(const ABAddressBookRef& addressBook) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    lookForDupOptionChanged = false;
    comparedPeopleSet.clear();
    if (app) app->isWorkingOnAddressbook = true;
    // Without an app object linked cards get no special treatment and every group is listed.
    const bool keepLinkedCards = app && !app->deleteLinkedCard;
    const std::unordered_set<ABRecordID> linked = linkedCardIDs(ABAddressBookCopyArrayOfAllPeople(addressBook));

    // On the main thread, while the job waits: the list emptied and the All Contacts list
    // brought up to date and taken for the walk.
    Ref<DisplayList> walked;
    ABRecordID resume = 0;
    // The final true makes the call wait. The block writes to walked and resume, which live in
    // this method, so it must be done before the method goes on.
    performSelectorOnMainThread([&] {
        QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
        // Results still in the list send the search back to the start; an empty list lets it go on
        // from the last resume point. This must be read before the list is reset below.
        if (!duplicatedContactArray.empty()) lastFoundDupID = 0;
        totalDuplicates = 0;
        duplicatedContactArray.reset(MergeResultList::Form::Groups);
        if (isViewLoaded()) tableView()->reloadData();
        resume = lastFoundDupID;
        if (!app || !app->myAllContactsController) return;
        allContactsViewController& all = *app->myAllContactsController;
        // The view is asked for and a pending change taken in before displayList is read, so the
        // walk gets the refreshed list.
        all.view();
        if (all.gotChangeCallBack) refreshAllContactView();
        walked = all.displayList;
    }, true);
    // The contact may be gone from the address book by now. fastWalk makes a second test, against
    // the list.
    if (resume > 0 && !ABAddressBookGetPersonWithRecordID(addressBook, resume)) resume = 0;

    FastFindResult found;
    if (walked) {
        size_t sections = walked->size();
        size_t section = 0;
        found = fastWalk(*walked, addressBook, resume, linked, keepLinkedCards,
                         [&](float) { postProgress(++section, sections); });
    }
    MergeResultList list;
    for (auto& group : found.groups) list.appendGroup(std::move(group));
    // Also reached when no list could be taken; an empty list is installed then.
    installFoundList(std::move(list), found.totalDuplicates, found.resumePoint);
    if (app) app->isWorkingOnAddressbook = false;
}

// ---------------------------------------------------------------------------------------------
// Older finders

void MergeContactTableViewController::doActualFindWork() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->addressBook) return;
    const std::vector<ABRecordRef> people = ABAddressBookCopyArrayOfAllPeople(app->addressBook);
    std::vector<FastFields> fields;
    fields.reserve(people.size());
    for (const ABRecordRef& p : people) fields.push_back(FastFields::of(p));
    std::unordered_set<ABRecordID> placed;
    MergeResultList list;
    long listedCount = 0;
    for (size_t i = 0; i < people.size() && listedCount <= kFastStopAbove; ++i) {
        const ABRecordID I = ABRecordGetRecordID(people[i]);
        if (placed.count(I)) continue;
        std::vector<ABRecordID> group;
        for (size_t j = i + 1; j < people.size(); ++j) {
            const ABRecordID P = ABRecordGetRecordID(people[j]);
            // Unlike in fastWalk, a placed contact cannot join again, so each contact stands in
            // one group at most.
            if (placed.count(P) || !alike(fields[i], fields[j])) continue;
            group.push_back(P);
        }
        if (group.empty()) continue;
        // The leading contact goes last: contact 4 matching 6 and 9 gives 6, 9, 4.
        group.push_back(I);
        for (ABRecordID id : group) placed.insert(id);
        if (list.containsGroup(group)) continue;
        listedCount += (long)group.size();
        list.appendGroup(std::move(group));
    }
    duplicatedContactArray = std::move(list);
    totalDuplicates = duplicatedContactArray.listedContacts();
    if (isViewLoaded()) tableView()->reloadData();
}

void MergeContactTableViewController::doActualFindWork1() {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->addressBook) return;
    app->allPeopleList = ABAddressBookCopyArrayOfAllPeople(app->addressBook);
    // Emptied before the list is looked for, so without an All Contacts list the result is empty,
    // not the former one.
    flatDuplicateList.clear();
    if (!app->myAllContactsController || !app->myAllContactsController->displayList) return;
    const DisplayList copy = *app->myAllContactsController->displayList;
    std::unordered_set<ABRecordID> listedIDs;
    // Adds a contact once, however many matches it has. The entry is copied, so clearing its check
    // mark leaves the one in the All Contacts list alone.
    auto listEntry = [&](const Ref<DisplayListEntry>& e) {
        if (!listedIDs.insert(e->personRecordID).second) return;
        auto entry = std::make_shared<DisplayListEntry>(*e);
        entry->checked = false;
        flatDuplicateList.push_back(entry);
    };
    for (const auto& section : copy) {
        if (!section) continue;
        const auto& people = section->people;
        std::vector<FastFields> fields;
        fields.reserve(people.size());
        // A null entry still gets a place, which keeps fields[i] in step with people[i].
        for (const auto& e : people)
            fields.push_back(FastFields::of(e ? ABAddressBookGetPersonWithRecordID(app->addressBook, e->personRecordID) : nullptr));
        for (size_t i = 0; i < people.size(); ++i) {
            if (!people[i] || listedIDs.count(people[i]->personRecordID)) continue;
            // Starts at 0 because listed contacts do not lead. If A matches B and B matches C but
            // A does not match C, A lists A and B, B is passed over, and C is found only by
            // looking back at B.
            for (size_t j = 0; j < people.size(); ++j) {
                if (j == i || !people[j] || !alike(fields[i], fields[j])) continue;
                listEntry(people[i]);
                listEntry(people[j]);
            }
        }
    }
}

void MergeContactTableViewController::doActualFindWork3_InAddressBook(const ABAddressBookRef& addressBook) {
    QuillbookAppDelegate* app = QuillbookAppDelegate::shared();
    if (!app || !app->myAllContactsController || !app->myAllContactsController->displayList) return;
    const DisplayList& list = *app->myAllContactsController->displayList;
    const std::unordered_set<ABRecordID> linked = linkedCardIDs(ABAddressBookCopyArrayOfAllPeople(addressBook));
    MergeResultList result;
    std::unordered_set<ABRecordID> placed;
    long listedCount = 0;
    for (const auto& section : list) {
        if (!section) continue;
        const auto& people = section->people;
        for (size_t k = 0; k < people.size(); ++k) {
            const ABRecordID J = people[k]->personRecordID;
            if (placed.count(J)) continue;
            std::vector<ABRecordID> group;
            for (size_t f = k + 1; f < people.size(); ++f) {
                const ABRecordID P = people[f]->personRecordID;
                if (!theUtilities->getRelationOfAndPerson2InAddressBook(J, P, addressBook)
                         .isPerson1andPerson2LinkedWithEachOther)
                    continue;
                if (!isPersonDuplicatedSecondPersonInAddressBook(J, P, addressBook)) continue;
                for (ABRecordID id : {P, J}) {
                    placed.insert(id);
                    if (std::find(group.begin(), group.end(), id) == group.end()) group.push_back(id);
                }
            }
            if (group.empty() || result.containsGroup(group)) continue;
            if (std::none_of(group.begin(), group.end(), [&](ABRecordID id) { return !linked.count(id); })) continue;
            listedCount += (long)group.size();
            result.appendGroup(std::move(group));
        }
        // Tested between sections, so the section that passes the limit is still searched to its
        // end.
        if (listedCount > kFastStopAbove) break;
    }
    duplicatedContactArray = std::move(result);
    totalDuplicates = listedCount;
    if (isViewLoaded()) tableView()->reloadData();
}
