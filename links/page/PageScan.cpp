#include "links/page/PageScan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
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
        const std::string& base =
            request.mode == ScanMode::Thorough && !request.finalAddress.empty()
                ? request.finalAddress
                : request.pageAddress;
        UniqueLinks links = request.mode == ScanMode::Thorough
                                ? scanThoroughImageLinks(base, text, charsetNamed("UTF-8"))
                                : scanImageLinks(base, text);
        return {std::move(links), *declared, request};
    }
    if (request.mode == ScanMode::Thorough) {
        // Thorough mode reads the page in its set and resolves against where the page was
        // finally read from, as a browser does.
        const PageCharset charset = detectPageCharset(contentType, page, request.localeName);
        const std::string& base =
            request.finalAddress.empty() ? request.pageAddress : request.finalAddress;
        return {scanThoroughImageLinks(base, page, *charset.charset), charset, request};
    }
    UniqueLinks links = scanImageLinks(request.pageAddress, page);
    std::optional<PageCharset> charset = declaredPageCharset(contentType, page);
    if (!charset) charset = undeclaredStandIn(links, request.charsetShown);
    if (!charset) charset = detectPageCharset(contentType, page, request.localeName);
    return {std::move(links), *charset, request};
}

std::optional<PageScan> scanPageFile(const std::string& name, const PageScanRequest& request) {
    if (request.mode == ScanMode::Thorough || name == "-") return std::nullopt;
    std::error_code error;
    const auto status = std::filesystem::status(name, error);
    if (error || !std::filesystem::is_regular_file(status)) return std::nullopt;
    const auto size = std::filesystem::file_size(name, error);
    if (error || size == 0) return std::nullopt;
    std::ifstream file(name, std::ios::binary);
    if (!file.is_open()) throw std::runtime_error("cannot read " + name);
    char mark[2] = {};
    file.read(mark, 2);
    if (const std::string_view start(mark, 2); start == "\xFF\xFE" || start == "\xFE\xFF")
        return std::nullopt;
    file.clear();
    file.seekg(0);

    ImageLinkScanner scanner(request.pageAddress, static_cast<std::size_t>(size));
    std::optional<PageCharset> charset;
    readPagePieces(file, name, [&](std::string_view bytes, std::size_t start, bool last) {
        // The first piece holds the byte-order mark and the prescan's bytes, or the whole page.
        if (start == 0) charset = declaredPageCharset({}, bytes);
        return scanner.scan(bytes, start, last) - start;
    });
    UniqueLinks links = scanner.finish();
    if (!charset) charset = undeclaredStandIn(links, request.charsetShown);
    if (!charset) {
        // A second reading checks every byte.
        file.clear();
        file.seekg(0);
        bool valid = true;
        readPagePieces(file, name, [&](std::string_view bytes, std::size_t, bool last) {
            if (!valid) return bytes.size();
            const std::size_t cut = last ? bytes.size() : cutBefore(bytes, bytes.size());
            valid = isValidUtf8(bytes.substr(0, cut), last);
            return cut;
        });
        charset = undeclaredPageCharset(valid, request.localeName);
    }
    return PageScan(std::move(links), *charset, request);
}

}  // namespace vantrel
