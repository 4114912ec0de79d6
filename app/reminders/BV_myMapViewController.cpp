#include "reminders/BV_myMapViewController.h"

void BV_myMapViewController::viewDidLoad() {}
void BV_myMapViewController::displayMYMap() {}
CLLocationCoordinate2D BV_myMapViewController::fixedCenter() { return {0, 0}; }
