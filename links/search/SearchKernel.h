#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

// One build of the scanner's two inner loops for one instruction set. Each loop answers exactly
// as its plain definition does; the rows differ only in speed.
struct SearchKernel {
    const char* name;
    // Whether this processor can run the row.
    bool (*supported)();
    // Index of the first start in [from, last] where the `length` bytes of `pattern` match
    // `text` under the fold table, or SIZE_MAX. Needs length >= 1 and last + length bytes of text.
    std::size_t (*find)(const std::uint8_t* text, const std::uint8_t* pattern, std::size_t length,
                        std::size_t from, std::size_t last);
    // Index of the first byte at or after `from` that ends a picture address (an end byte, or a
    // quote, the apostrophe excepted when `apostropheIsValue`), or page.size() when none does.
    std::size_t (*findValueEnd)(std::string_view page, std::size_t from, bool apostropheIsValue);
};

// Every row built into this program, fastest first; the last, the plain loops, runs anywhere.
std::span<const SearchKernel* const> searchKernels();

// The row of this process, chosen once: the one VANTREL_FORCE_KERNEL names, else the first
// supported. A name that is unknown or not supported here is reported once on stderr and the
// first supported row serves instead, so a typo never stops a scan.
const SearchKernel& chosenSearchKernel();

// The choice itself: `forced` (null or empty for none) and the rows to choose among; a reason
// goes to `warning` when `forced` cannot be honoured.
const SearchKernel& pickSearchKernel(const char* forced, std::span<const SearchKernel* const> rows,
                                     std::string& warning);

// Index of the first match of `pattern` in `text` at or after index `from`, ignoring letter case
// as PosTextFrom does; std::string_view::npos when there is none or `pattern` is empty. Indexes
// are 64-bit: the scanner's way through pages beyond 2 GiB.
std::size_t findFolded(const SearchKernel& kernel, std::string_view pattern, std::string_view text,
                       std::size_t from);

// PosTextFrom through `kernel`.
int posTextFromWith(const SearchKernel& kernel, std::string_view pattern, std::string_view text,
                    int offset);

}  // namespace vantrel
