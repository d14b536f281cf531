#include <clocale>
#include <iostream>

#include "cli/LinksCommand.h"

int main(int argc, char** argv) {
    // The user's locale tells in which character set a typed host name outside ASCII comes, so
    // that the fetch can convert it for the network; in the C locale it is refused.
    std::setlocale(LC_ALL, "");
    std::ios::sync_with_stdio(false);
    return vantrel::runLinksCommand({argv + 1, argv + argc}, std::cin, std::cout, std::cerr);
}
