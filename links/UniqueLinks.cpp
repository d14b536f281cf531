#include "UniqueLinks.h"

#include <cstring>

namespace vantrel {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// Upper-cases the ASCII letters of eight bytes at once; other bytes, 0x80 up included, stay.
std::uint64_t foldAsciiWord(std::uint64_t word) {
    const std::uint64_t low = word & (0x7F * kOnes);
    const std::uint64_t atLeastA = low + (0x80 - 'a') * kOnes;
    const std::uint64_t aboveZ = low + (0x80 - 'z' - 1) * kOnes;
    const std::uint64_t lower = atLeastA & ~aboveZ & ~word & (0x80 * kOnes);
    return word ^ (lower >> 2);
}

std::uint64_t loadWord(const char* bytes, std::size_t count) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, count);
    return word;
}

std::uint64_t foldedHash(std::string_view text) {
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        hash = (hash ^ foldAsciiWord(loadWord(text.data() + i, 8))) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 29;
    }
    if (i < text.size()) {
        hash = (hash ^ foldAsciiWord(loadWord(text.data() + i, text.size() - i))) *
               0xC4CEB9FE1A85EC53ull;
    }
    // The table indexes by the low bits: spread every input bit over them.
    hash = (hash ^ (hash >> 33)) * 0xFF51AFD7ED558CCDull;
    hash = (hash ^ (hash >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 33);
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        if (foldAsciiWord(loadWord(a.data() + i, 8)) != foldAsciiWord(loadWord(b.data() + i, 8))) {
            return false;
        }
    }
    const std::size_t rest = a.size() - i;
    return rest == 0 || foldAsciiWord(loadWord(a.data() + i, rest)) ==
                            foldAsciiWord(loadWord(b.data() + i, rest));
}

}  // namespace

std::string_view UniqueLinks::bytesOf(const Span& span) const {
    return std::string_view(m_bytes).substr(span.offset, span.length);
}

void UniqueLinks::add(std::string_view address) {
    if (address.empty()) return;
    if (2 * (m_entries.size() + 1) > m_slots.size()) grow();
    const std::uint64_t hash = foldedHash(address);
    const auto tag = static_cast<std::uint32_t>(hash);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = tag & mask;; at = (at + 1) & mask) {
        Span& slot = m_slots[at];
        if (slot.length == 0) {
            slot = {m_bytes.size(), static_cast<std::uint32_t>(address.size()), tag};
            m_entries.push_back(slot);
            m_bytes.append(address);
            return;
        }
        if (slot.hashTag == tag && equalIgnoringAsciiCase(bytesOf(slot), address)) return;
    }
}

std::vector<std::string> UniqueLinks::take() const {
    std::vector<std::string> links;
    links.reserve(m_entries.size());
    for (const Span& span : m_entries) links.emplace_back(bytesOf(span));
    return links;
}

void UniqueLinks::grow() {
    // The slot index comes from the tag's bits, so growing needs no hashing again; past 2^32
    // slots the higher bits are left unused, which only lengthens the probes.
    m_slots.assign(m_slots.empty() ? 64 : 2 * m_slots.size(), Span{});
    const std::size_t mask = m_slots.size() - 1;
    for (const Span& span : m_entries) {
        std::size_t at = span.hashTag & mask;
        while (m_slots[at].length != 0) at = (at + 1) & mask;
        m_slots[at] = span;
    }
}

}  // namespace vantrel
