#include "cli/LinksOutput.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <optional>
#include <ostream>

#include "cli/JsonText.h"

namespace vantrel {
namespace {

// A list of addresses as the writers read it: address i (a view of the list or of `scratch`)
// and the position of its tag in the page, if it came from one.
struct ListedAddresses {
    const std::vector<std::string>& lines;
    std::size_t size() const { return lines.size(); }
    std::string_view address(std::size_t i, std::string&) const { return lines[i]; }
    std::optional<std::uint64_t> positionOf(std::size_t) const { return std::nullopt; }
    std::string originOf(std::size_t) const { return {}; }
};

struct PageAddresses {
    const PageScan& page;
    std::size_t size() const { return page.size(); }
    std::string_view address(std::size_t i, std::string& scratch) const {
        return page.address(i, scratch);
    }
    std::optional<std::uint64_t> positionOf(std::size_t i) const { return page.positionOf(i); }
    std::string originOf(std::size_t i) const { return page.originOf(i); }
};

// The lines go out through a buffer of their own: a stream call per line cost more than the
// scan. The buffer stays small: every fresh page of memory costs a fault, and a write per 64 KiB
// costs next to nothing.
template <class Addresses>
void writeEachLine(const Addresses& addresses, std::ostream& out) {
    constexpr std::size_t kBufferBytes = std::size_t{64} << 10;
    std::string scratch, buffer;
    buffer.reserve(kBufferBytes + 4096);
    const auto flushBuffer = [&] {
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        checkWritten(out);
        buffer.clear();
    };
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::string_view address = addresses.address(i, scratch);
        if (address.size() > kBufferBytes) {
            // A huge line (a list file with no breaks) goes out as it is, never copied.
            flushBuffer();
            out.write(address.data(), static_cast<std::streamsize>(address.size()));
        } else {
            buffer.append(address);
        }
        buffer.push_back('\n');
        if (buffer.size() >= kBufferBytes) flushBuffer();
    }
    flushBuffer();
    out.flush();
    checkWritten(out);
}

template <class Addresses>
void writeEachJsonLine(const Addresses& addresses, std::optional<std::string_view> page,
                       const FilterList* filter, std::ostream& out, const Originals* originals) {
    std::string line, scratch;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::string_view address = addresses.address(i, scratch);
        if (filter != nullptr && !filter->passes(address)) continue;
        line = "{\"page\":";
        bool replaced = false;
        if (page) {
            replaced = appendJsonString(line, *page);
        } else {
            line += "null";
        }
        line += ",\"address\":";
        const auto original = originals ? originals->find(address) : Originals::const_iterator();
        if (originals && original != originals->end()) {
            replaced = appendJsonString(line, original->second) || replaced;
            line += ",\"thumbnail\":";
        }
        replaced = appendJsonString(line, address) || replaced;
        line += ",\"position\":";
        const std::optional<std::uint64_t> position = addresses.positionOf(i);
        line += position ? std::to_string(*position) : "null";
        if (const std::string origin = addresses.originOf(i); !origin.empty()) {
            line += ",\"from\":";
            appendJsonString(line, origin);
        }
        if (replaced) line += ",\"invalid_utf8\":true";
        line += "}\n";
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        checkWritten(out);
    }
    out.flush();
    checkWritten(out);
}

}  // namespace

void holdClosedStandardStreams() {
#if !defined(_WIN32)
    // In order: open() takes the lowest free number, which is then the stream's own.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    }
#endif
}

std::string originCounts(const PageScan& page) {
    std::vector<std::pair<std::string, std::size_t>> counts;  // in order of first appearance
    for (std::size_t i = 0; i < page.size(); ++i) {
        const std::string origin = page.originOf(i);
        if (origin.empty()) continue;
        auto found = std::find_if(counts.begin(), counts.end(),
                                  [&](const auto& count) { return count.first == origin; });
        if (found == counts.end()) {
            counts.emplace_back(origin, 1);
        } else {
            ++found->second;
        }
    }
    std::string text;
    for (const auto& [origin, count] : counts) {
        text += text.empty() ? "" : ", ";
        text += origin + " " + std::to_string(count);
    }
    return text;
}

void checkWritten(std::ostream& out) {
    if (!out) throw WriteError{errno};
}

void writeText(std::string_view text, std::ostream& out) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    checkWritten(out);
}

void writeLines(const PageScan& page, std::ostream& out) {
    writeEachLine(PageAddresses{page}, out);
}

void writeLines(const std::vector<std::string>& lines, std::ostream& out) {
    writeEachLine(ListedAddresses{lines}, out);
}

void writeJsonLines(const PageScan& page, std::string_view pageAddress, const FilterList* filter,
                    std::ostream& out, const Originals* originals) {
    writeEachJsonLine(PageAddresses{page}, pageAddress, filter, out, originals);
}

void writeJsonLines(const std::vector<std::string>& addresses, const FilterList* filter,
                    std::ostream& out, const Originals* originals) {
    writeEachJsonLine(ListedAddresses{addresses}, std::nullopt, filter, out, originals);
}

}  // namespace vantrel
