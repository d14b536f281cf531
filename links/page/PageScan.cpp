#include "links/page/PageScan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <utility>

#include "links/charset/TextDecoder.h"
#include "links/page/PagePieces.h"
#include "links/scan/ImageLinkScan.h"
#include "links/thorough/ThoroughLinks.h"

namespace vantrel {
namespace {

// For a page that declares no character set: UTF-8, when the set is not shown and every address
// is ASCII, which reads the same in UTF-8 and in every set a page can fall back on. Nullopt when
// the set must be found from every byte of the page, a pass as rarely needed as it is costly.
std::optional<PageCharset> undeclaredStandIn(const UniqueLinks& links, bool charsetShown) {
    if (charsetShown) return std::nullopt;
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (!isAscii(links[i])) return std::nullopt;
    }
    return undeclaredPageCharset(true, {});
}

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

bool isUtf16(const Charset& charset) {
    return charset.name == "UTF-16LE" || charset.name == "UTF-16BE";
}

// The UTF-8 text of a page in UTF-16, without its byte order mark, decoded a piece at a time so
// that no more than a piece's worth of room is held beyond the text. A piece ends before a high
// surrogate, which would otherwise be cut from its pair.
std::string utf8TextOf(std::string_view page, const Charset& charset) {
    if (page.starts_with("\xFF\xFE") || page.starts_with("\xFE\xFF")) page.remove_prefix(2);
    const std::size_t highByte = charset.name == "UTF-16LE" ? 1 : 0;
    constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
    TextDecoder decoder(charset);
    std::string text, scratch;
    text.reserve(page.size());
    while (!page.empty()) {
        std::size_t cut = std::min(page.size(), kPieceBytes);
        if (cut < page.size() &&
            (static_cast<unsigned char>(page[cut - 2 + highByte]) & 0xFC) == 0xD8)
            cut -= 2;
        text += decoder.decode(page.substr(0, cut), scratch);
        page.remove_prefix(cut);
    }
    return text;
}

// What relative addresses resolve against: thorough mode takes where the page was finally read
// from, as a browser does; the default scan keeps the address as given.
const std::string& baseAddressOf(const PageScanRequest& request) {
    return request.mode == ScanMode::Thorough && !request.finalAddress.empty()
               ? request.finalAddress
               : request.pageAddress;
}

}  // namespace

PageScan::PageScan(UniqueLinks links, PageCharset charset, const PageScanRequest& request)
    : m_links(std::move(links)),
      m_charset(charset),
      m_linksCharset(request.mode == ScanMode::Thorough || isUtf16(*charset.charset)
                         ? &charsetNamed("UTF-8")
                         : charset.charset),
      m_thorough(request.mode == ScanMode::Thorough) {
    // The thorough scan's addresses are ASCII already.
    if (!request.raw && request.mode != ScanMode::Thorough)
        m_decoder = std::make_unique<TextDecoder>(*m_linksCharset);
}

PageScan::PageScan(PageScan&&) noexcept = default;
PageScan& PageScan::operator=(PageScan&&) noexcept = default;
PageScan::~PageScan() = default;

std::string_view PageScan::address(std::size_t index, std::string& scratch) const {
    const std::string_view bytes = m_links[index];
    return m_decoder ? m_decoder->decode(bytes, scratch) : bytes;
}

std::vector<std::string> PageScan::strings() const {
    std::vector<std::string> strings;
    strings.reserve(size());
    std::string scratch;
    for (std::size_t i = 0; i < size(); ++i) strings.emplace_back(address(i, scratch));
    return strings;
}

const Charset& PageScan::linksCharset() const { return *m_linksCharset; }

PageScan scanPage(std::string_view page, std::string_view contentType,
                  const PageScanRequest& request) {
    // Markup is found on the bytes, where UTF-16 keeps no ASCII: such a page is scanned in its
    // UTF-8 text.
    if (const auto declared = declaredPageCharset(contentType, page);
        declared && isUtf16(*declared->charset)) {
        const std::string text = utf8TextOf(page, *declared->charset);
        const std::string& base = baseAddressOf(request);
        UniqueLinks links = request.mode == ScanMode::Thorough
                                ? scanThoroughImageLinks(base, text, charsetNamed("UTF-8"))
                                : scanImageLinks(base, text);
        return {std::move(links), *declared, request};
    }
    if (request.mode == ScanMode::Thorough) {
        // Thorough mode reads the page in its set.
        const PageCharset charset = detectPageCharset(contentType, page, request.localeName);
        return {scanThoroughImageLinks(baseAddressOf(request), page, *charset.charset), charset,
                request};
    }
    UniqueLinks links = scanImageLinks(request.pageAddress, page);
    std::optional<PageCharset> charset = declaredPageCharset(contentType, page);
    if (!charset) charset = undeclaredStandIn(links, request.charsetShown);
    if (!charset) charset = detectPageCharset(contentType, page, request.localeName);
    return {std::move(links), *charset, request};
}

namespace {

// The default scan over the pieces of a page, and the set as far as the pieces tell it.
class PieceScan {
public:
    // `checkAlways`: an undeclared page is checked for UTF-8 even where the set is not shown
    // and may not be needed, since its bytes cannot be read again.
    PieceScan(const PageScanRequest& request, std::string contentType, std::size_t pageSize,
              bool checkAlways)
        : m_request(request),
          m_contentType(std::move(contentType)),
          m_scanner(request.pageAddress, pageSize),
          m_checkAlways(checkAlways) {}

