#pragma once
// A front is what hosts the running application: headless (tests), a script, the terminal, or
// a window. It runs the main loop until the application ends and returns the exit status.
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the command line asked for.
struct SimulatorOptions {
    std::string command = "run";          // run, script, import, export
    std::string scriptPath;                // for script
    std::vector<std::string> commandArgs;  // the words after import or export
    std::string deviceFolder;              // empty: the default device
    bool tablet = false;
    std::string systemVersion;             // empty: as the device says
    std::string language;                  // empty: as the device says
    std::string front;                     // window, terminal, headless; empty: chosen
    bool demo = false;                     // a new device gets the demo address book
    bool help = false;                     // --help or -h: print the usage and stop
    std::string now;                       // --now DATE: the platform clock pinned there
};

class Front {
public:
    virtual ~Front() = default;
    virtual int run() = 0;

    using Factory = std::function<std::unique_ptr<Front>(const SimulatorOptions&)>;
    // Fronts by name; the window front registers itself when it is built in.
    static void registerFront(const std::string& name, Factory factory);
    static bool hasFront(const std::string& name);
    static std::unique_ptr<Front> make(const std::string& name, const SimulatorOptions& options);

    // While a run goes on, SIGINT and SIGTERM end it as `quit` does: the front stops at its
    // next turn and the run ends as usual. A second signal ends the process at once.
    class EndOnSignals {
    public:
        EndOnSignals();
        ~EndOnSignals();
        EndOnSignals(const EndOnSignals&) = delete;
        EndOnSignals& operator=(const EndOnSignals&) = delete;
    };
    // True once such a signal came.
    static bool endRequested();

    // No job runs, none has work on its way to the main queue, and the main queue is idle: what
    // `wait` waits for.
    static bool jobsAreDone();

protected:
    // Runs what the launch queued (a little of it, when it keeps queueing) before the first screen.
    static void settleLaunch();
};

// Runs the main loop until it is stopped (NSRunLoop::stop) or the application terminates; it
// reads no input.
class HeadlessFront : public Front {
public:
    int run() override;
};
