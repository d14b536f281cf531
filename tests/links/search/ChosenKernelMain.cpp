// Prints the search kernel a fresh process chooses, after a few searches; for the test of
// VANTREL_FORCE_KERNEL, which is read once per process.
#include <cstdio>

#include "links/search/PosTextFrom.h"
#include "links/search/SearchKernel.h"

int main() {
    for (int i = 0; i < 3; ++i) PosTextFrom("b", "abc", 1);
    std::printf("%s", vantrel::chosenSearchKernel().name);
    return 0;
}
