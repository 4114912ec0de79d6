#pragma once
// BV_DupWrapper: the reminders module's copy of DupWrapper, one address-book source's members
// of a duplicate group. Ids start at -1, the list empty, the records none. Nothing in the
// application makes one.
#include "Classes/duplicates/DupWrapper.h"

class BV_DupWrapper : public DupWrapper {};
