#pragma once

// The viewer's requests as the child reads them: whole lines from a descriptor, with a look of
// no wait at whether anything has come, so that work done between requests can yield to them.

#include <optional>
#include <string>

namespace converter {

class RequestInput {
  public:
    explicit RequestInput(int descriptor) : descriptor_(descriptor) {}

    // The bytes up to the next NUL (the source's name), or up to the end of the input.
    std::string UntilNul();

    // The next line without its line feed; none once the input has ended (a last line without
    // its line feed included). Waits for it.
    std::optional<std::string> NextLine();

    // Whether a line, or the end of the input, is there to be read without waiting: some of it
    // kept already, or the descriptor readable now.
    bool Waiting();

  private:
    // More bytes read into the kept ones; false at the end of the input or on an error.
    bool ReadMore();
    std::optional<std::string> Take(char end, bool unended);

    int descriptor_;
    std::string kept_;
    bool ended_ = false;
};

}  // namespace converter
