#pragma once
// Internal: how entities and attributes are laid out in a store's SQLite database, shared by the
// coordinator (schema and migration) and the context (fetch and save).
#include <sqlite3.h>
#include <string>
#include "coredata/NSEntityDescription.h"
#include "foundation/PlistValue.h"

namespace coredata_sql {

// Identifiers come from the model, never from user data; they are quoted all the same.
inline std::string quoted(const std::string& identifier) {
    std::string q = "\"";
    for (char c : identifier) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}
inline std::string tableName(const std::string& entity) { return quoted("Z" + entity); }
inline std::string columnName(const std::string& attribute) { return quoted("Z" + attribute); }

inline const char* columnType(NSAttributeType type) {
    switch (type) {
    case NSInteger16AttributeType: case NSInteger32AttributeType: case NSInteger64AttributeType:
    case NSBooleanAttributeType: return "INTEGER";
    case NSDecimalAttributeType: case NSDoubleAttributeType: case NSFloatAttributeType:
    case NSDateAttributeType: return "REAL";
    case NSBinaryDataAttributeType: return "BLOB";
    default: return "TEXT";
    }
}

// Binds `value` (of the attribute's type; anything else binds NULL) to parameter `index`.
void bindValue(sqlite3_stmt* statement, int index, NSAttributeType type, const PlistValue& value);
// The column's value as the attribute's type; None for NULL.
PlistValue readValue(sqlite3_stmt* statement, int column, NSAttributeType type);

// The error of a failed SQLite call as the layer reports it.
long errorCode(int sqliteCode);

} // namespace coredata_sql
