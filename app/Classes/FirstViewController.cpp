/*
 * Passes the memory warning on to the base class and adds nothing.
 */
#include "Classes/FirstViewController.h"

void FirstViewController::didReceiveMemoryWarning() { UIViewController::didReceiveMemoryWarning(); }
