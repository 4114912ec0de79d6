#include "simulator/PipedLines.h"
#include <cerrno>
#include <unistd.h>
#include "simulator/ScriptRunner.h"

bool PipedLines::read(const std::function<bool(const std::string&)>& line,
                      const std::function<void(const std::string&)>& refuse) {
    char buffer[4096];
    ssize_t n;
    do n = ::read(input_, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    const bool end = n <= 0;
    if (!end) pending_.append(buffer, (size_t)n);
    bool go = true;
    auto take = [&](std::string text) {
        if (text.size() > ScriptRunner::kMaxLineBytes) refuse(ScriptRunner::tooLongText());
        else if (text.find('\0') != std::string::npos) refuse(ScriptRunner::holdsNulText());
        else go = line(text);
    };
    size_t start = 0;
    for (size_t nl; go && (nl = pending_.find('\n', start)) != std::string::npos; start = nl + 1) {
        std::string text = pending_.substr(start, nl - start);
        if (skipping_) {
            skipping_ = false;
            continue;
        }
        if (!text.empty() && text.back() == '\r') text.pop_back();
        take(std::move(text));
    }
    pending_.erase(0, start);
    if (!go) return false;
    if (pending_.size() > ScriptRunner::kMaxLineBytes) {
        if (!skipping_) refuse(ScriptRunner::tooLongText());
        skipping_ = true;
        pending_.clear();
    }
    if (end) {
        if (!pending_.empty() && !skipping_) take(pending_);
        pending_.clear();
        return false;
    }
    return true;
}
