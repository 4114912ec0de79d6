#include "corelocation/CLLocationManager.h"

CLLocationManager::CLLocationManager() = default;
CLLocationManager::~CLLocationManager() = default;
Ref<CLLocation> CLLocationManager::location() const { return nullptr; }
std::optional<CLLocationCoordinate2D> CLLocationManager::deviceCoordinate() { return std::nullopt; }
bool CLLocationManager::moveDeviceTo(CLLocationCoordinate2D) { return false; }
int CLLocationManager::addMoveObserver(MoveObserver) { return 0; }
void CLLocationManager::removeMoveObserver(int) {}
