#pragma once
// A stored message template (entity "MyMessage").
#include "coredata/NSManagedObject.h"

class MyMessage : public NSManagedObject {
public:
    std::optional<std::string> messageBody() const { return stringForKey("messageBody"); }
    void setMessageBody(const std::optional<std::string>& text) { setStringForKey("messageBody", text); }
    // In the model; nothing reads or writes it.
    PlistValue frequency() const { return valueForKey("frequency"); }
    void setFrequency(PlistValue value) { setValueForKey("frequency", std::move(value)); }
};
