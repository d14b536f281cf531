#include "links/scan/UniqueLinks.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "links/base/AddressBytes.h"

namespace vantrel {
namespace {

struct HashKey {
    std::uint64_t k0, k1, k2, k3;
};

HashKey drawKey() {
    try {
        std::random_device device;
        const auto word = [&device] { return (std::uint64_t{device()} << 32) | device(); };
        return {word(), word(), word(), word()};
    } catch (const std::exception&) {
        // No source of randomness at all: the clock and where the loader put us still differ.
        const auto now =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        const auto place = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&drawKey));
        return {now, place, now * 0x9E3779B97F4A7C15ull, place * 0xC2B2AE3D27D4EB4Full};
    }
}

// Drawn once per process: with a hash anyone can compute, a page can be crafted whose addresses
// all land in one run of the table, and each new one then walks the whole run.
const HashKey& processKey() {
    static const HashKey key = drawKey();
    return key;
}

// The two halves of the 128-bit product, folded: each bit of either factor reaches the result.
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Sixteen bytes at once, their ASCII letters upper-cased as foldAsciiWord does; a vector of the
// compiler's own, so that a target with vector registers uses them and any other a plain loop.
SixteenBytes foldedBlock(const char* bytes) {
    using Block = std::uint8_t __attribute__((vector_size(16)));
    Block block;
    std::memcpy(&block, bytes, sizeof block);
    const auto lower = reinterpret_cast<Block>(static_cast<Block>(block - 'a') < 26);
    block ^= lower & 0x20;
    SixteenBytes words;
    std::memcpy(&words, &block, sizeof words);
    return words;
}

// A keyed multiply hash of the ASCII-folded text, sixteen bytes a multiply. Every word meets a
// word of the process key or of the state before it is multiplied, so without the key no page
// can choose a factor (zero, say) or know where its addresses land; a keyed pseudo-random
// function such as SipHash takes several rounds for each eight bytes instead.
std::uint64_t foldedHash(std::string_view text) {
    const HashKey& key = processKey();
    const char* bytes = text.data();
    const std::size_t size = text.size();
    std::uint64_t state = key.k0 ^ size;
    SixteenBytes last{};
    if (size >= 16) {
        for (std::size_t at = 0; size - at > 16; at += 16) {
            const SixteenBytes block = foldedBlock(bytes + at);
            state = mix(block.low ^ key.k1, block.high ^ state);
        }
        // The last sixteen bytes, which may overlap those before.
        last = foldedBlock(bytes + size - 16);
    } else if (size >= 8) {
        // In two whole words that may overlap: a load of a given count would be a memcpy call.
        last = {foldAsciiWord(loadAs<std::uint64_t>(bytes)),
                foldAsciiWord(loadAs<std::uint64_t>(bytes + size - 8))};
    } else {
        last.low = foldAsciiWord(loadWord(bytes, size));
    }
    return mix(mix(last.low ^ key.k2, last.high ^ state) ^ key.k3, size ^ key.k1);
}

constexpr std::uint64_t kOffsetBits = (std::uint64_t{1} << 40) - 1;

// A slot names the entry at `offset` and keeps the hash's top 24 bits for a quick first check.
std::uint64_t slotFor(std::uint64_t hash, std::uint64_t offset) {
    return (hash & ~kOffsetBits) | (offset + 1);
}

// Whether `slot` may name the entry of an address of `hash`: it names one whose hash agrees in
// the bits the slot keeps.
bool mayName(std::uint64_t slot, std::uint64_t hash) {
    // Both tests at once, without a branch between them.
    return (slot != 0) & (((slot ^ hash) & ~kOffsetBits) == 0);
}

// Where in the entries' buffer the entry that `slot` names begins.
std::uint64_t offsetNamedBy(std::uint64_t slot) { return (slot & kOffsetBits) - 1; }

}  // namespace

std::string_view UniqueLinks::entryAt(std::uint64_t offset) const {
    const char* header = m_bytes.data() + offset;
    return {header + kEntryHeader, loadAs<std::uint32_t>(header)};
}

std::uint64_t UniqueLinks::hashAt(std::uint64_t offset) const {
    return loadAs<std::uint64_t>(m_bytes.data() + offset + 4);
}

std::uint64_t UniqueLinks::hashOf(std::string_view address) { return foldedHash(address); }

