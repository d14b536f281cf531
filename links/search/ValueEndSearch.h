#pragma once

// The value-end loops behind every SearchKernel row. Internal linkage, as in FoldedSearch.h, so
// each translation unit keeps the code compiled for its own instruction set.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "links/search/ValueBytes.h"

namespace vantrel {
namespace {

inline std::size_t scalarValueEnd(std::string_view page, std::size_t from, bool apostropheIsValue) {
    std::size_t at = from;
    while (at < page.size() && !endsValue(page[at], apostropheIsValue)) ++at;
    return at;
}

// A vector of bytes at a time: values run to some fifty bytes, where a byte loop dominated the
// scan. The tail shorter than a vector goes byte by byte.
template <class Vec>
std::size_t vectorValueEnd(std::string_view page, std::size_t from, bool apostropheIsValue) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(page.data());
    const auto lowEnd = Vec::splat(kLastLowEndByte);
    const auto doubleQuote = Vec::splat('"');
    // The apostrophe, or once more the double quote where an apostrophe is a value byte.
    const auto apostrophe = Vec::splat(apostropheIsValue ? '"' : '\'');
    std::size_t at = from;
    for (; at + Vec::kWidth <= page.size(); at += Vec::kWidth) {
        const auto block = Vec::load(bytes + at);
        auto stop =
            Vec::either(Vec::atMost(block, lowEnd),
                        Vec::either(Vec::eq(block, doubleQuote), Vec::eq(block, apostrophe)));
        for (const std::uint8_t end : kHighEndBytes) {
            stop = Vec::either(stop, Vec::eq(block, Vec::splat(end)));
        }
        if (const std::uint64_t mask = Vec::mask(stop); mask != 0) {
            return at + static_cast<std::size_t>(__builtin_ctzll(mask));
        }
    }
    return scalarValueEnd(page, at, apostropheIsValue);
}

}  // namespace
}  // namespace vantrel
