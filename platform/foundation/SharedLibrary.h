#pragma once
// A system library opened when a feature first needs it instead of with the program: a command
// that never draws a window or shows a PDF then starts without loading that library and the
// dozens it pulls in. The library stays open for the rest of the process.
//
//     SharedLibrary so("libfoo.so.1");
//     so.bind("foo_open", fooOpen);   // fooOpen: decltype(&::foo_open)
//     if (!so.ok()) report(so.error());
#include <string>

class SharedLibrary {
public:
    // Opens the library by the file name it is installed under (its soname).
    explicit SharedLibrary(const std::string& soname);

    // Sets `function` to the library's symbol `name`; null, and the first failure kept for
    // error(), when the library did not open or lacks it.
    template <class Function> void bind(const std::string& name, Function& function) {
        function = reinterpret_cast<Function>(address(name));
    }
    // True when the library opened and every symbol asked for so far was found.
    bool ok() const { return error_.empty(); }
    // What failed first, naming the library and the symbol: empty while ok().
    const std::string& error() const { return error_; }

    // A table of a library's functions, opened and bound by `bindAll` on the first call (once
    // per table type, also when threads race); null, with `error` saying what is missing, when
    // the library or one of them is (every later call gives the same answer).
    template <class Table>
    static const Table* loadOnce(const std::string& soname, void (*bindAll)(SharedLibrary&, Table&), std::string* error) {
        static Table table;
        static const std::string failure = [&] {
            SharedLibrary library(soname);
            bindAll(library, table);
            return library.error();
        }();
        if (!failure.empty() && error) *error = failure;
        return failure.empty() ? &table : nullptr;
    }

private:
    void* address(const std::string& name);

    std::string soname_;
    void* handle_ = nullptr;
    std::string error_;
};

// Defines TABLE::load() (see loadOnce) for a struct of function pointers whose members FUNCTIONS
// lists as FUNCTIONS(X) -> X(name) X(name) ...: each member is bound to the library's function
// PREFIX followed by its name.
#define QB_SHARED_LIBRARY_BIND(name) so.bind(prefix + #name, table.name);
#define QB_SHARED_LIBRARY_LOAD(TABLE, SONAME, PREFIX, FUNCTIONS)                                     \
    const TABLE* TABLE::load(std::string* error) {                                                   \
        auto bindAll = [](SharedLibrary& so, TABLE& table) {                                         \
            const std::string prefix = PREFIX;                                                       \
            FUNCTIONS(QB_SHARED_LIBRARY_BIND)                                                        \
        };                                                                                           \
        return SharedLibrary::loadOnce<TABLE>(SONAME, bindAll, error);                               \
    }
