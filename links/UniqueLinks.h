#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LargeBufferAllocator.h"

namespace vantrel {

// An ordered list of addresses in which no two are equal ignoring ASCII letter case. Entries are
// kept back to back in one buffer and found through a flat hash table of their folded bytes, so
// an add costs about one probe and a page's worth of adds few allocations.
class UniqueLinks {
public:
    // Appends a copy of `address` unless it is empty or an entry equals it ignoring ASCII case.
    void add(std::string_view address);
    std::size_t size() const { return m_entries.size(); }
    // Entry `index`, in order of first appearance; valid until the next add.
    std::string_view operator[](std::size_t index) const { return bytesOf(m_entries[index]); }
    // The entries in order of first appearance.
    std::vector<std::string> take() const;

private:
    // An entry's place in m_bytes; the slots hold it too, so a probe reads no other table.
    struct Span {
        std::uint64_t offset;
        std::uint32_t length;   // 0 marks an empty slot: no address is empty
        std::uint32_t hashTag;  // the hash's low bits, which also pick the slot
    };
    std::string_view bytesOf(const Span& span) const;
    void grow();

    std::basic_string<char, std::char_traits<char>, LargeBufferAllocator<char>> m_bytes;
    std::vector<Span, LargeBufferAllocator<Span>> m_entries;  // in order of first appearance
    std::vector<Span, LargeBufferAllocator<Span>> m_slots;
};

}  // namespace vantrel
