#pragma once
// The recipients of a group text message, read from the group's members as stored: the phone
// numbers with the chosen phone label, and the e-mail addresses with the chosen e-mail label as
// one structured To list (each entry one value, never cut out of a text; empty values dropped).
#include <optional>
#include <string>
#include <vector>
#include "addressbook/AddressBook.h"
#include "foundation/Ref.h"

class UIViewController;

namespace SMSRecipients {

// The members' phone numbers that pass the label and kind tests for `phoneLabel` (the localized
// "All", a stored label, or the iPhone label, "&" and the mobile label), in member and value
// order, trimmed.
std::vector<std::string> phoneNumbersOfGroup(const ABRecordRef& group, const std::optional<std::string>& phoneLabel);
// The members' e-mail addresses whose label is `labelString` (every one for the localized
// "All"), trimmed, empty ones dropped; none without a label choice.
std::vector<std::string> emailAddressesOfGroup(const ABRecordRef& group, const std::optional<std::string>& labelString);
// The e-mail label picker in its one-wheel mode, from the tablet interface file when asked.
Ref<UIViewController> makeEmailLabelPicker(bool tabletInterface);

} // namespace SMSRecipients
