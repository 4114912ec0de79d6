// Groups of a person, address-book sources, thumbnails and date labels.
#include "Classes/MyUtilities.h"

#include <algorithm>
#include "Classes/QuillbookAppDelegate.h"
#include "foundation/NSBundle.h"
#include "uikit/UIGraphics.h"

namespace {

// Edge of a contact thumbnail: the longer side, in points.
constexpr CGFloat kThumbnailEdge = 44;

// Gives no value both for a null source and for a record without a type, so callers need one test
// for the two cases.
std::optional<ABSourceType> sourceType(const ABRecordRef& source) {
    if (!source) return std::nullopt;
    std::optional<int64_t> type = ABRecordCopyIntegerValue(source, kABSourceTypeProperty);
    if (!type) return std::nullopt;
    return (ABSourceType)*type;
}

// Two handles can stand for one stored record, so differing handles are compared by id and type.
// The type counts because a person and a group may carry the same number. Unsaved records share
// kABRecordInvalidID and therefore match only as the same handle. A null equals nothing, not even
// another null.
bool isSameRecord(const ABRecordRef& a, const ABRecordRef& b) {
    if (!a || !b) return false;
    return a == b || (ABRecordGetRecordID(a) == ABRecordGetRecordID(b) &&
                      ABRecordGetRecordType(a) == ABRecordGetRecordType(b) &&
                      ABRecordGetRecordID(a) != kABRecordInvalidID);
}

ABAddressBookRef sharedAddressBook() {
    QuillbookAppDelegate* delegate = QuillbookAppDelegate::shared();
    return delegate ? delegate->addressBook : nullptr;
}

} // namespace

// Searches the delegate's allGroupList rather than the address book, so a group absent from that
// list is not found. The result keeps the list's order.
std::vector<ABRecordRef> MyUtilities::groupsWithMemberId(ABRecordID personId) {
    std::vector<ABRecordRef> out;
    QuillbookAppDelegate* delegate = QuillbookAppDelegate::shared();
    if (!delegate) return out;
    for (const ABRecordRef& group : delegate->allGroupList)
        if (ABGroupHasMemberWithRecordID(group, personId)) out.push_back(group);
    return out;
}

std::vector<ABRecordRef> MyUtilities::groupsBelongToPerson(const ABRecordRef& person) {
    if (!person) return {};
    return groupsWithMemberId(ABRecordGetRecordID(person));
}

// Puts a space before each name, the first included: "Family" and "Work" give " Family Work". A
// group without a name adds just its space, and an empty list gives no value rather than an empty
// text.
std::optional<std::string> MyUtilities::concatenateGroupNames(const std::vector<ABRecordRef>& groups) {
    if (groups.empty()) return std::nullopt;
    std::string out;
    for (const ABRecordRef& group : groups) {
        out += " ";
        out += ABRecordCopyStringValue(group, kABGroupNameProperty).value_or("");
    }
    return out;
}

// isGroupCapableName compares against these localized results, so a key changed here must change
// there as well.
std::optional<std::string> MyUtilities::getSourceName(const ABRecordRef& source) {
    std::optional<ABSourceType> type = sourceType(source);
    if (!type) return std::nullopt;
    switch (*type) {
    case kABSourceTypeLocal: return NSLocalizedString("From My PC");
    case kABSourceTypeExchange: return NSLocalizedString("Exchange");
    case kABSourceTypeMobileMe: return NSLocalizedString("MobileMe");
    case kABSourceTypeCardDAV: return NSLocalizedString("CardDAV");
    case kABSourceTypeExchangeGAL: return NSLocalizedString("ExchangeGAL");
    case kABSourceTypeLDAP: return NSLocalizedString("LDAP");
    case kABSourceTypeCardDAVSearch: return NSLocalizedString("CardDAVSearch");
    default: return std::nullopt;
    }
}

namespace {
bool isGroupCapableName(const std::optional<std::string>& name) {
    return name && (*name == NSLocalizedString("From My PC") || *name == NSLocalizedString("MobileMe") ||
                    *name == NSLocalizedString("CardDAV"));
}
} // namespace

