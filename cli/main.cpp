#include <iostream>

#include "cli/LinksCommand.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return vantrel::runLinksCommand({argv + 1, argv + argc}, std::cin, std::cout, std::cerr);
}
