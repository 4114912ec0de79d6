// A group's mail recipients and text-message numbers.
#include "Classes/MyUtilities.h"

#include <cctype>
#include <unordered_map>
#include "Classes/QuillbookAppDelegate.h"
#include "Classes/TextCompare.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"

namespace {

ABAddressBookRef sharedAddressBook() {
    QuillbookAppDelegate* delegate = QuillbookAppDelegate::shared();
    return delegate ? delegate->addressBook : nullptr;
}

enum class MailField { None, To, Cc, Bcc };

// The field a link head names: after "mailto:", "?bcc=" is Bcc, "?cc=" Cc, anything else To.
MailField fieldOfLink(const std::string& link) {
    const size_t mailto = link.find("mailto:");
    if (mailto == std::string::npos) return MailField::None;
    const std::string tail = link.substr(mailto + 7);
    if (tail.find("?bcc=") != std::string::npos) return MailField::Bcc;
    if (tail.find("?cc=") != std::string::npos) return MailField::Cc;
    return MailField::To;
}

// Calls `each` with every value of the property of the group's members, in member and value
// order, that the mail label choice takes. False when the book holds no such group.
// `reserve` hears the number of members first.
template <class Reserve, class Each>
bool forEachMatchingValue(const ABAddressBookRef& book, ABRecordID groupId, ABPropertyID property,
                          const std::string& lable, Reserve reserve, Each each) {
    if (!book) return false;
    ABRecordRef group = ABAddressBookGetGroupWithRecordID(book, groupId);
    if (!group) return false;
    const bool all = lable == NSLocalizedString("All");
    const std::vector<ABRecordRef> members = ABGroupCopyArrayOfAllMembers(group);
    reserve(members.size());
    for (const ABRecordRef& member : members) {
        ABMultiValueRef values = ABRecordCopyMultiValue(member, property);
        if (!values) continue;
        const long count = ABMultiValueGetCount(values);
        for (long i = 0; i < count; ++i) {
            // An unlabelled value matches only the choice "All".
            if (!all && ABMultiValueCopyLabelAtIndex(values, i) != lable) continue;
            std::optional<std::string> value = ABMultiValueCopyStringValueAtIndex(values, i);
            each(MyUtilities::trimmedRecipientValue(value ? std::move(*value) : std::string()));
        }
    }
    return true;
}

// Cuts at the plain ",", empty entries dropped.
std::vector<std::string> addressesOf(const std::string& part) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = part.find(',', start);
        std::string entry = part.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!entry.empty()) out.push_back(std::move(entry));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

// The text before the first `marker`, and after it (none when it is not there).
std::pair<std::string, std::optional<std::string>> cutAt(const std::string& text, const std::string& marker) {
    const size_t at = text.find(marker);
    if (at == std::string::npos) return {text, std::nullopt};
    return {text.substr(0, at), text.substr(at + marker.size())};
}

// Percent-encodes all but letters, digits and "-._~@+".
std::string percentEncoded(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 0x80) out += (char)c;
        else if (std::string_view("-._~@+").find((char)c) != std::string_view::npos) out += (char)c;
        else out += {'%', digits[c >> 4], digits[c & 15]};
    }
    return out;
}

std::string joinedEncoded(const std::vector<std::string>& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + percentEncoded(list[i]);
    return out;
}

bool containsIgnoringCase(const std::string& text, const std::string& word) {
    return NSString::lowercaseString(text).find(NSString::lowercaseString(word)) != std::string::npos;
}

} // namespace

std::string MyUtilities::trimmedRecipientValue(std::string value) {
    auto visibleAscii = [](char c) { return c > 0x20 && c < 0x7F; };
    if (value.empty() || (visibleAscii(value.front()) && visibleAscii(value.back()))) return value;
    std::string s = TextCompare::trimWhitespaceAndNewlines(value);
    return NSString::stringByTrimmingCharactersInSet(s, *NSCharacterSet::illegalCharacterSet());
}

std::optional<std::string> MyUtilities::makeURLstringWithLinkPropertyIdLableAndGroup(
    const std::string& link, ABPropertyID propertyId, const std::string& lable, ABRecordID groupId) {
    return makeURLstringWithLinkPropertyIdLableAndGroupInAddressBook(link, propertyId, lable, groupId,
                                                                     sharedAddressBook());
}

