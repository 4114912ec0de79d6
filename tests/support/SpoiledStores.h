#pragma once
// The states a store file is found in that are not the store as this version made it: another
// version's schema (a column or table gone), an empty file, a link to a device, another program's
// database. Each acts on the file at a path, and leaves no log beside it.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace SpoiledStore {

// Runs `sql` on the store at `path`; the file then holds everything (the last connection's
// checkpoint). Empty when it ran, else SQLite's text.
inline std::string run(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string failure;
    char* msg = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK)
        failure = msg ? msg : sqlite3_errmsg(db);
    sqlite3_free(msg);
    sqlite3_close(db);
    return failure;
}

inline void removeLog(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path + "-wal", ec);
    std::filesystem::remove(path + "-shm", ec);
}

inline void empty(const std::string& path) {
    removeLog(path);
    std::ofstream(path, std::ios::trunc).close();
}

inline void linkToDevZero(const std::string& path) {
    removeLog(path);
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/dev/zero", path);
}

// A database of another program: tables of its own, user_version 0.
inline void foreign(const std::string& path) {
    removeLog(path);
    std::filesystem::remove(path);
    run(path, "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes(body) VALUES('shopping');"
              "CREATE TABLE tags(note_id INTEGER, tag TEXT);");
}

// A SQLite file that holds no tables yet (made by sqlite3 FILE 'VACUUM', say).
inline void noTables(const std::string& path) {
    removeLog(path);
    std::filesystem::remove(path);
    run(path, "PRAGMA user_version = 0; VACUUM");
}

// The kind of entry at `path`, and its bytes when a regular file: what "left as it was" compares.
inline std::string entryAt(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto st = fs::symlink_status(path, ec);
    if (ec || st.type() == fs::file_type::not_found) return "<missing>";
    if (st.type() == fs::file_type::symlink) return "<link to " + fs::read_symlink(path).string() + ">";
    if (st.type() == fs::file_type::fifo) return "<fifo>";
    if (st.type() == fs::file_type::directory) return "<folder>";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Spoiling {
    std::string name;
    std::function<void(const std::string&)> spoil;
};

// Another version's schema: each of `columns` ("table.column") and `tables` gone in turn.
inline std::vector<Spoiling> schemaChanges(const std::vector<std::string>& columns,
                                           const std::vector<std::string>& tables) {
    std::vector<Spoiling> out;
    for (const std::string& c : columns) {
        const std::string table = c.substr(0, c.find('.')), column = c.substr(c.find('.') + 1);
        out.push_back({"column " + c + " dropped", [table, column](const std::string& p) {
                           run(p, "ALTER TABLE " + table + " DROP COLUMN " + column);
                       }});
    }
    for (const std::string& t : tables)
        out.push_back({"table " + t + " dropped", [t](const std::string& p) { run(p, "DROP TABLE " + t); }});
    return out;
}

} // namespace SpoiledStore
