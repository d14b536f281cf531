#pragma once

// vantrel-links run in-process, with its standard input, output and error as strings.

#include <sstream>
#include <string>
#include <vector>

#include "cli/LinksCommand.h"

namespace vantrel::test {

struct CommandRun {
    int status;
    std::string out, err;
};

inline CommandRun run(const std::vector<std::string>& args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = vantrel::runLinksCommand(args, in, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace vantrel::test