std::optional<std::string> MyUtilities::makeURLstringWithLinkPropertyIdLableAndGroupInAddressBook(
    const std::string& link, ABPropertyID propertyId, const std::string& lable, ABRecordID groupId,
    const ABAddressBookRef& book) {
    bool matched = false;
    std::string list;
    forEachMatchingValue(book, groupId, propertyId, lable, [&](size_t members) { list.reserve(members * 24); },
                         [&](const std::string& value) {
        // While the list is empty an empty value replaces it, so no separator leads the list.
        if (!matched || list.empty()) list = value;
        else {
            list += ',';
            list += value;
        }
        matched = true;
    });
    if (!matched) return std::nullopt;
    return link + list;
}

std::optional<MailRecipients> MyUtilities::makeMailRecipientsWithLinkPropertyIdLableAndGroupInAddressBook(
    const std::string& link, ABPropertyID propertyId, const std::string& lable, ABRecordID groupId,
    const ABAddressBookRef& book) {
    MailRecipients out;
    const MailField field = fieldOfLink(link);
    std::vector<std::string>* list = field == MailField::To ? &out.to : field == MailField::Cc ? &out.cc
                                   : field == MailField::Bcc ? &out.bcc : nullptr;
    const bool found = forEachMatchingValue(
        book, groupId, propertyId, lable, [&](size_t members) { if (list) list->reserve(members); },
        [&](std::string&& value) {
        if (list && !value.empty()) list->push_back(std::move(value));
    });
    if (!found) return std::nullopt;
    return out;
}

std::string MyUtilities::SMSPairLabel() {
    return std::string(kABPersonPhoneIPhoneLabel) + "&" + kABPersonPhoneMobileLabel;
}

std::vector<std::string> MyUtilities::makeSMSRecipientsForGroupWithPropertyAndLable(ABRecordID groupId,
                                                                                 ABPropertyID property,
                                                                                 const std::string& lable) {
    return makeSMSRecipientsForGroupWithPropertyAndLableInAddressBook(groupId, property, lable, sharedAddressBook());
}

namespace {

// Which values of a text-message label choice are taken: every one for "All" (whose labels are
// then never read); otherwise those whose label is the choice (any case), or for the pair label
// names a mobile or iPhone, and names a kind of phone.
class PhoneLabelChoice {
public:
    explicit PhoneLabelChoice(const std::string& lable)
        : lable_(lable), all_(lable == NSLocalizedString("All")), pair_(lable == MyUtilities::SMSPairLabel()) {}
    bool takes(const ABMultiValue::Entry& entry) const {
        if (all_) return true;
        const std::optional<std::string>& label = entry.label;
        if (!label) return false;
        // A book holds few distinct labels: each is tested once.
        auto known = answers_.find(*label);
        if (known == answers_.end()) known = answers_.emplace(*label, test(*label)).first;
        return known->second;
    }

private:
    bool test(const std::string& label) const {
        // The stored labels are the platform's constants whatever the device's language, so the
        // tests read the words inside them, not their translations.
        static const char* const kKindWords[] = {"mobile", "iphone", "home", "work", "other", "main"};
        const bool labelTest = NSString::caseInsensitiveCompare(lable_, label) == NSOrderedSame ||
                               (pair_ && (containsIgnoringCase(label, "mobile") || containsIgnoringCase(label, "iphone")));
        if (!labelTest) return false;
        for (const char* word : kKindWords)
            if (containsIgnoringCase(label, word)) return true;
        return false;
    }

    const std::string& lable_;
    bool all_, pair_;
    mutable std::unordered_map<std::string, bool> answers_;
};

// An entry's text trimmed as a recipient, copied once; "" for a value that is not a text. The
// entries are read in place: the multi-value is immutable and held by the caller.
std::string recipientValueOf(const ABMultiValue::Entry& entry) {
    const std::string* text = entry.value.stringPointer();
    return text ? MyUtilities::trimmedRecipientValue(*text) : std::string();
}

// The phone values of one member that the choice takes, trimmed, appended to `out`.
void appendPhones(const ABRecordRef& member, ABPropertyID property, const PhoneLabelChoice& choice,
                  std::vector<std::string>& out) {
    const ABMultiValueRef values = ABRecordCopyMultiValue(member, property);
    if (!values) return;
    for (const ABMultiValue::Entry& entry : values->entries())
        if (choice.takes(entry)) out.push_back(recipientValueOf(entry));
}

} // namespace

