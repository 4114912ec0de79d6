/*
 * Bytes from the input gather in pending_ and are cut into lines, which go to the caller's
 * function one at a time. read and runHeld share runLines, so a line that waited is treated just
 * like a fresh one. What has not run stays in pending_ between calls, and skipping_ carries the
 * dropping of a refused line over to the next read.
 */
#include "simulator/PipedLines.h"
#include <cerrno>
#include <string_view>
#include <unistd.h>
#include "simulator/ScriptRunner.h"

bool PipedLines::read(const LineFunction& line, const RefuseFunction& refuse) {
    char buffer[4096];
    ssize_t n;
    do n = ::read(input_, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    // A non-blocking input with nothing to read has not ended, so the caller is told to go on.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) {
        // The last line may lack its end; the rest of a refused one goes.
        ended_ = true;
        // The added end lets runLines take an unfinished last line as a complete one.
        if (!skipping_ && !pending_.empty() && pending_.back() != '\n') pending_ += '\n';
        skipping_ = false;
    } else {
        std::string_view in(buffer, (size_t)n);
        if (skipping_) {
            const size_t end = in.find('\n');
            in = end == std::string_view::npos ? std::string_view() : in.substr(end + 1);
            skipping_ = end == std::string_view::npos;
        }
        pending_.append(in);
    }
    return runLines(line, refuse);
}

bool PipedLines::runHeld(const LineFunction& line, const RefuseFunction& refuse) { return runLines(line, refuse); }

bool PipedLines::runLines(const LineFunction& line, const RefuseFunction& refuse) {
    held_ = false;
    bool go = true;
    size_t start = 0;
    for (size_t nl; go && (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1) {
        if (ranOne_ && hold_ && hold_()) {
            held_ = true;
            break;
        }
        std::string text = pending_.substr(start, nl - start);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.size() > ScriptRunner::kMaxLineBytes) refuse(ScriptRunner::tooLongText());
        else if (text.find('\0') != std::string::npos) refuse(ScriptRunner::holdsNulText());
        else go = line(text);
        ranOne_ = true;
    }
    // A held line lies at start and stays; a line that stopped the reading is already behind it
    // and goes.
    pending_.erase(0, start);
    if (!go) return false;
    // The part line after the waiting ones: past the bound it is refused, its rest dropped as it
    // comes.
    const size_t lastEnd = pending_.rfind('\n');
    const size_t partFrom = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    if (pending_.size() - partFrom > ScriptRunner::kMaxLineBytes) {
        refuse(ScriptRunner::tooLongText());
        skipping_ = !ended_;
        pending_.erase(partFrom);
    }
    return !ended_ || held_;
}
