#include "links/page/PagePieces.h"

#include <cstring>
#include <istream>
#include <stdexcept>

#include "links/base/LargeBufferAllocator.h"

namespace vantrel {
namespace {

constexpr std::size_t kPieceBytes = std::size_t{4} << 20;

// A buffer that keeps its start and grows by doubling, for the bytes not yet done with.
class PieceBuffer {
public:
    PieceBuffer()
        : m_data(LargeBufferAllocator<char>().allocate(kPieceBytes)), m_capacity(kPieceBytes) {}
    ~PieceBuffer() { LargeBufferAllocator<char>().deallocate(m_data, m_capacity); }
    PieceBuffer(const PieceBuffer&) = delete;
    PieceBuffer& operator=(const PieceBuffer&) = delete;

    char* data() const { return m_data; }
    std::size_t capacity() const { return m_capacity; }
    void grow(std::size_t kept) {
        char* bigger = LargeBufferAllocator<char>().allocate(2 * m_capacity);
        std::memcpy(bigger, m_data, kept);
        LargeBufferAllocator<char>().deallocate(m_data, m_capacity);
        m_data = bigger;
        m_capacity *= 2;
    }

private:
    char* m_data;
    std::size_t m_capacity;
};

}  // namespace

void readPagePieces(std::istream& file, const std::string& name, const PieceUse& use) {
    PieceBuffer buffer;
    std::size_t start = 0;  // the file index of the buffer's first byte
    std::size_t kept = 0;   // bytes at the buffer's start still needed
    for (bool last = false; !last;) {
        if (kept > buffer.capacity() / 2) buffer.grow(kept);
        const std::size_t room = buffer.capacity() - kept;
        file.read(buffer.data() + kept, static_cast<std::streamsize>(room));
        if (file.bad()) throw std::runtime_error("cannot read " + name);
        const auto got = static_cast<std::size_t>(file.gcount());
        last = got < room;
        const std::string_view bytes(buffer.data(), kept + got);
        const std::size_t done = use(bytes, start, last);
        kept = bytes.size() - done;
        std::memmove(buffer.data(), buffer.data() + done, kept);
        start += done;
    }
}

}  // namespace vantrel
