#pragma once
// BV_ExtensiveDupWrapper: the reminders module's copy of ExtensiveDupWrapper, one contact with
// the values it holds more than once. The list starts empty. Nothing in the application makes
// one.
#include "Classes/duplicates/ExtensiveDupWrapper.h"

class BV_ExtensiveDupWrapper : public ExtensiveDupWrapper {};
