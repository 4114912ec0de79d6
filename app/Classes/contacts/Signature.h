/*
 * Gives typed access to a managed object's signature text, reading and writing it by key without a
 * copy.
 */
#pragma once
// A stored signature (entity "Signature").
#include "coredata/NSManagedObject.h"

class Signature : public NSManagedObject {
public:
    std::optional<std::string> signatureString() const { return stringForKey("signatureString"); }
    void setSignatureString(const std::optional<std::string>& text) { setStringForKey("signatureString", text); }
};
