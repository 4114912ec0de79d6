#pragma once
// The PDF library (poppler's GLib interface) that web views read and draw PDF documents with,
// loaded when the first PDF is opened: a program that shows none starts without it and the
// libraries it pulls in. Each member is the poppler function of the same name without its
// poppler_ prefix.
#include <poppler.h>
#include <string>

#define QB_POPPLER_FUNCTIONS(X)                                                                     \
    X(document_new_from_file) X(document_get_n_pages) X(document_get_page) X(page_get_size)        \
    X(page_get_text) X(page_render)

struct PDFLibrary {
#define QB_POPPLER_MEMBER(name) decltype(&::poppler_##name) name = nullptr;
    QB_POPPLER_FUNCTIONS(QB_POPPLER_MEMBER)
#undef QB_POPPLER_MEMBER

    // The library, loaded on the first call; null, with `error` saying what is missing, when
    // it cannot be (every later call gives the same answer).
    static const PDFLibrary* load(std::string* error = nullptr);
};
