#include "simulator/ImportExport.h"
#include <cstdio>

int simulatorImport(const std::vector<std::string>&) {
    std::fprintf(stderr, "quillbook: import is not available\n");
    return 2;
}
int simulatorExport(const std::vector<std::string>&) {
    std::fprintf(stderr, "quillbook: export is not available\n");
    return 2;
}
