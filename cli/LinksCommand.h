#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vantrel {

// The vantrel-links command: `args` without the program name. Returns the exit status:
// 0 done, 1 an error (reported on `err`), 2 a usage error. When `err` is a terminal, a fetch of
// several pages shows its progress there on a line of its own, rewritten in place.
int runLinksCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err, bool errIsTerminal = false);

}  // namespace vantrel
