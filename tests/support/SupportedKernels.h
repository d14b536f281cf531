#pragma once

#include <cstdlib>
#include <vector>

#include "links/search/SearchKernel.h"

namespace vantrel::test {

// The search kernels this processor runs, in the table's order: tests and fuzz targets check
// each one, not only the one a process would choose.
inline std::vector<const SearchKernel*> supportedKernels() {
    std::vector<const SearchKernel*> kernels;
    for (const SearchKernel* kernel : searchKernels()) {
        if (kernel->supported()) kernels.push_back(kernel);
    }
    return kernels;
}

// For the fuzz targets: every supported kernel, or only the one VANTREL_FORCE_KERNEL pins, so
// that each kernel's speed and coverage can be measured alone.
inline std::vector<const SearchKernel*> kernelsUnderFuzz() {
    const char* forced = std::getenv("VANTREL_FORCE_KERNEL");
    if (forced != nullptr && forced[0] != '\0') return {&chosenSearchKernel()};
    return supportedKernels();
}

}  // namespace vantrel::test
