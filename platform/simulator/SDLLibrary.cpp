/*
 * Makes the SDL2 loader from the header's list of function names.
 */
#include "simulator/SDLLibrary.h"

#include "foundation/SharedLibrary.h"

QB_SHARED_LIBRARY_LOAD(SDLLibrary, QB_SDL2_SONAME, "SDL_", QB_SDL_FUNCTIONS)
