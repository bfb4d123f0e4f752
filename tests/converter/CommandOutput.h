#pragma once

#include <cstdio>
#include <string>

namespace testsupport {

// A shell command's standard output, whole.
inline std::string Output(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    ::pclose(pipe);
    return output;
}

}  // namespace testsupport
