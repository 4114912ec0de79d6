#pragma once
// Command lines read from a pipe or a file as its bytes come in. A line ends at \n (a \r before
// it goes); the last line may lack its end. A line longer than ScriptRunner::kMaxLineBytes is
// refused, also when it comes in several reads (its rest is dropped up to its end), and so is a
// line holding a NUL byte.
//
// A pipe is a script: while the hold says so (the jobs that earlier lines started still run),
// a line after the first waits with the lines behind it, and runHeld runs them once the hold
// lets go. The end of the input comes after the last of them.
#include <functional>
#include <string>

class PipedLines {
public:
    using LineFunction = std::function<bool(const std::string&)>;
    using RefuseFunction = std::function<void(const std::string&)>;

    explicit PipedLines(int input) : input_(input) {}
    // Asked before each line after the first; true keeps the line waiting.
    void setHold(std::function<bool()> hold) { hold_ = std::move(hold); }
    // Reads what the input holds now (call it when poll says it is ready) and hands each
    // complete line to `line`, which returns false to stop reading; `refuse` gets the message
    // for a refused line. False at the end of the input (once no line waits), or when `line`
    // stopped.
    bool read(const LineFunction& line, const RefuseFunction& refuse);
    // Lines wait for the hold to let go.
    bool holdsLines() const { return held_; }
    // Runs the waiting lines the hold lets through; the same answer as read.
    bool runHeld(const LineFunction& line, const RefuseFunction& refuse);

private:
    bool runLines(const LineFunction& line, const RefuseFunction& refuse);

    int input_;
    std::function<bool()> hold_;
    std::string pending_;   // the bytes after the last line run: waiting lines, then a part line
    bool skipping_ = false; // the rest of a refused line is read and dropped
    bool ended_ = false;    // the input has ended
    bool ranOne_ = false;   // a line ran: the next ones are held while the hold says so
    bool held_ = false;     // complete lines wait in pending_
};
