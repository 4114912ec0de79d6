/*
 * Gives typed, read-only access to the attributes of one managed object. Each getter looks its
 * value up by key when it is called and keeps no copy, and each returns an optional, so a caller
 * must check for a value before using it.
 */
#pragma once
// A scheduled message (entity "ScheduledMessage"): in the model; nothing creates or reads one.
#include "coredata/NSManagedObject.h"

class ScheduledMessage : public NSManagedObject {
public:
    std::optional<std::string> fromAddress() const { return stringForKey("fromAddress"); }
    std::optional<std::string> toAddress() const { return stringForKey("toAddress"); }
    std::optional<std::string> ccAddress() const { return stringForKey("ccAddress"); }
    std::optional<std::string> bccAddress() const { return stringForKey("bccAddress"); }
    std::optional<std::string> subjectString() const { return stringForKey("subjectString"); }
    std::optional<std::string> emailMessageBody() const { return stringForKey("emailMessageBody"); }
    std::optional<std::string> smsMessageBody() const { return stringForKey("smsMessageBody"); }
    std::optional<std::string> phoneNumbers() const { return stringForKey("phoneNumbers"); }
    std::optional<std::string> attachments() const { return stringForKey("attachments"); }
    // The date and the number are fetched as generic values and then converted, unlike the strings
    // above.
    std::optional<NSDate> scheduledDate() const { return valueForKey("scheduledDate").dateValue(); }
    std::optional<int64_t> messageID() const { return valueForKey("messageID").integerValue(); }
};
