// Writes the benchmark's synthetic page to a file, for comparisons with other tools.
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "bench/SyntheticPage.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make-synthetic-page FILE MEGABYTES\n";
        return 2;
    }
    const std::string page =
        vantrel::bench::makeSyntheticPage(std::strtoul(argv[2], nullptr, 10) << 20);
    std::ofstream(argv[1], std::ios::binary)
        .write(page.data(), static_cast<std::streamsize>(page.size()));
    std::cout << vantrel::bench::kSyntheticPageAddress << "\n";
    return 0;
}
