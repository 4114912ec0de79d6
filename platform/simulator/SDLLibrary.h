#pragma once
// SDL2, which the window front draws with, loaded when a window is first opened: the other
// fronts and the command-line commands start without it and the libraries it pulls in (the
// window systems, sound servers, input devices). Each member is the SDL function of the same
// name without its SDL_ prefix.
#include <SDL.h>
#include <string>

#define QB_SDL_FUNCTIONS(X)                                                                         \
    X(CreateRenderer) X(CreateTexture) X(CreateWindow) X(DestroyRenderer) X(DestroyTexture)        \
    X(DestroyWindow) X(GetDisplayUsableBounds) X(GetError) X(GetMouseState) X(GetWindowID)         \
    X(InitSubSystem) X(PollEvent) X(PushEvent) X(QuitSubSystem) X(RenderClear) X(RenderCopy)       \
    X(RenderPresent) X(SetError) X(SetHint) X(SetWindowSize) X(StartTextInput) X(UpdateTexture)

struct SDLLibrary {
#define QB_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    QB_SDL_FUNCTIONS(QB_SDL_MEMBER)
#undef QB_SDL_MEMBER

    // The library, loaded on the first call; null, with `error` saying what is missing, when
    // it cannot be (every later call gives the same answer).
    static const SDLLibrary* load(std::string* error = nullptr);
};
