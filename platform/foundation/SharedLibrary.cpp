#include "foundation/SharedLibrary.h"

#include <dlfcn.h>

SharedLibrary::SharedLibrary(const std::string& soname) : soname_(soname) {
    // Its symbols stay out of the program's global scope: only bind() reaches them.
    handle_ = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : soname + ": cannot be opened";
    }
}

void* SharedLibrary::address(const std::string& name) {
    if (!handle_) return nullptr;
    dlerror();
    void* found = dlsym(handle_, name.c_str());
    if (!found && error_.empty()) error_ = soname_ + ": has no " + name;
    return found;
}
