/*
 * Calls settleLaunch before the first command; an unreadable script gives status 2.
 */
#include "simulator/ScriptFront.h"
#include <iostream>
#include "simulator/ScriptRunner.h"

int ScriptFront::run() {
    settleLaunch();
    return ScriptRunner::runFile(path_, std::cout, std::cerr);
}
