/*
 * Reads a group's recipients through MyUtilities and creates the picker for the e-mail label. The
 * two single-kind functions settle an absent label themselves with an empty list, while
 * recipientsOfGroup hands both optional labels on as they are. Nothing is kept between calls, so
 * the caller supplies the utilities object and the address book each time.
 */
#include "Classes/contacts/SMSRecipients.h"

#include "Classes/MyUtilities.h"
#include "Classes/contacts/SelectEmailAddressViewController.h"
#include "addressbook/ABPerson.h"

namespace SMSRecipients {

std::vector<std::string> phoneNumbersOfGroup(MyUtilities& utilities, ABRecordID groupId,
                                             const std::optional<std::string>& phoneLabel,
                                             const ABAddressBookRef& book) {
    if (!phoneLabel) return {};
    return utilities.makeSMSRecipientsForGroupWithPropertyAndLableInAddressBook(groupId, kABPersonPhoneProperty,
                                                                                *phoneLabel, book);
}

std::vector<std::string> emailAddressesOfGroup(MyUtilities& utilities, ABRecordID groupId,
                                               const std::optional<std::string>& labelString,
                                               const ABAddressBookRef& book) {
    if (!labelString) return {};
    // Reuses the group mail's recipient builder, hence the "mailto:" argument, and keeps only the
    // To list of its result.
    auto lists = utilities.makeMailRecipientsWithLinkPropertyIdLableAndGroupInAddressBook(
        "mailto:", kABPersonEmailProperty, *labelString, groupId, book);
    // No result counts as no addresses. Otherwise the list is moved out, as the local result is
    // dropped here anyway.
    return lists ? std::move(lists->to) : std::vector<std::string>{};
}

std::vector<std::string> recipientsOfGroup(MyUtilities& utilities, ABRecordID groupId,
                                           const std::optional<std::string>& phoneLabel,
                                           const std::optional<std::string>& labelString, const ABAddressBookRef& book) {
    return utilities.makeTextRecipientsOfGroupInAddressBook(groupId, phoneLabel, labelString, book);
}

Ref<UIViewController> makeEmailLabelPicker(bool tabletInterface) {
    auto picker = std::make_shared<SelectEmailAddressViewController>();
    picker->initWithNibNameBundle(tabletInterface ? "SelectEmailAddressViewController-iPad"
                                                  : "SelectEmailAddressViewController",
                                  nullptr);
    // Set before the picker is returned, so the caller can push it as it is.
    picker->useEmailLabelOnly = true;
    return picker;
}

} // namespace SMSRecipients
