/*
 * Turns a person's properties into labelled text rows, and a tapped value into a URL to open. Row
 * building walks the properties in the caller's order, splits multi-values into one row per value
 * and drops those with no text. Each row carries a property and an identifier, and that pair lets
 * the URL functions read the value again from the record, so an action works from the stored value
 * and not from the text shown. Nothing is kept between calls.
 */
#include "addressbookui/ABPersonPropertyRows.h"

#include "addressbookui/ABAddressFormatting.h"
#include "foundation/NSDateFormatter.h"
#include "foundation/NSTimeZone.h"

namespace {

// A person's dates are days of the device's calendar (midnight in the device's zone), so they
// are written in that zone: in UTC a birthday east of Greenwich would show the day before. A
// date without a year shows its month and day only.
std::string dateText(NSDate date) { return ABPersonDateCreateDisplayString(date); }

// Only addresses go through the address formatter. Other dictionaries give the user name, with the
// service in front when there is one, and the url entry only when there is no user name: service
// "chat" with username "ann" reads "chat: ann".
std::string dictionaryText(ABPropertyID property, const ABDictionary& d) {
    if (property == kABPersonAddressProperty) return ABCreateStringWithAddressDictionary(d, true);
    auto get = [&](const char* key) {
        auto it = d.find(key);
        return it == d.end() ? std::string() : it->second;
    };
    std::string service = get("service"), user = get("username");
    if (!user.empty()) return service.empty() ? user : service + ": " + user;
    return get("url");
}

// The invalid identifier marks a single-valued property, whose value is returned whole. Otherwise
// the identifier is looked up in the record as it is now, and one that is no longer there gives an
// empty value, which leads to no action.
ABValue valueFor(const ABRecordRef& person, ABPropertyID property, ABMultiValueIdentifier identifier) {
    ABValue v = ABRecordCopyValue(person, property);
    if (identifier == kABMultiValueInvalidIdentifier) return v;
    ABMultiValueRef m = v.multiValue();
    long index = ABMultiValueGetIndexForIdentifier(m, identifier);
    if (index < 0) return {};
    return ABMultiValueCopyValueAtIndex(m, index);
}

// Spaces, brackets, dashes and letters are dropped: "+1 (20) 30-4" becomes "+120304". A text with
// none of the kept characters comes out empty, which the callers take as no number.
std::string dialable(const std::string& number) {
    std::string out;
    for (char c : number)
        if ((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#') out += c;
    return out;
}

} // namespace

// A value of any kind not listed gives an empty string, and the row builder leaves such values
// out. Multi-values have to be split into their single values before the call.
std::string ABPersonValueText(ABPropertyID property, const ABValue& value) {
    switch (value.kind()) {
    case ABValue::Kind::String: return *value.stringValue();
    case ABValue::Kind::Integer: return std::to_string(*value.integerValue());
    case ABValue::Kind::Real: return std::to_string(*value.realValue());
    case ABValue::Kind::Date: return dateText(*value.dateValue());
    case ABValue::Kind::Dictionary: return dictionaryText(property, *value.dictionaryValue());
    default: return "";
    }
}

std::vector<ABPersonPropertyRow> ABPersonPropertyRowsForProperties(
    const ABRecordRef& person, const std::vector<ABPropertyID>& properties) {
    std::vector<ABPersonPropertyRow> rows;
    if (!person) return rows;
    for (ABPropertyID property : properties) {
        ABValue v = ABRecordCopyValue(person, property);
        if (v.isNone()) continue;
        if (ABMultiValueRef m = v.multiValue()) {
            for (long i = 0; i < ABMultiValueGetCount(m); ++i) {
                // Skipping an empty text does not upset the other rows: each one stores the
                // value's identifier and not its position, so a tap still finds the right value.
                std::string text = ABPersonValueText(property, ABMultiValueCopyValueAtIndex(m, i));
                if (text.empty()) continue;
                auto label = ABMultiValueCopyLabelAtIndex(m, i);
                rows.push_back({property, ABMultiValueGetIdentifierAtIndex(m, i),
                                label ? ABAddressBookCopyLocalizedLabel(*label)
                                      : ABPersonCopyLocalizedPropertyName(property).value_or(""),
                                text});
            }
            continue;
        }
        std::string text = ABPersonValueText(property, v);
        if (text.empty()) continue;
        rows.push_back({property, kABMultiValueInvalidIdentifier,
                        ABPersonCopyLocalizedPropertyName(property).value_or(""), text});
    }
    return rows;
}

std::optional<NSURL> ABPersonDefaultActionURL(const ABRecordRef& person, ABPropertyID property,
                                              ABMultiValueIdentifier identifier) {
    ABValue v = valueFor(person, property, identifier);
    switch (property) {
    case kABPersonPhoneProperty: {
        std::string number = dialable(v.stringValue().value_or(""));
        if (number.empty()) return std::nullopt;
        // A raw "#" would begin the fragment of the URL and cut the number short, and it is not in
        // the "+*" list given to the escaping call.
        return NSURL::URLWithString("tel:" + NSURLPercentEscape(number, "+*"));
    }
    case kABPersonEmailProperty: {
        std::string mail = v.stringValue().value_or("");
        if (mail.empty()) return std::nullopt;
        return NSURL::URLWithString("mailto:" + NSURLPercentEscape(mail, "@"));
    }
    case kABPersonURLProperty: {
        std::string url = v.stringValue().value_or("");
        if (url.empty()) return std::nullopt;
        if (url.find("://") == std::string::npos) url = "http://" + url;
        return NSURL::URLWithString(url);
    }
    case kABPersonAddressProperty: {
        const ABDictionary* d = v.dictionaryValue();
        if (!d) return std::nullopt;
        std::string text = ABCreateStringWithAddressDictionary(*d, true);
        if (text.empty()) return std::nullopt;
        // The formatted address can run over several lines; the search query needs it on one.
        for (char& c : text)
            if (c == '\n') c = ' ';
        return NSURL::URLWithString("https://www.openstreetmap.org/search?query=" + NSURLPercentEscape(text, ""));
    }
    case kABPersonSocialProfileProperty: {
        const ABDictionary* d = v.dictionaryValue();
        if (!d) return std::nullopt;
        auto it = d->find(kABPersonSocialProfileURLKey);
        if (it == d->end() || it->second.empty()) return std::nullopt;
        return NSURL::URLWithString(it->second);
    }
    default: return std::nullopt;
    }
}

std::optional<NSURL> ABPersonMessageURL(const ABRecordRef& person, ABMultiValueIdentifier identifier) {
    std::string number = dialable(valueFor(person, kABPersonPhoneProperty, identifier).stringValue().value_or(""));
    if (number.empty()) return std::nullopt;
    return NSURL::URLWithString("sms:" + NSURLPercentEscape(number, "+*"));
}
