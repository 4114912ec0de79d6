#pragma once
// NSSortDescriptor: one key of a fetch's order. Texts compare case-sensitively by code point
// (UTF-8 byte order), numbers and dates by value; an absent value sorts before every other.
#include <string>

struct NSSortDescriptor {
    std::string key;
    bool ascending = true;

    static NSSortDescriptor sortDescriptorWithKeyAscending(std::string key, bool ascending) {
        return NSSortDescriptor{std::move(key), ascending};
    }
};
