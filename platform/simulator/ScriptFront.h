#pragma once
// `quillbook script FILE`: runs the script's commands against the running application and
// ends with the script's status.
#include <string>
#include "simulator/Front.h"
#include "simulator/TerminalFront.h"

class ScriptFront : public Front {
public:
    explicit ScriptFront(std::string path) : path_(std::move(path)) {}
    int run() override;

private:
    std::string path_;
};
