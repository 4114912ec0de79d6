#pragma once
// Everything of the AddressBook layer.
#include "addressbook/ABValue.h"
#include "addressbook/ABMultiValue.h"
#include "addressbook/ABRecord.h"
#include "addressbook/ABSource.h"
#include "addressbook/ABPerson.h"
#include "addressbook/ABGroup.h"
#include "addressbook/ABAddressBook.h"
