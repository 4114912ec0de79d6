#pragma once
// NSStringFromClass: the name of an object's class, as the class is declared.
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

inline std::string NSStringFromTypeInfo(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// The dynamic class of `object` (a polymorphic object gives its most derived class).
template <class T> std::string NSStringFromClass(const T& object) {
    return NSStringFromTypeInfo(typeid(object));
}
