#include "cli/InputFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <stdexcept>

#include "links/base/LargeBufferAllocator.h"
#include "links/fetch/TransportCommon.h"

namespace vantrel {
namespace {

constexpr std::size_t kReadBytes = std::size_t{64} << 10;

// A file opened for reading, or `in` for "-"; its size when it is a regular file, else 0.
struct OpenInput {
    OpenInput(const std::string& name, std::istream& in) : stream(&in) {
        if (name == "-") return;
        std::error_code error;
        const auto status = std::filesystem::status(name, error);
        if (!error && !std::filesystem::is_directory(status)) file.open(name, std::ios::binary);
        if (!file.is_open()) throw std::runtime_error("cannot read " + name);
        stream = &file;
        if (std::filesystem::is_regular_file(status)) {
            const auto length = std::filesystem::file_size(name, error);
            if (!error) size = static_cast<std::size_t>(length);
        }
    }
    std::ifstream file;
    std::istream* stream;
    std::size_t size = 0;
};

// Reads up to `count` bytes into `to`; throws naming the file on a read error.
std::size_t readSome(std::istream& from, const std::string& name, char* to, std::size_t count) {
    from.read(to, static_cast<std::streamsize>(count));
    if (from.bad()) throw std::runtime_error("cannot read " + name);
    return static_cast<std::size_t>(from.gcount());
}

// Whether `from`, read up to the cap, has nothing more.
bool endsHere(std::istream& from, const std::string& name) {
    from.clear();
    const bool ended = from.peek() == std::char_traits<char>::eof();
    if (from.bad()) throw std::runtime_error("cannot read " + name);
    return ended;
}

}  // namespace

InputFile::InputFile(const std::string& name, std::istream& in, std::size_t cap) {
    OpenInput input(name, in);
    std::istream& from = *input.stream;
    if (input.size > 0) {
        m_blockSize = std::min(input.size, cap);
        m_block = LargeBufferAllocator<char>().allocate(m_blockSize);
        try {
            m_view = std::string_view(m_block, readSome(from, name, m_block, m_blockSize));
        } catch (...) {
            LargeBufferAllocator<char>().deallocate(m_block, m_blockSize);
            throw;
        }
    } else {
        // Pipes, devices and files that report no size are read to their end, or the cap.
        const auto piece = std::make_unique<char[]>(kReadBytes);
        while (m_copy.size() < cap) {
            const std::size_t wanted = std::min(kReadBytes, cap - m_copy.size());
            const std::size_t got = readSome(from, name, piece.get(), wanted);
            fetch::appendWithin(m_copy, {piece.get(), got}, cap);
            if (got < wanted) break;
        }
        m_view = m_copy;
    }
    m_whole = m_view.size() < cap || endsHere(from, name);
}

InputFile::~InputFile() {
    if (m_block != nullptr) LargeBufferAllocator<char>().deallocate(m_block, m_blockSize);
}

InputLines readInputLines(const std::string& name, std::istream& in, std::size_t cap) {
    OpenInput input(name, in);
    std::istream& from = *input.stream;
    InputLines read;
    const auto piece = std::make_unique<char[]>(kReadBytes);
    std::size_t total = 0;  // bytes read
    bool open = false;      // the last line has had no break yet
    while (total < cap) {
        const std::size_t wanted = std::min(kReadBytes, cap - total);
        const std::size_t got = readSome(from, name, piece.get(), wanted);
        total += got;
        std::string_view bytes(piece.get(), got);
        while (!bytes.empty()) {
            if (!open) read.lines.emplace_back();
            const std::size_t end = std::min(bytes.find('\n'), bytes.size());
            std::string& line = read.lines.back();
            // Within the cap, growing the way a fetched body does: a long line is never held
            // twice over in touched memory.
            fetch::appendWithin(line, bytes.substr(0, end), cap);
            open = end == bytes.size();
            if (!open && line.ends_with('\r')) line.pop_back();
            bytes.remove_prefix(std::min(end + 1, bytes.size()));
        }
        if (got < wanted) break;
    }
    if (open && read.lines.back().ends_with('\r')) read.lines.back().pop_back();
    read.whole = total < cap || endsHere(from, name);
    return read;
}

}  // namespace vantrel
