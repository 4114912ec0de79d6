#pragma once
// Everything of the AddressBookUI layer.
#include "addressbookui/ABAddressFormatting.h"
#include "addressbookui/ABNewPersonViewController.h"
#include "addressbookui/ABPeoplePickerNavigationController.h"
#include "addressbookui/ABPersonPropertyRows.h"
#include "addressbookui/ABPersonViewController.h"