void UniqueLinks::addSoon(std::string_view head, std::string_view tail, std::uint64_t position) {
    const std::size_t length = head.size() + tail.size();
    // An entry's length has 32 bits; nothing that long is a picture address.
    if (length == 0 || length > UINT32_MAX) return;
    // A piece may be a view of an entry, which a buffer that moves would leave behind.
    if (m_bytes.room() < kEntryHeader + length &&
        (m_bytes.holds(head.data()) || m_bytes.holds(tail.data()))) {
        return addSoon({}, std::string(head).append(tail), position);
    }
    const std::size_t index = m_pendingCount++;
    m_pendingStarts[index] = m_bytes.size();
    char* header = m_bytes.extend(kEntryHeader + length);
    const auto length32 = static_cast<std::uint32_t>(length);
    std::memcpy(header, &length32, sizeof length32);
    char* address = header + kEntryHeader;
    copyDown(address, head.data(), head.size());
    copyDown(address + head.size(), tail.data(), tail.size());
    m_pendingPositions[index] = position;
    // The address before this one is hashed now: its bytes have reached the cache by now, where
    // reading them straight after the copy waits for the copy's stores to land.
    if (index > 0) hashPending(index - 1);
    if (m_pendingCount == kPending) addOldestPending(kBatch);
}

UniqueLinks& UniqueLinks::operator=(UniqueLinks&& other) noexcept {
    if (this == &other) return *this;
    std::copy(std::begin(other.m_pendingStarts), std::end(other.m_pendingStarts),
              std::begin(m_pendingStarts));
    std::copy(std::begin(other.m_pendingHashes), std::end(other.m_pendingHashes),
              std::begin(m_pendingHashes));
    std::copy(std::begin(other.m_pendingPositions), std::end(other.m_pendingPositions),
              std::begin(m_pendingPositions));
    m_pendingCount = std::exchange(other.m_pendingCount, 0);
    m_bytes = std::move(other.m_bytes);
    m_entriesEnd = std::exchange(other.m_entriesEnd, 0);
    m_entries = std::move(other.m_entries);
    m_positions = std::move(other.m_positions);
    m_slots = std::move(other.m_slots);
    other.m_entries.clear();
    other.m_positions.clear();
    other.m_slots.clear();
    m_exact = other.m_exact;
    return *this;
}

void UniqueLinks::hashPending(std::size_t index) {
    const std::uint64_t start = m_pendingStarts[index];
    const std::uint64_t hash = hashOf(entryAt(start));
    std::memcpy(m_bytes.data() + start + sizeof(std::uint32_t), &hash, sizeof hash);
    m_pendingHashes[index] = hash;
    if (m_slots.empty()) return;
    const std::size_t mask = m_slots.size() - 1;
    // The first slots of the address's probe, which may run past its cache line.
    __builtin_prefetch(&m_slots[hash & mask]);
    __builtin_prefetch(&m_slots[(hash + kSlotsLookedAhead - 1) & mask]);
    // The slots asked for kAhead addresses ago have come in by now: the entry the first of them
    // that may name the address names, which the add will compare, is asked for next (walked
    // from the last slot, so that the first wins). An entry pushed on by others is found as well
    // as one in its own slot; a probe that names none asks for the first entry instead, so that
    // the prefetches do not wait on whether the address is new.
    if (index >= kAhead) {
        const std::uint64_t earlier = m_pendingHashes[index - kAhead];
        std::uint64_t offset = 0;
        for (std::size_t k = kSlotsLookedAhead; k-- > 0;) {
            const std::uint64_t slot = m_slots[(earlier + k) & mask];
            offset = mayName(slot, earlier) ? offsetNamedBy(slot) : offset;
        }
        const char* entry = m_bytes.data() + offset;
        __builtin_prefetch(entry);
        __builtin_prefetch(entry + 63);
    }
}

