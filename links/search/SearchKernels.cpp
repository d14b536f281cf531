#include "links/search/SearchKernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "links/search/FoldedSearch.h"
#include "links/search/ValueEndSearch.h"
#if defined(__x86_64__) || defined(__i386__)
#include "links/search/SearchKernelBuilds.h"
#endif

namespace vantrel {
namespace {

bool always() { return true; }

#if defined(__x86_64__) || defined(__i386__)
// The checks run in this baseline translation unit, never in one built for the unit they ask
// about. __builtin_cpu_init makes them safe even from another library's static constructor.
bool hasSse2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}
bool hasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
bool hasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw");
}

constexpr SearchKernel kAvx512 = {"avx512", hasAvx512, findAvx512, findValueEndAvx512};
constexpr SearchKernel kAvx2 = {"avx2", hasAvx2, findAvx2, findValueEndAvx2};
constexpr SearchKernel kSse2 = {"sse2", hasSse2, findSse2, findValueEndSse2};
#endif
constexpr SearchKernel kScalar = {"scalar", always, scalarFind, scalarValueEnd};

constexpr const SearchKernel* kKernels[] = {
#if defined(__x86_64__) || defined(__i386__)
    &kAvx512,
    &kAvx2,
    &kSse2,
#endif
    &kScalar,
};

const SearchKernel& firstSupported(std::span<const SearchKernel* const> rows) {
    for (const SearchKernel* row : rows) {
        if (row->supported()) return *row;
    }
    return kScalar;
}

}  // namespace

std::span<const SearchKernel* const> searchKernels() { return kKernels; }

const SearchKernel& pickSearchKernel(const char* forced, std::span<const SearchKernel* const> rows,
                                     std::string& warning) {
    const SearchKernel& best = firstSupported(rows);
    if (forced == nullptr || forced[0] == '\0') return best;
    std::string known;
    for (const SearchKernel* row : rows) {
        if (std::strcmp(row->name, forced) != 0) {
            known += known.empty() ? "" : ", ";
            known += row->name;
            continue;
        }
        if (row->supported()) return *row;
        warning = std::string("VANTREL_FORCE_KERNEL=") + forced +
                  ": not supported by this processor; using " + best.name;
        return best;
    }
    warning = std::string("VANTREL_FORCE_KERNEL=") + forced + ": no such kernel (known: " + known +
              "); using " + best.name;
    return best;
}

const SearchKernel& chosenSearchKernel() {
    static const SearchKernel& chosen = []() -> const SearchKernel& {
        std::string warning;
        const SearchKernel& kernel =
            pickSearchKernel(std::getenv("VANTREL_FORCE_KERNEL"), kKernels, warning);
        // Said once, so that a benchmark or a user who pinned a kernel knows it did not take.
        if (!warning.empty()) std::fprintf(stderr, "vantrel: %s\n", warning.c_str());
        return kernel;
    }();
    return chosen;
}

}  // namespace vantrel
