/*
 * Pairs each row label of the priority picker with its number.
 */
#include "Classes/reminder/PriorityViewController.h"

std::vector<std::pair<const char*, NSInteger>> PriorityViewController::priorityRows() const {
    return {{"None", 0}, {"Low", 1}, {"Medium", 2}, {"Higth", 3}};
}
