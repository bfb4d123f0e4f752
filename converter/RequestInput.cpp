#include "converter/RequestInput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace converter {

bool RequestInput::ReadMore() {
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor_, chunk, sizeof chunk);
        if (got > 0) {
            kept_.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        ended_ = true;
        return false;
    }
}

// The kept bytes up to `end`, read until it comes. At the end of the input without it: what is
// left when `unended` is taken (none when nothing is), else none.
std::optional<std::string> RequestInput::Take(char end, bool unended) {
    std::size_t searched = 0;
    for (;;) {
        const std::size_t at = kept_.find(end, searched);
        if (at != std::string::npos) {
            std::string taken = kept_.substr(0, at);
            kept_.erase(0, at + 1);
            return taken;
        }
        searched = kept_.size();
        if (ended_ || !ReadMore()) {
            if (kept_.empty() || !unended) {
                return std::nullopt;
            }
            return std::exchange(kept_, std::string());
        }
    }
}

std::string RequestInput::UntilNul() {
    return Take('\0', true).value_or(std::string());
}

std::optional<std::string> RequestInput::NextLine() {
    return Take('\n', false);  // a line cut off by the end is not a request
}

bool RequestInput::Waiting() {
    if (ended_ || !kept_.empty()) {
        return true;
    }
    pollfd watched{descriptor_, POLLIN, 0};
    // Readable, or hung up (the end of the input, which is read as such).
    return ::poll(&watched, 1, 0) > 0;
}

}  // namespace converter