    std::size_t use(std::string_view bytes, std::size_t start, bool last) {
        if (!m_decided && (last || bytes.size() >= kDeclarationBytes)) {
            // The first piece holds the byte-order mark and the prescan's bytes, or the page.
            m_charset = declaredPageCharset(m_contentType, bytes);
            m_decided = true;
            m_checking = !m_charset && (m_request.charsetShown || m_checkAlways);
            m_utf16 = m_charset && isUtf16(*m_charset->charset);
        }
        if (m_utf16) {
            // Scanned in its UTF-8 text, which scanPage makes of the whole page.
            m_utf16Page.append(bytes.substr(m_utf16Page.size() - start));
            return bytes.size();
        }
        std::size_t done = m_scanner.scan(bytes, start, last);
        if (!m_decided) return 0;
        if (m_checking) {
            const std::size_t from = m_checkedTo - start;
            const std::size_t cut =
                last ? bytes.size() : std::max(from, cutBefore(bytes, bytes.size()));
            m_valid = m_valid && isValidUtf8(bytes.substr(from, cut - from), last);
            m_checkedTo = start + cut;
            done = std::min(done, m_checkedTo);
        }
        return done - start;
    }

    // The scan, once every piece is in. `validAgain` reads the page again to tell whether it
    // is valid UTF-8, where the set must be found from every byte and the bytes were not
    // checked as they passed.
    PageScan finish(const std::function<bool()>& validAgain) {
        if (m_utf16) return scanPage(m_utf16Page, m_contentType, m_request);
        UniqueLinks links = m_scanner.finish();
        std::optional<PageCharset> charset = m_charset;
        if (!charset) charset = undeclaredStandIn(links, m_request.charsetShown);
        if (!charset) {
            const bool valid = m_checking ? m_valid : validAgain();
            charset = undeclaredPageCharset(valid, m_request.localeName);
        }
        return {std::move(links), *charset, m_request};
    }

private:
    // As many as the byte-order mark and the prescan look at.
    static constexpr std::size_t kDeclarationBytes = 1024;

    const PageScanRequest& m_request;
    std::string m_contentType;
    ImageLinkScanner m_scanner;
    bool m_checkAlways;
    bool m_decided = false;
    bool m_checking = false;
    bool m_valid = true;
    std::size_t m_checkedTo = 0;
    std::optional<PageCharset> m_charset;
    bool m_utf16 = false;
    std::string m_utf16Page;  // a page in UTF-16, held whole
};

}  // namespace

class PageStreamScan::Pieces {
public:
    Pieces(const PageScanRequest& request, std::string contentType, std::size_t pageSize)
        : m_request(request),
          m_scan(m_request, std::move(contentType), pageSize, true),
          m_pieces([this](std::string_view bytes, std::size_t start, bool last) {
              return m_scan.use(bytes, start, last);
          }) {}

    PageScanRequest m_request;
    PieceScan m_scan;
    PagePieces m_pieces;
};

PageStreamScan::PageStreamScan(const PageScanRequest& request, std::string contentType,
                               std::size_t pageSize)
    : m_pieces(std::make_unique<Pieces>(request, std::move(contentType), pageSize)) {}

PageStreamScan::~PageStreamScan() = default;

void PageStreamScan::add(std::string_view bytes) { m_pieces->m_pieces.add(bytes); }

std::size_t PageStreamScan::size() const { return m_pieces->m_pieces.size(); }

PageScan PageStreamScan::finish() {
    m_pieces->m_pieces.end();
    // The bytes were checked as they passed.
    return m_pieces->m_scan.finish({});
}

std::optional<SavedPageScan> scanPageFile(const std::string& name, std::istream& in,
                                          const PageScanRequest& request, std::size_t cap) {
    if (request.mode == ScanMode::Thorough) return std::nullopt;
    std::ifstream opened;
    std::size_t size = 0;
    if (name != "-") {
        std::error_code error;
        const auto status = std::filesystem::status(name, error);
        if (!error && !std::filesystem::is_directory(status)) opened.open(name, std::ios::binary);
        if (!opened.is_open()) throw std::runtime_error("cannot read " + name);
        if (std::filesystem::is_regular_file(status)) {
            size = static_cast<std::size_t>(std::filesystem::file_size(name, error));
            if (error) size = 0;
        }
    }
    std::istream& file = name == "-" ? in : opened;
    // A regular file can be read again, where the set needs it; others are checked as they pass.
    const bool regular = size > 0;
    PieceScan scan(request, {}, std::min(size, cap), !regular);
    const bool whole =
        readPagePieces(file, name, cap, [&](std::string_view bytes, std::size_t start, bool last) {
            return scan.use(bytes, start, last);
        });
    PageScan scanned = scan.finish([&] {
        // A second reading checks every byte.
        file.clear();
        file.seekg(0);
        bool valid = true;
        readPagePieces(file, name, cap, [&](std::string_view bytes, std::size_t, bool last) {
            if (!valid) return bytes.size();
            const std::size_t cut = last ? bytes.size() : cutBefore(bytes, bytes.size());
            valid = isValidUtf8(bytes.substr(0, cut), last);
            return cut;
        });
        return valid;
    });
    return SavedPageScan{std::move(scanned), whole};
}

}  // namespace vantrel