void UniqueLinks::addOldestPending(std::size_t count) {
    // Stores through the byte buffer may alias any member, which had the compiler load every one
    // again after each; so the adds work on locals, with the table and the lists given room for
    // the whole batch first. Up to three quarters full: probes stay within a cache line or two.
    while (4 * (m_entries.size() + count) > 3 * m_slots.size()) grow();
    const std::size_t listed = m_entries.size();
    m_entries.resize(listed + count);
    m_positions.resize(listed + count);
    std::uint64_t* const entries = m_entries.data() + listed;
    std::uint64_t* const positions = m_positions.data() + listed;
    std::uint64_t* const slots = m_slots.data();
    const std::size_t mask = m_slots.size() - 1;
    char* const bytes = m_bytes.data();
    const bool exact = m_exact;
    std::uint64_t entriesEnd = m_entriesEnd;
    std::size_t added = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t start = m_pendingStarts[i];
        const std::uint64_t hash = m_pendingHashes[i];
        const std::string_view address(bytes + start + kEntryHeader,
                                       loadAs<std::uint32_t>(bytes + start));
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const std::uint64_t slot = slots[at];
            if (slot == 0) {
                // Written where it waited, it moves down into any room dropped duplicates left,
                // so that the entries stay back to back.
                const std::size_t size = kEntryHeader + address.size();
                if (entriesEnd != start) copyDown(bytes + entriesEnd, bytes + start, size);
                entries[added] = entriesEnd;
                positions[added] = m_pendingPositions[i];
                ++added;
                slots[at] = slotFor(hash, entriesEnd);
                entriesEnd += size;
                break;
            }
            if (mayName(slot, hash)) {
                const std::string_view entry = entryAt(offsetNamedBy(slot));
                if (exact ? entry == address : equalIgnoringAsciiCase(entry, address)) break;
            }
        }
    }
    m_entriesEnd = entriesEnd;
    m_entries.resize(listed + added);
    m_positions.resize(listed + added);
    const std::size_t kept = m_pendingCount - count;
    for (std::size_t i = 0; i < kept; ++i) {
        m_pendingStarts[i] = m_pendingStarts[count + i];
        m_pendingHashes[i] = m_pendingHashes[count + i];
        m_pendingPositions[i] = m_pendingPositions[count + i];
    }
    m_pendingCount = kept;
    // The room dropped duplicates left is closed once it grows large, and when nothing waits:
    // the addresses still waiting move down, a copy of a few kilobytes now and then.
    const std::size_t waiting = kept == 0 ? m_bytes.size() : m_pendingStarts[0];
    const std::size_t room = waiting - m_entriesEnd;
    if (kept == 0 || room >= kMostRoomLeft) {
        std::memmove(m_bytes.data() + m_entriesEnd, m_bytes.data() + waiting,
                     m_bytes.size() - waiting);
        for (std::size_t i = 0; i < kept; ++i) m_pendingStarts[i] -= room;
        m_bytes.shrink(m_bytes.size() - room);
    }
}

void UniqueLinks::flush() {
    if (m_pendingCount == 0) return;
    hashPending(m_pendingCount - 1);
    addOldestPending(m_pendingCount);
}

std::vector<std::string> UniqueLinks::toStrings() const {
    std::vector<std::string> links;
    links.reserve(m_entries.size());
    for (const std::uint64_t offset : m_entries) links.emplace_back(entryAt(offset));
    return links;
}

void UniqueLinks::reserveRoom(std::size_t count, std::size_t bytes) {
    m_bytes.reserve(bytes + count * kEntryHeader);
    // The lists get twice the room: a guess is easily passed, and then growing would copy them
    // into fresh memory, while room never touched costs address space only.
    m_entries.reserve(2 * count);
    m_positions.reserve(2 * count);
}

void UniqueLinks::reserve(std::size_t count, std::size_t bytes) {
    reserveRoom(count, bytes);
    // The table is cleared up front, so it is sized to the guess, and to a batch beyond it: a
    // batch makes room for all its addresses before it adds them.
    std::size_t slots = 64;
    while (4 * (count + kPending) > 3 * slots) slots *= 2;
    if (slots > m_slots.size() && m_entries.empty()) m_slots.assign(slots, 0);
}

void UniqueLinks::grow() {
    // Each entry keeps its hash, so growing hashes nothing again and reads the entries in order.
    m_slots.assign(m_slots.empty() ? 64 : 2 * m_slots.size(), 0);
    const std::size_t mask = m_slots.size() - 1;
    for (const std::uint64_t offset : m_entries) {
        const std::uint64_t hash = hashAt(offset);
        std::size_t at = hash & mask;
        while (m_slots[at] != 0) at = (at + 1) & mask;
        m_slots[at] = slotFor(hash, offset);
    }
}

}  // namespace vantrel
