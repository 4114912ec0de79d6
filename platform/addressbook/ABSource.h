#pragma once
// Sources: the accounts that hold people and groups (the local address book, Exchange,
// CardDAV ...). A source is an ABRecord of type kABSourceType with a type and a name.
#include <string>
#include <vector>
#include "addressbook/ABRecord.h"

constexpr ABPropertyID kABSourceNameProperty = 41;  // text
constexpr ABPropertyID kABSourceTypeProperty = 42;  // integer: an ABSourceType

using ABSourceType = int32_t;
constexpr ABSourceType kABSourceTypeSearchableMask = 0x01000000;
constexpr ABSourceType kABSourceTypeLocal = 0x0;
constexpr ABSourceType kABSourceTypeExchange = 0x1;
constexpr ABSourceType kABSourceTypeExchangeGAL = kABSourceTypeExchange | kABSourceTypeSearchableMask;
constexpr ABSourceType kABSourceTypeMobileMe = 0x2;
constexpr ABSourceType kABSourceTypeLDAP = 0x3 | kABSourceTypeSearchableMask;
constexpr ABSourceType kABSourceTypeCardDAV = 0x4;
constexpr ABSourceType kABSourceTypeCardDAVSearch = kABSourceTypeCardDAV | kABSourceTypeSearchableMask;
