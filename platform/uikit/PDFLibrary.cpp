/*
 * Defines PDFLibrary::load for the poppler functions listed in the header.
 */
#include "uikit/PDFLibrary.h"

#include "foundation/SharedLibrary.h"

QB_SHARED_LIBRARY_LOAD(PDFLibrary, QB_POPPLER_SONAME, "poppler_", QB_POPPLER_FUNCTIONS)
