#include "cli/PageFileScan.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "links/scan/ImageLinkScan.h"
#include "links/base/LargeBufferAllocator.h"
#include "links/charset/TextDecoder.h"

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

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// An index at or before `index` (within `bytes`) where the UTF-8 check can be cut in two:
// in valid UTF-8 every byte that is no continuation byte starts a sequence, and four
// continuation bytes in a row are invalid wherever the cut falls.
std::size_t cutBefore(std::string_view bytes, std::size_t index) {
    if (bytes.empty()) return 0;
    if (index >= bytes.size()) index = bytes.size() - 1;
    for (int back = 0; back < 3 && index > 0 && isContinuation(bytes[index]); ++back) --index;
    return index;
}

// Hands `use` the file's bytes piece by piece, as (bytes, index of their first byte in the file,
// whether they run to its end); `use` returns how many of them it is done with.
template <class Use>
void readPieces(std::ifstream& file, const std::string& name, Use use) {
    PieceBuffer buffer;
    std::size_t start = 0;  // the file index of the buffer's first byte
    std::size_t kept = 0;   // bytes at the buffer's start still needed
    for (bool last = false; !last;) {
        // Holding on to more than half the buffer (a value or tag running on): room for more.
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

}  // namespace

std::optional<PageCharset> undeclaredStandIn(const UniqueLinks& links, bool nameCharset) {
    if (nameCharset) return std::nullopt;
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (!isAscii(links[i])) return std::nullopt;
    }
    return undeclaredPageCharset(true, {});
}

std::optional<PageFileScan> scanPageFile(const std::string& name, const std::string& pageAddress,
                                         std::string_view localeName, bool nameCharset) {
    if (name == "-") return std::nullopt;
    std::error_code error;
    const auto status = std::filesystem::status(name, error);
    if (error || !std::filesystem::is_regular_file(status)) return std::nullopt;
    const auto size = std::filesystem::file_size(name, error);
    if (error || size == 0) return std::nullopt;
    std::ifstream file(name, std::ios::binary);
    if (!file.is_open()) throw std::runtime_error("cannot read " + name);

    ImageLinkScanner scanner(pageAddress, static_cast<std::size_t>(size));
    std::optional<PageCharset> declared;
    readPieces(file, name, [&](std::string_view bytes, std::size_t start, bool last) {
        // The first piece holds the byte-order mark and the prescan's bytes, or the whole page.
        if (start == 0) declared = declaredPageCharset({}, bytes);
        return scanner.scan(bytes, start, last) - start;
    });
    PageFileScan scan{scanner.finish(), {}};
    if (declared) {
        scan.charset = *declared;
        return scan;
    }
    if (const auto standIn = undeclaredStandIn(scan.links, nameCharset)) {
        scan.charset = *standIn;
        return scan;
    }
    // A second reading checks every byte.
    file.clear();
    file.seekg(0);
    bool valid = true;
    readPieces(file, name, [&](std::string_view bytes, std::size_t, bool last) {
        if (!valid) return bytes.size();
        const std::size_t cut = last ? bytes.size() : cutBefore(bytes, bytes.size());
        valid = isValidUtf8(bytes.substr(0, cut), last);
        return cut;
    });
    scan.charset = undeclaredPageCharset(valid, localeName);
    return scan;
}

}  // namespace vantrel
