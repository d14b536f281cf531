#include <clocale>
#include <iostream>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#else
#include <unistd.h>
#endif

#include "cli/LinksCommand.h"
#include "cli/LinksOutput.h"

int main(int argc, char** argv) {
    vantrel::holdClosedStandardStreams();
#if defined(_WIN32)
    // Pages and lists are bytes: no CR LF translation on the way in or out.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    // The user's locale tells in which character set a typed host name outside ASCII comes, so
    // that the fetch can convert it for the network; in the C locale it is refused.
    std::setlocale(LC_ALL, "");
    std::ios::sync_with_stdio(false);
#if defined(_WIN32)
    const bool errIsTerminal = _isatty(_fileno(stderr)) != 0;
#else
    const bool errIsTerminal = ::isatty(STDERR_FILENO) != 0;
#endif
    return vantrel::runLinksCommand({argv + 1, argv + argc}, std::cin, std::cout, std::cerr,
                                    errIsTerminal);
}
