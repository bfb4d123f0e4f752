// The child's requests answered between the steps of its idle work: a request that comes while
// a step runs is answered before the next step, never after the whole work. Driven through a
// real pipe, written to from inside the steps, so that the order does not hang on timing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "converter/IdleSteps.h"
#include "converter/RequestInput.h"

namespace {

// Work of `steps` steps, owed to a request or not, that writes `request` into the pipe during
// step `writeAt` (counting from 1), and logs what happens.
class LoggedWork : public converter::IdleWork {
  public:
    LoggedWork(int steps, bool owed, int writeAt, int pipe, std::vector<std::string>& log)
        : left_(steps), owed_(owed), writeAt_(writeAt), pipe_(pipe), log_(log) {}

    bool Pending() const override { return left_ > 0; }
    void Step() override {
        ++done_;
        --left_;
        log_.push_back("step " + std::to_string(done_));
        if (done_ == writeAt_) {
            EXPECT_EQ(::write(pipe_, "request\n", 8), 8);
            ::close(pipe_);
        }
    }
    void FinishOwed() override {
        while (owed_ && Pending()) {
            Step();
        }
        log_.push_back("finished");
    }

  private:
    int left_;
    bool owed_;
    int done_ = 0;
    int writeAt_;
    int pipe_;
    std::vector<std::string>& log_;
};

struct StepsCase {
    const char* name;
    int steps;
    bool owed;
    int writeAt;  // the step during which the request comes (the input then ends)
    std::vector<std::string> expected;
};

TEST(IdleSteps, ARequestComingDuringAStepIsAnsweredBeforeTheNext) {
    const StepsCase cases[] = {
        {"during the first",
         4,
         true,
         1,
         {"step 1", "answer request", "step 2", "step 3", "step 4", "finished"}},
        {"between the middle steps",
         4,
         true,
         2,
         {"step 1", "step 2", "answer request", "step 3", "step 4", "finished"}},
        {"work not owed is dropped at the end",
         4,
         false,
         2,
         {"step 1", "step 2", "answer request", "finished"}},
    };
    for (const StepsCase& c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        std::vector<std::string> log;
        LoggedWork work(c.steps, c.owed, c.writeAt, ends[1], log);
        converter::RequestInput input(ends[0]);
        converter::ServeBetweenSteps(
            input, [&](const std::string& line) { log.push_back("answer " + line); }, work);
        ::close(ends[0]);
        EXPECT_EQ(log, c.expected);
    }
}

// Lines that wait are all answered before any step; the source's name before them is not one.
TEST(IdleSteps, WaitingLinesComeFirstAndANameBeforeThemIsNoLine) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string sent("/a name\nwith a line feed", 23);
    ASSERT_EQ(
        ::write(ends[1], (sent + '\0' + "one\ntwo\nthree without end").c_str(), sent.size() + 28),
        static_cast<ssize_t>(sent.size() + 28));
    ::close(ends[1]);
    converter::RequestInput input(ends[0]);
    EXPECT_EQ(input.UntilNul(), sent);
    std::vector<std::string> log;
    LoggedWork work(2, true, 0, -1, log);
    converter::ServeBetweenSteps(
        input, [&](const std::string& line) { log.push_back("answer " + line); }, work);
    ::close(ends[0]);
    // A last line cut off by the end is not a request.
    EXPECT_EQ(log, (std::vector<std::string>{"answer one", "answer two", "step 1", "step 2",
                                             "finished"}));
}

}  // namespace
