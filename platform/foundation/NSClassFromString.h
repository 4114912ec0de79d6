#pragma once
// NSClassFromString: the class of this layer with the given name, or none when the platform
// has no such class (an application asks before it uses a class that older systems lack).
//
// Each framework registers the classes that it offers when it is loaded. A test can take a
// class away, and give it back, to run the application as on a system without it.
#include <string>

struct NSClass {
    std::string name;
};
using Class = const NSClass*;

// The registered class with this exact name; null for an unknown name or a class taken away.
Class NSClassFromString(const std::string& name);
// Registers a class of the layer; registering a name again keeps one. Answers true, so that a
// framework can register from the initialiser of a static variable.
bool NSRegisterClass(const std::string& name);
// Takes a registered class away (available false) or gives it back.
void NSClassSetAvailableForTesting(const std::string& name, bool available);
