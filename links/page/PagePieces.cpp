#include "links/page/PagePieces.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <stdexcept>
#include <utility>

#include "links/base/LargeBufferAllocator.h"

namespace vantrel {
namespace {

constexpr std::size_t kPieceBytes = std::size_t{4} << 20;

}  // namespace

PagePieces::PagePieces(PieceUse use)
    : m_use(std::move(use)),
      m_data(LargeBufferAllocator<char>().allocate(kPieceBytes)),
      m_capacity(kPieceBytes) {}

PagePieces::~PagePieces() { LargeBufferAllocator<char>().deallocate(m_data, m_capacity); }

char* PagePieces::room() {
    if (m_kept <= m_capacity / 2) return m_data + m_kept;
    handOver(false);
    if (m_kept > m_capacity / 2) {
        char* bigger = LargeBufferAllocator<char>().allocate(2 * m_capacity);
        std::memcpy(bigger, m_data, m_kept);
        LargeBufferAllocator<char>().deallocate(m_data, m_capacity);
        m_data = bigger;
        m_capacity *= 2;
    }
    return m_data + m_kept;
}

void PagePieces::filled(std::size_t count) { m_kept += count; }

void PagePieces::add(std::string_view bytes) {
    while (!bytes.empty()) {
        char* to = room();
        const std::size_t count = std::min(bytes.size(), roomSize());
        std::memcpy(to, bytes.data(), count);
        filled(count);
        bytes.remove_prefix(count);
    }
}

void PagePieces::end() { handOver(true); }

void PagePieces::handOver(bool last) {
    const std::size_t done = m_use(std::string_view(m_data, m_kept), m_start, last);
    m_kept -= done;
    std::memmove(m_data, m_data + done, m_kept);
    m_start += done;
}

bool readPagePieces(std::istream& file, const std::string& name, std::size_t cap,
                    const PieceUse& use) {
    PagePieces pieces(use);
    for (;;) {
        char* to = pieces.room();
        const std::size_t room = std::min(pieces.roomSize(), cap - pieces.size());
        file.read(to, static_cast<std::streamsize>(room));
        if (file.bad()) throw std::runtime_error("cannot read " + name);
        const auto got = static_cast<std::size_t>(file.gcount());
        pieces.filled(got);
        if (got < room || pieces.size() == cap) break;
    }
    // At the cap, one byte more tells whether the file ended there.
    const bool whole = pieces.size() < cap || file.peek() == std::char_traits<char>::eof();
    if (file.bad()) throw std::runtime_error("cannot read " + name);
    pieces.end();
    return whole;
}

}  // namespace vantrel
