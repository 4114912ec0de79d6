#include "simulator/ScriptFront.h"
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <editline/readline.h>
#include "foundation/NSRunLoop.h"
#include "simulator/ScriptRunner.h"
#include "uikit/UIAutomation.h"

namespace {
void settleLaunch() {
    auto& loop = NSRunLoop::mainRunLoop();
    for (int i = 0; i < 100 && !loop.isIdle(); ++i) loop.runOnce(0);
}
} // namespace

int ScriptFront::run() {
    settleLaunch();
    return ScriptRunner::runFile(path_, std::cout, std::cerr);
}

int TerminalFront::run() {
    settleLaunch();
    std::cout << UIAutomation::screenText() << std::flush;
    while (true) {
        char* raw = readline("quillbook> ");
        if (!raw) break; // end of input
        std::string line(raw);
        std::free(raw);
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        add_history(line.c_str());
        ScriptCommandResult r = ScriptRunner::execute(line);
        if (r.quit) break;
        if (!r.ok) {
            std::cout << r.message << "\n";
            continue;
        }
        if (!r.message.empty()) {
            std::cout << r.message << (r.message.back() == '\n' ? "" : "\n");
            if (line.rfind("dump", 0) == 0 || line.rfind("help", 0) == 0) continue;
        }
        std::cout << UIAutomation::screenText() << std::flush;
    }
    return 0;
}
