#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "links/base/ByteBuffer.h"
#include "links/base/LargeBufferAllocator.h"

namespace vantrel {

// An ordered list of addresses in which no two are equal ignoring ASCII letter case (or, when
// made with Comparison::Exact, no two are equal). Entries are kept back to back in one buffer,
// each behind its length and hash, and found through a flat table of 8-byte slots, small enough
// to stay in the caches far longer than a table of strings.
class UniqueLinks {
public:
    enum class Comparison { IgnoreAsciiCase, Exact };
    explicit UniqueLinks(Comparison comparison = Comparison::IgnoreAsciiCase)
        : m_exact(comparison == Comparison::Exact) {}
    UniqueLinks(const UniqueLinks&) = default;
    UniqueLinks& operator=(const UniqueLinks&) = default;
    // A moved-from list is empty, and takes new addresses as a new one does.
    UniqueLinks(UniqueLinks&& other) noexcept { *this = std::move(other); }
    UniqueLinks& operator=(UniqueLinks&& other) noexcept;
    ~UniqueLinks() = default;

    // Appends a copy of `address` unless it is empty, 4 GiB or longer, or an entry equals it
    // (ignoring ASCII case unless exact). Where an address lands in the table depends on a key
    // drawn once per process, so no input can be crafted to make adding slow. The addresses
    // addSoon() holds are added first.
    void add(std::string_view address) {
        addSoon(address);
        flush();
    }

    // The same for a caller with work to do between addresses, such as a scan: the address is
    // copied and added sixteen to thirty-one addresses later (or by flush()). On big pages the
    // table and the entries outgrow the caches; each address asks for its slot once it is hashed
    // (an address later), for the entry that slot names some addresses later, and is added later
    // still, so that the loads come in while the caller works, where one address at a time would
    // wait for each load in turn. An entry keeps the `position` it was first given with (such as
    // where in the page it was found).
    void addSoon(std::string_view address, std::uint64_t position = 0) {
        addSoon(std::string_view(), address, position);
    }
    // The same for the address that `head` and `tail` make together, written straight into the
    // list's buffer: a resolved address needs no buffer of its own.
    void addSoon(std::string_view head, std::string_view tail, std::uint64_t position);
    // Adds the addresses that addSoon() still holds. Call it before reading the list.
    void flush();
    // Room for about `count` entries of `bytes` in all, so that the list grows without copying
    // or rehashing up to there. Untouched room costs address space only.
    void reserve(std::size_t count, std::size_t bytes);
    // The same for the buffer and the lists alone, the table left to grow: for a guess that may
    // be far off, since the table is cleared up front and the rest costs address space only.
    void reserveRoom(std::size_t count, std::size_t bytes);

    std::size_t size() const { return m_entries.size(); }
    // Entry `index`, in order of first appearance; valid until the next add.
    std::string_view operator[](std::size_t index) const { return entryAt(m_entries[index]); }
    // The position entry `index` was added with (0 for add()).
    std::uint64_t positionOf(std::size_t index) const { return m_positions[index]; }
    // A copy of each entry, in order of first appearance.
    std::vector<std::string> toStrings() const;

private:
    static std::uint64_t hashOf(std::string_view address);
    // Hashes pending address `index` and asks for the slot it may have.
    void hashPending(std::size_t index);
    void addOldestPending(std::size_t count);

    // Addresses given to addSoon() and not yet added, in order: m_pendingCount of them, each
    // written as an entry would be, address i at m_pendingStarts[i] of m_bytes, after the
    // entries (m_entriesEnd) and any room that dropped duplicates left; all but the newest are
    // hashed. Each one's entry is asked for kAhead addresses after its slot; the oldest kBatch
    // are added when kPending wait. The slots and entries come from the caches in less time than
    // a few addresses take to scan, and longer waits measured slower on the benchmark page (16
    // and 32 by 7 %, 32 and 32 by 14 %), as if the lines asked for were gone again by the add.
    static constexpr std::size_t kAhead = 8;
    // How many slots of an address's probe are looked through for the entry it may name.
    static constexpr std::size_t kSlotsLookedAhead = 4;
    static constexpr std::size_t kBatch = 16;
    static constexpr std::size_t kPending = kBatch + 2 * kAhead;
    // The most room dropped duplicates may leave between the entries and the waiting addresses.
    static constexpr std::size_t kMostRoomLeft = std::size_t{64} << 10;
    std::size_t m_pendingStarts[kPending] = {};
    std::uint64_t m_pendingHashes[kPending] = {};
    std::uint64_t m_pendingPositions[kPending] = {};
    std::size_t m_pendingCount = 0;

    // Each entry in m_bytes: its length (4 bytes), its hash (8 bytes), its bytes.
    static constexpr std::size_t kEntryHeader = 12;
    std::string_view entryAt(std::uint64_t offset) const;
    std::uint64_t hashAt(std::uint64_t offset) const;
    void grow();

    ByteBuffer m_bytes;
    std::size_t m_entriesEnd = 0;
    std::vector<std::uint64_t, LargeBufferAllocator<std::uint64_t>> m_entries;  // offsets, in order
    std::vector<std::uint64_t, LargeBufferAllocator<std::uint64_t>> m_positions;  // the same order
    // A slot: the entry's offset + 1 in the low 40 bits (0 for an empty slot), the hash's top
    // 24 bits above them.
    std::vector<std::uint64_t, LargeBufferAllocator<std::uint64_t>> m_slots;
    bool m_exact = false;
};

}  // namespace vantrel
