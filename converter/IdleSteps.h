#pragma once

// The child's requests answered as they come, and between them, while none waits, work done a
// short step at a time: a request never waits for more than the step under way.

#include <functional>
#include <string>

#include "converter/RequestInput.h"

namespace converter {

// Work for the time between requests.
class IdleWork {
  public:
    virtual ~IdleWork() = default;
    // Whether a step is left to do.
    virtual bool Pending() const = 0;
    // One short step of it.
    virtual void Step() = 0;
    // Once the input has ended: what is still owed to a request done, the rest dropped.
    virtual void FinishOwed() = 0;
};

// Each line of `input` handed to `answer` until the input ends, with a step of `idle` whenever
// its work is pending and no line waits; then its owed work finished.
void ServeBetweenSteps(RequestInput& input, const std::function<void(const std::string&)>& answer,
                       IdleWork& idle);

}  // namespace converter
