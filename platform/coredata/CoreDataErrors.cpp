/*
 * Formats an error as one line of text through two functions that call each other: each detailed
 * error is written with its own user information, so nested errors are followed down by recursion.
 */
#include "coredata/CoreDataErrors.h"

std::string NSErrorUserInfoDescription(const NSError& error) {
    if (error.detailedErrors.empty()) return "{NSLocalizedDescription = \"" + error.localizedDescription + "\"}";
    std::string text = "{NSDetailedErrors = (";
    for (size_t i = 0; i < error.detailedErrors.size(); ++i) {
        if (i) text += ", ";
        text += NSErrorDescription(error.detailedErrors[i]);
    }
    return text + ")}";
}

std::string NSErrorDescription(const NSError& error) {
    return "Error Domain=" + error.domain + " Code=" + std::to_string(error.code) + " \"" +
           error.localizedDescription + "\" UserInfo=" + NSErrorUserInfoDescription(error);
}