// Answers true for more than Exchange: whatever is not local, MobileMe or CardDAV counts, LDAP for
// example. A missing book, person or source also gives true, since it has no source name.
// isSourceExchangeType is the strict test.
bool MyUtilities::isPersonFromExchangeSource(ABRecordID personId) {
    ABAddressBookRef book = sharedAddressBook();
    ABRecordRef person = book ? ABAddressBookGetPersonWithRecordID(book, personId) : nullptr;
    ABRecordRef source = person ? ABPersonCopySource(person) : nullptr;
    return !isGroupCapableName(getSourceName(source));
}

// A source with no readable type compares unequal and gives false.
bool MyUtilities::isSourceExchangeType(const ABRecordRef& source) {
    return sourceType(source) == kABSourceTypeExchange;
}

// Prefers the default source if the list holds it, then the first source that is not Exchange,
// then the first entry. With Exchange and CardDAV listed and a null default, the CardDAV source is
// returned.
ABRecordRef MyUtilities::getSourceFromSetDefaultSource(const std::vector<ABRecordRef>& sources,
                                                       const ABRecordRef& defaultSource) {
    if (sources.empty()) return nullptr;
    for (const ABRecordRef& s : sources)
        if (isSameRecord(s, defaultSource)) return defaultSource;
    for (const ABRecordRef& s : sources)
        if (s && !isSourceExchangeType(s)) return s;
    return sources.front();
}

// Ids below 1 name no group and are turned away before any lookup. If either record has no source
// the answer is false, because isSameRecord rejects nulls.
bool MyUtilities::isInSameSourceContactAndGroup(ABRecordID personId, ABRecordID groupId) {
    if (groupId < 1) return false;
    ABAddressBookRef book = sharedAddressBook();
    if (!book) return false;
    ABRecordRef person = ABAddressBookGetPersonWithRecordID(book, personId);
    ABRecordRef group = ABAddressBookGetGroupWithRecordID(book, groupId);
    if (!person || !group) return false;
    ABRecordRef personSource = ABPersonCopySource(person);
    ABRecordRef groupSource = ABGroupCopySource(group);
    return isSameRecord(personSource, groupSource);
}

// One capable source is enough. The default is tried first, which spares the walk over the others
// when it qualifies.
bool MyUtilities::canCreateGroup() {
    ABAddressBookRef book = sharedAddressBook();
    if (!book) return false;
    if (isGroupCapableName(getSourceName(ABAddressBookCopyDefaultSource(book)))) return true;
    for (const ABRecordRef& source : ABAddressBookCopyArrayOfAllSources(book))
        if (isGroupCapableName(getSourceName(source))) return true;
    return false;
}

// Matches by id and type, so a different handle to the same record still removes it. Only the
// first match goes, and null entries are passed over.
void MyUtilities::deleteRecordFromList(const ABRecordRef& record, std::vector<ABRecordRef>& list) {
    if (!record) return;
    const ABRecordID id = ABRecordGetRecordID(record);
    const ABRecordType type = ABRecordGetRecordType(record);
    auto it = std::find_if(list.begin(), list.end(), [&](const ABRecordRef& r) {
        return r && ABRecordGetRecordID(r) == id && ABRecordGetRecordType(r) == type;
    });
    if (it != list.end()) list.erase(it);
}

Ref<UIImage> MyUtilities::getThumnail(const Ref<UIImage>& image) {
    if (!image) return nullptr;
    const CGSize size = image->size();
    const CGFloat longer = std::max(size.width, size.height);
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes,
    // before the division below.
    if (!(size.width > 0) || !(size.height > 0)) return nullptr;
    // One factor for both sides keeps the proportions: 200 by 100 gives 0.22 and a 44 by 22
    // thumbnail. Smaller images are enlarged: 22 by 11 gives a factor of 2.
    const CGFloat k = kThumbnailEdge / longer;
    const CGSize scaled{size.width * k, size.height * k};
    UIGraphicsBeginImageContext(scaled);
    image->drawInRect(CGRect{CGPoint{0, 0}, scaled});
    // The image has to be taken before the context ends, and the end call must match the begin
    // call above.
    Ref<UIImage> thumbnail = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return thumbnail;
}

// Translates just these three labels; any other text, such as one typed by the user, comes back
// unchanged.
std::string MyUtilities::convertLabel(const std::string& label) {
    if (label == "Anniversary" || label == "Birthday" || label == "Other")
        return NSLocalizedString(label);
    return label;
}
