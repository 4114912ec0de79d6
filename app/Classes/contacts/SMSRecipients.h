#pragma once
// The recipients of a group text message, read from the group's members as stored: the phone
// numbers with the chosen phone label, and the e-mail addresses with the chosen e-mail label as
// the structured To list of the group mail (each entry one value, never cut out of a text;
// empty values dropped).
#include <optional>
#include <string>
#include <vector>
#include "addressbook/AddressBook.h"
#include "foundation/Ref.h"

class MyUtilities;
class UIViewController;

namespace SMSRecipients {

// The members' phone numbers for `phoneLabel` (the localized "All", a stored label, or the
// iPhone label, "&" and the mobile label); none without a label.
std::vector<std::string> phoneNumbersOfGroup(MyUtilities& utilities, ABRecordID groupId,
                                             const std::optional<std::string>& phoneLabel,
                                             const ABAddressBookRef& book);
// The members' e-mail addresses whose label is `labelString` (every one for the localized
// "All"); none without a label choice.
std::vector<std::string> emailAddressesOfGroup(MyUtilities& utilities, ABRecordID groupId,
                                               const std::optional<std::string>& labelString,
                                               const ABAddressBookRef& book);
// The recipients of the message: the phone numbers for `phoneLabel`, then the e-mail addresses
// for `labelString`, as the two above give them, read in one pass over the members; a part is
// left out when its label is absent.
std::vector<std::string> recipientsOfGroup(MyUtilities& utilities, ABRecordID groupId,
                                           const std::optional<std::string>& phoneLabel,
                                           const std::optional<std::string>& labelString, const ABAddressBookRef& book);
// The e-mail label picker in its one-wheel mode, from the tablet interface file when asked.
Ref<UIViewController> makeEmailLabelPicker(bool tabletInterface);

} // namespace SMSRecipients
