#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vantrel {

// What a page's pieces are handed to: (bytes, index of their first byte in the page, whether
// they run to its end); returns how many of them it is done with, the rest coming again at the
// start of the next piece.
using PieceUse = std::function<std::size_t(std::string_view, std::size_t, bool)>;

// Gathers a page that comes in small parts (a pipe, the network) into pieces of a few MiB for
// `use`, so that each call scans much at once. The buffer grows only while `use` holds on to
// more than half of it (a value or tag running on).
class PagePieces {
public:
    explicit PagePieces(PieceUse use);
    ~PagePieces();
    PagePieces(const PagePieces&) = delete;
    PagePieces& operator=(const PagePieces&) = delete;

    // Room for the next bytes, at least half the buffer: fill some and say how many (filled).
    // A buffer more than half full is handed to `use` before the room is given.
    char* room();
    std::size_t roomSize() const { return m_capacity - m_kept; }
    void filled(std::size_t count);
    // Copies `bytes` in; the same as filling the room with them.
    void add(std::string_view bytes);
    // Hands what is left to `use` as the page's end. Nothing may be added after it.
    void end();
    // Bytes taken in so far.
    std::size_t size() const { return m_start + m_kept; }

private:
    void handOver(bool last);

    PieceUse m_use;
    char* m_data;
    std::size_t m_capacity;
    std::size_t m_start = 0;  // the page index of the buffer's first byte
    std::size_t m_kept = 0;   // bytes in the buffer, from its start
};

// Reads `file` (named `name`) from where it stands to its end, a few MiB at a time, handing each
// piece to `use`; at most `cap` bytes, and returns whether the file ended within them. Throws
// std::runtime_error naming the file when it cannot be read.
bool readPagePieces(std::istream& file, const std::string& name, std::size_t cap,
                    const PieceUse& use);

}  // namespace vantrel
