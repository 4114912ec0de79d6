#pragma once
// The terminal: the screen as text after every command, commands read one a line; `help` lists
// them. On a terminal the line is edited with libedit; from a pipe or a file the lines are read
// as they come, each after the first once the jobs the lines before it started have ended (as
// `wait` does). The end of the input is `quit`. While it waits for input the main run loop keeps
// turning, and the screen is printed again when the jobs' ends have reached the main thread.
#include <cstddef>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>
#include "simulator/Front.h"
#include "simulator/PipedLines.h"
#include "simulator/ScriptRunner.h"

class TerminalFront : public Front {
public:
    // Longer lines are refused (and so is a line holding a NUL byte).
    static constexpr size_t kMaxLineBytes = ScriptRunner::kMaxLineBytes;

    explicit TerminalFront(int input = STDIN_FILENO, std::ostream& out = std::cout) : input_(input), out_(out) {}
    int run() override;
    // A line libedit finished (null at the end of the input); it frees it.
    void lineFromEditor(char* line);
    // While libedit waits for the next byte of a line: turns the main loop until a byte is
    // ready (true) or the run ends (false), printing the screen when a job changed it.
    bool waitForInput();

private:
    // Runs one line; false when the front should end.
    bool runLine(const std::string& line);
    void refuseLine(const std::string& why);
    void showScreen();
    void showPrompt();
    // The screen again, when it changed since it was last printed; `insideLine` while libedit
    // reads a line.
    void showScreenIfChanged(bool insideLine = false);
    bool readPipe();      // false at the end of the input
    bool runHeldLines();  // the piped lines that waited for the jobs; false at the end
    bool readTerminal();  // false at the end of the input
    void startLineEditing();
    void stopLineEditing();

    int input_;
    std::ostream& out_;
    bool editing_ = false;  // libedit reads the terminal
    bool quit_ = false;
    std::string shown_;     // the screen text last printed
    PipedLines pipe_{input_}; // the lines of a pipe or a file
    termios terminalModes_{}; // the terminal's modes before the run, put back after it
    bool haveTerminalModes_ = false;
};
