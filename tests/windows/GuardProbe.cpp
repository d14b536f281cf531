// Takes the single-instance guard named by its argument, says what became of it, and holds it
// until standard input closes: two of these under Wine show whether the second sees the first.
#include <iostream>
#include <string>

#include "platform/SingleInstance.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    switch (vantrel::acquireSingleInstance(argv[1]).state) {
        case vantrel::InstanceGuard::Acquired:
            std::cout << "acquired" << std::endl;
            break;
        case vantrel::InstanceGuard::AlreadyRunning:
            std::cout << "already running" << std::endl;
            return 0;
        case vantrel::InstanceGuard::Failed:
            std::cout << "failed" << std::endl;
            return 0;
    }
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
