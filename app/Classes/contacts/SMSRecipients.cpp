#include "Classes/contacts/SMSRecipients.h"

#include "addressbook/ABPerson.h"
#include "foundation/NSBundle.h"
#include "foundation/NSCharacterSet.h"
#include "foundation/NSString.h"
#include "uikit/UIViewController.h"

namespace {

std::string trimmed(const std::string& text) {
    std::string t = NSString::stringByTrimmingCharactersInSet(text, *NSCharacterSet::whitespaceAndNewlineCharacterSet());
    return NSString::stringByTrimmingCharactersInSet(t, *NSCharacterSet::illegalCharacterSet());
}

bool containsIgnoringCase(const std::string& text, const std::string& part) {
    return NSString::lowercaseString(text).find(NSString::lowercaseString(part)) != std::string::npos;
}

} // namespace

namespace SMSRecipients {

std::vector<std::string> phoneNumbersOfGroup(const ABRecordRef& group, const std::optional<std::string>& phoneLabel) {
    std::vector<std::string> out;
    if (!group || !phoneLabel) return out;
    const std::string all = NSLocalizedString("All");
    const std::string pair = std::string(kABPersonPhoneIPhoneLabel) + "&" + kABPersonPhoneMobileLabel;
    const bool everything = *phoneLabel == all;
    // The kind words, looked up once.
    std::vector<std::string> kinds;
    for (const char* w : {"mobile", "iphone", "home", "work", "other", "main"}) kinds.push_back(NSLocalizedString(w));
    const std::string mobile = NSLocalizedString("mobile"), iphone = NSLocalizedString("iphone");
    const std::string choice = NSString::lowercaseString(*phoneLabel);
    for (const ABRecordRef& member : ABGroupCopyArrayOfAllMembers(group)) {
        ABMultiValueRef phones = ABRecordCopyMultiValue(member, kABPersonPhoneProperty);
        const long n = phones ? ABMultiValueGetCount(phones) : 0;
        for (long i = 0; i < n; ++i) {
            std::optional<std::string> value = ABMultiValueCopyStringValueAtIndex(phones, i);
            if (!value) continue;
            if (!everything) {
                std::optional<std::string> label = ABMultiValueCopyLabelAtIndex(phones, i);
                if (!label) continue;
                const bool labelTest = NSString::lowercaseString(*label) == choice ||
                                       (*phoneLabel == pair && (containsIgnoringCase(*label, mobile) ||
                                                                containsIgnoringCase(*label, iphone)));
                bool kindTest = false;
                for (auto& k : kinds) kindTest = kindTest || containsIgnoringCase(*label, k);
                if (!labelTest || !kindTest) continue;
            }
            std::string number = trimmed(*value);
            if (!number.empty()) out.push_back(std::move(number));
        }
    }
    return out;
}

std::vector<std::string> emailAddressesOfGroup(const ABRecordRef& group, const std::optional<std::string>& labelString) {
    std::vector<std::string> out;
    if (!group || !labelString) return out;
    const bool everything = *labelString == NSLocalizedString("All");
    for (const ABRecordRef& member : ABGroupCopyArrayOfAllMembers(group)) {
        ABMultiValueRef mails = ABRecordCopyMultiValue(member, kABPersonEmailProperty);
        const long n = mails ? ABMultiValueGetCount(mails) : 0;
        for (long i = 0; i < n; ++i) {
            if (!everything && ABMultiValueCopyLabelAtIndex(mails, i) != labelString) continue;
            std::optional<std::string> value = ABMultiValueCopyStringValueAtIndex(mails, i);
            std::string address = value ? trimmed(*value) : std::string();
            if (!address.empty()) out.push_back(std::move(address));
        }
    }
    return out;
}

Ref<UIViewController> makeEmailLabelPicker(bool) { return nullptr; }

} // namespace SMSRecipients
