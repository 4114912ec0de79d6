#pragma once
// The error codes and keys of the store layer (NSCocoaErrorDomain), and the texts that log
// lines print for an error and its user information.
#include <string>
#include "foundation/NSError.h"

inline const char* const NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline const char* const NSDetailedErrorsKey = "NSDetailedErrors";

enum : long {
    NSFileReadCorruptFileError = 259,
    NSFileWriteNoPermissionError = 513,
    NSValidationMultipleErrorsError = 1560,
    NSValidationMissingMandatoryPropertyError = 1570,
    NSPersistentStoreInvalidTypeError = 134000,
    NSPersistentStoreIncompatibleSchemaError = 134020,
    NSPersistentStoreSaveError = 134030,
    NSPersistentStoreOperationError = 134070,
    NSPersistentStoreIncompatibleVersionHashError = 134100,
    NSMigrationMissingMappingModelError = 134140,
    NSCoreDataError = 134060,
};

// "Error Domain=NSCocoaErrorDomain Code=1570 \"...\" UserInfo=...", as %@ prints an error.
std::string NSErrorDescription(const NSError& error);
// The user information as %@ prints it, on one line: "{NSDetailedErrors = (...)}" for an error
// with detailed errors, "{NSLocalizedDescription = \"...\"}" otherwise.
std::string NSErrorUserInfoDescription(const NSError& error);