std::vector<std::string> MyUtilities::makeSMSRecipientsForGroupWithPropertyAndLableInAddressBook(
    ABRecordID groupId, ABPropertyID property, const std::string& lable, const ABAddressBookRef& book) {
    std::vector<std::string> out;
    if (!book) return out;
    ABRecordRef group = ABAddressBookGetGroupWithRecordID(book, groupId);
    if (!group) return out;
    const PhoneLabelChoice choice(lable);
    for (const ABRecordRef& member : ABGroupCopyArrayOfAllMembers(group)) appendPhones(member, property, choice, out);
    return out;
}

std::vector<std::string> MyUtilities::makeTextRecipientsOfGroupInAddressBook(ABRecordID groupId,
                                                                           const std::optional<std::string>& phoneLable,
                                                                           const std::optional<std::string>& mailLable,
                                                                           const ABAddressBookRef& book) {
    std::vector<std::string> out;
    if (!book || (!phoneLable && !mailLable)) return out;
    ABRecordRef group = ABAddressBookGetGroupWithRecordID(book, groupId);
    if (!group) return out;
    const std::vector<ABRecordRef> members = ABGroupCopyArrayOfAllMembers(group);
    std::optional<PhoneLabelChoice> phones;
    if (phoneLable) phones.emplace(*phoneLable);
    const bool allMail = mailLable && *mailLable == NSLocalizedString("All");
    std::vector<std::string> addresses;
    // Room for a few values a member, so that neither list moves its strings while it grows.
    addresses.reserve(mailLable ? members.size() : 0);
    out.reserve((phoneLable ? members.size() * 2 : 0) + addresses.capacity());
    // Each member is visited once for both properties.
    for (const ABRecordRef& member : members) {
        if (phones) appendPhones(member, kABPersonPhoneProperty, *phones, out);
        if (!mailLable) continue;
        const ABMultiValueRef values = ABRecordCopyMultiValue(member, kABPersonEmailProperty);
        if (!values) continue;
        for (const ABMultiValue::Entry& entry : values->entries()) {
            // An unlabelled value matches only the choice "All"; empty values are left out.
            if (!allMail && entry.label != *mailLable) continue;
            std::string value = recipientValueOf(entry);
            if (!value.empty()) addresses.push_back(std::move(value));
        }
    }
    out.reserve(out.size() + addresses.size());
    out.insert(out.end(), std::make_move_iterator(addresses.begin()), std::make_move_iterator(addresses.end()));
    return out;
}

MailRecipients MyUtilities::splitURLstring(const std::optional<std::string>& url) {
    MailRecipients out;
    if (!url) return out;
    const size_t mailto = url->find("mailto:");
    if (mailto == std::string::npos) return out;
    const std::string tail = url->substr(mailto + 7);
    const size_t bccAt = tail.find("&bcc=");
    if (bccAt != std::string::npos) {
        const size_t ccAt = tail.find("?cc=");
        if (ccAt != std::string::npos && ccAt < bccAt) {
            out.to = addressesOf(tail.substr(0, ccAt));
            const std::string rest = tail.substr(ccAt + 4);
            auto [cc, bcc] = cutAt(rest, "&bcc=");
            out.cc = addressesOf(cc);
            out.bcc = addressesOf(bcc.value_or(""));
        } else {
            // No Cc marker before it: To before "&bcc=", Bcc after; no Cc part is read.
            out.to = addressesOf(tail.substr(0, bccAt));
            out.bcc = addressesOf(tail.substr(bccAt + 5));
        }
        return out;
    }
    if (auto [to, bcc] = cutAt(tail, "?bcc="); bcc) {
        out.to = addressesOf(to);
        out.bcc = addressesOf(*bcc);
        return out;
    }
    auto [to, cc] = cutAt(tail, "?cc=");
    out.to = addressesOf(to);
    if (cc) out.cc = addressesOf(*cc);
    return out;
}

std::optional<std::vector<std::string>> MyUtilities::getEmailArrayFromUrl(const std::optional<std::string>& url) {
    if (!url || url->find("mailto:") == std::string::npos) return std::nullopt;
    return splitURLstring(url).to;
}

std::string MyUtilities::mailtoURLForRecipients(const MailRecipients& recipients) {
    std::string url = "mailto:" + joinedEncoded(recipients.to);
    bool query = false;
    if (!recipients.cc.empty()) {
        url += "?cc=" + joinedEncoded(recipients.cc);
        query = true;
    }
    if (!recipients.bcc.empty()) url += (query ? "&bcc=" : "?bcc=") + joinedEncoded(recipients.bcc);
    return url;
}
