/*
 * Tests contacts one at a time for a missing name, phone or e-mail. The search walks the display
 * list by section, looks each entry up in the address book and passes the record to the criterion
 * test, which knows two kinds of absence: no entries at all, or none with a visible value. No
 * state is kept between calls.
 */
#include "Classes/duplicates/IncompleteContactFinder.h"

namespace {

bool hasCompositeName(const ABRecordRef& person) { return ABRecordCopyCompositeName(person).has_value(); }

bool hasNoEntries(const ABRecordRef& person, ABPropertyID property) {
    return ABMultiValueGetCount(ABRecordCopyMultiValue(person, property)) == 0;
}

bool hasVisibleValue(const ABRecordRef& person, ABPropertyID property) {
    return MyUtilities::hasMultiStringValue(ABRecordCopyMultiValue(person, property));
}

} // namespace

bool IncompleteContactFinder::meetsCriterion(int code, const ABRecordRef& person) {
    if (!person) return false;
    switch (code) {
    case kWithoutNameEmailAndPhone:
        // Entries are counted whatever they hold: an unnamed contact with one blank phone entry
        // counts 1 and fails here, yet meets kWithoutPhone.
        return !hasCompositeName(person) && hasNoEntries(person, kABPersonEmailProperty) &&
               hasNoEntries(person, kABPersonPhoneProperty);
    case kWithoutName: return !hasCompositeName(person);
    case kWithoutPhone: return !hasVisibleValue(person, kABPersonPhoneProperty);
    case kWithoutEmail: return !hasVisibleValue(person, kABPersonEmailProperty);
    case kWithoutEmailAndPhone:
        return !hasVisibleValue(person, kABPersonPhoneProperty) && !hasVisibleValue(person, kABPersonEmailProperty);
    default: return false;
    }
}

std::vector<Ref<DisplayListEntry>> IncompleteContactFinder::find(int code, const DisplayList& list,
                                                                 const ABAddressBookRef& addressBook,
                                                                 const std::function<void(size_t, size_t)>& progress) {
    std::vector<Ref<DisplayListEntry>> found;
    // Relies on the codes being consecutive, 15 to 19; any other code returns empty before
    // progress is called.
    if (code < kWithoutNameEmailAndPhone || code > kWithoutEmailAndPhone) return found;
    const size_t sections = list.size();
    for (size_t s = 0; s < sections; ++s) {
        if (progress) progress((size_t)s + 1, (size_t)sections);
        if (list[s])
            for (const Ref<DisplayListEntry>& entry : list[s]->people) {
                if (!entry) continue;
                ABRecordRef person = ABAddressBookGetPersonWithRecordID(addressBook, entry->personRecordID);
                if (person && meetsCriterion(code, person)) found.push_back(entry);
            }
        // Checked after a whole section, so the result can exceed the limit: 1400 found goes on,
        // 1401 stops.
        if (found.size() > kStopAbove) break;
    }
    return found;
}
