#pragma once
// Command lines read from a pipe or a file as its bytes come in. A line ends at \n (a \r before
// it goes); the last line may lack its end. A line longer than ScriptRunner::kMaxLineBytes is
// refused, also when it comes in several reads (its rest is dropped up to its end), and so is a
// line holding a NUL byte.
#include <functional>
#include <string>

class PipedLines {
public:
    explicit PipedLines(int input) : input_(input) {}
    // Reads what the input holds now (call it when poll says it is ready) and hands each
    // complete line to `line`, which returns false to stop reading; `refuse` gets the message
    // for a refused line. False at the end of the input, or when `line` stopped.
    bool read(const std::function<bool(const std::string&)>& line, const std::function<void(const std::string&)>& refuse);

private:
    int input_;
    std::string pending_;   // the bytes after the last complete line
    bool skipping_ = false; // the rest of a refused line is read and dropped
};
