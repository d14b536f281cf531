#include "links/page/PageScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using vantrel::CharsetSource;
using vantrel::PageScan;
using vantrel::PageScanRequest;
using vantrel::ScanMode;

// 图片/风景.jpg in GBK and 圖片/風景.jpg in Big5; the '/' between the words is ASCII in both.
const std::string kGbkName = "\xCD\xBC\xC6\xAC/\xB7\xE7\xBE\xB0.jpg";
const std::string kBig5Name = "\xB9\xCF\xA4\xF9/\xAD\xB7\xB4\xBA.jpg";
const std::string kPage = "https://example.org/dir/page.html";

std::string img(std::string_view name) { return "<img src=\"" + std::string(name) + "\">"; }

// UTF-8 text in UTF-16, little- or big-endian, without a byte order mark.
std::string utf16(std::string_view text, bool littleEndian) {
    std::string out;
    const auto unit = [&](std::uint32_t u) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        out += littleEndian ? std::string{low, high} : std::string{high, low};
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t point = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        if (point < 0x10000) {
            unit(point);
        } else {
            unit(0xD800 + ((point - 0x10000) >> 10));
            unit(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::vector<std::string> positionsOf(const PageScan& scan) {
    std::vector<std::string> positions;
    for (std::size_t i = 0; i < scan.size(); ++i)
        positions.push_back(std::to_string(scan.positionOf(i)));
    return positions;
}

// The page written to a file of its own, named after the test (ctest runs tests side by side),
// removed with the object.
class SavedPage {
public:
    explicit SavedPage(std::string_view bytes)
        : m_path(std::filesystem::temp_directory_path() /
                 ("vantrel-pagescan-" +
                  std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                  std::to_string(++s_count) + ".html")) {
        std::ofstream(m_path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~SavedPage() { std::filesystem::remove(m_path); }
    SavedPage(const SavedPage&) = delete;
    SavedPage& operator=(const SavedPage&) = delete;
    std::string name() const { return m_path.string(); }

private:
    static inline int s_count = 0;
    std::filesystem::path m_path;
};

struct Case {
    std::string what, page, contentType;
    PageScanRequest request;
    std::vector<std::string> want;  // as address() gives them
    std::string_view charset;
    CharsetSource source;
};

PageScanRequest request(ScanMode mode = ScanMode::Default, std::string locale = "en_US.UTF-8",
                        bool raw = false, bool charsetShown = true, std::string finalAddress = {}) {
    return {mode, kPage, std::move(finalAddress), std::move(locale), raw, charsetShown};
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"header",
         img(kGbkName),
         "text/html; charset=GBK",
         request(),
         {"https://example.org/dir/图片/风景.jpg"},
         "GBK",
         CharsetSource::ContentType},
        {"header over meta",
         "<meta charset=big5>" + img(kGbkName),
         "text/html; charset=gbk",
         request(),
         {"https://example.org/dir/图片/风景.jpg"},
         "GBK",
         CharsetSource::ContentType},
        {"byte order mark over header",
         "\xEF\xBB\xBF" + img("pics/\xE5\x9B\xBE.png"),
         "text/html; charset=big5",
         request(),
         {"https://example.org/dir/pics/图.png"},
         "UTF-8",
         CharsetSource::ByteOrderMark},
        {"meta",
         "<meta charset=\"big5\">" + img(kBig5Name),
         "",
         request(),
         {"https://example.org/dir/圖片/風景.jpg"},
         "Big5",
         CharsetSource::Meta},
        {"undeclared UTF-8",
         img("pics/\xE5\x9B\xBE.png"),
         "text/html",
         request(),
         {"https://example.org/dir/pics/图.png"},
         "UTF-8",
         CharsetSource::Utf8Bytes},
        {"locale of mainland China",
         img(kGbkName),
         "",
         request(ScanMode::Default, "zh_CN.UTF-8"),
         {"https://example.org/dir/图片/风景.jpg"},
         "gb18030",
         CharsetSource::Locale},
        {"locale of Taiwan",
         img(kBig5Name),
         "",
         request(ScanMode::Default, "zh_TW.UTF-8"),
         {"https://example.org/dir/圖片/風景.jpg"},
         "Big5",
         CharsetSource::Locale},
        {"other locales",
         img(kGbkName),
         "",
         request(),
         {"https://example.org/dir/Í¼Æ¬/·ç¾°.jpg"},
         "windows-1252",
         CharsetSource::Locale},
        // Declared wrongly: only the bytes that are no UTF-8 are replaced.
        {"wrong declaration",
         img(kGbkName),
         "text/html; charset=utf-8",
         request(),
         {"https://example.org/dir/ͼƬ/\xEF\xBF\xBD羰.jpg"},
         "UTF-8",
         CharsetSource::ContentType},
        {"raw keeps the page's bytes",
         img(kGbkName),
         "text/html; charset=GBK",
         request(ScanMode::Default, "en_US.UTF-8", true),
         {"https://example.org/dir/" + kGbkName},
         "GBK",
         CharsetSource::ContentType},
        // ASCII addresses read alike in every set a page falls back on: the set is looked for
        // only when it is shown.
        {"ASCII addresses, set shown",
         "<p>\xFF</p>" + img("pics/a.jpg"),
         "",
         request(ScanMode::Default, "zh_CN.UTF-8"),
         {"https://example.org/dir/pics/a.jpg"},
         "gb18030",
         CharsetSource::Locale},
        {"ASCII addresses, set not shown",
         "<p>\xFF</p>" + img("pics/a.jpg"),
         "",
         request(ScanMode::Default, "zh_CN.UTF-8", false, false),
         {"https://example.org/dir/pics/a.jpg"},
         "UTF-8",
         CharsetSource::Utf8Bytes},
        {"not shown, but not ASCII",
         img(kGbkName),
         "",
         request(ScanMode::Default, "zh_CN.UTF-8", false, false),
         {"https://example.org/dir/图片/风景.jpg"},
         "gb18030",
         CharsetSource::Locale},
        // The default scan resolves against the address as typed, the thorough one against
        // where the page was finally read from.
        {"default scan ignores redirects",
         img("pics/a.jpg"),
         "",
         request(ScanMode::Default, "en_US.UTF-8", false, true, "https://cdn.example.net/b/p"),
         {"https://example.org/dir/pics/a.jpg"},
         "UTF-8",
         CharsetSource::Utf8Bytes},
        {"thorough after a redirect",
         img("pics/a.jpg") + "<a href=\"../big.png\">x</a>",
         "",
         request(ScanMode::Thorough, "en_US.UTF-8", false, true, "https://cdn.example.net/b/p"),
         {"https://cdn.example.net/b/pics/a.jpg", "https://cdn.example.net/big.png"},
         "UTF-8",
         CharsetSource::Utf8Bytes},
        {"thorough without a redirect",
         img("pics/a.jpg"),
         "",
         request(ScanMode::Thorough),
         {"https://example.org/dir/pics/a.jpg"},
         "UTF-8",
         CharsetSource::Utf8Bytes},
        // Thorough mode reads the page in its set, even when the set is not shown, and writes
        // what it read as UTF-8, percent-encoded.
        {"thorough in the page's set",
         img("pics/a.jpg?q=" + kGbkName),
         "text/html; charset=gbk",
         request(ScanMode::Thorough, "en_US.UTF-8", false, false),
         // The query in the page's own set, as the URL standard writes it.
         {"https://example.org/dir/pics/a.jpg?q=%CD%BC%C6%AC/%B7%E7%BE%B0.jpg"},
         "GBK",
         CharsetSource::ContentType},
        // Markup in UTF-16 keeps no ASCII bytes: the page is scanned in its UTF-8 text, which a
        // raw scan writes too. A <meta> naming UTF-16 on a page read as ASCII means UTF-8.
        {"UTF-16LE byte order mark",
         "\xFF\xFE" + utf16(img("pics/\xE5\x9B\xBE.png"), true),
         "",
         request(),
         {"https://example.org/dir/pics/图.png"},
         "UTF-16LE",
         CharsetSource::ByteOrderMark},
        {"UTF-16BE byte order mark, a character beyond 16 bits",
         "\xFE\xFF" + utf16(img("pics/\xF0\x9F\x98\x80.png"), false),
         "",
         request(),
         {"https://example.org/dir/pics/\xF0\x9F\x98\x80.png"},
         "UTF-16BE",
         CharsetSource::ByteOrderMark},
        {"UTF-16 in the header",
         utf16(img("pics/a.jpg") + img("pics/\xE5\x9B\xBE.png"), true),
         "text/html; charset=utf-16",
         request(),
         {"https://example.org/dir/pics/a.jpg", "https://example.org/dir/pics/图.png"},
         "UTF-16LE",
         CharsetSource::ContentType},
        {"UTF-16BE in the header",
         utf16(img("pics/a.jpg"), false),
         "text/html; charset=UTF-16BE",
         request(),
         {"https://example.org/dir/pics/a.jpg"},
         "UTF-16BE",
         CharsetSource::ContentType},
        {"raw UTF-16 as UTF-8",
         "\xFF\xFE" + utf16(img("pics/\xE5\x9B\xBE.png"), true),
         "",
         request(ScanMode::Default, "en_US.UTF-8", true),
         {"https://example.org/dir/pics/图.png"},
         "UTF-16LE",
         CharsetSource::ByteOrderMark},
        {"thorough UTF-16",
         "\xFF\xFE" + utf16(img("pics/\xE5\x9B\xBE.png") + "<a href=\"b.png\">b</a>", true),
         "",
         request(ScanMode::Thorough),
         {"https://example.org/dir/pics/%E5%9B%BE.png", "https://example.org/dir/b.png"},
         "UTF-16LE",
         CharsetSource::ByteOrderMark},
        {"meta naming UTF-16",
         "<meta charset=utf-16>" + img("pics/a.jpg"),
         "",
         request(),
         {"https://example.org/dir/pics/a.jpg"},
         "UTF-8",
         CharsetSource::Meta},
    };
    return all;
}

TEST(PageScan, AddressesInTheSetThePageIsReadIn) {
    for (const Case& c : cases()) {
        const PageScan scan = vantrel::scanPage(c.page, c.contentType, c.request);
        EXPECT_EQ(scan.strings(), c.want) << c.what;
        EXPECT_EQ(scan.charset().charset->name, c.charset) << c.what;
        EXPECT_EQ(scan.charset().source, c.source) << c.what;
    }
}

TEST(PageScan, LinksAreTheScannedBytesInTheirCharset) {
    const PageScan page =
        vantrel::scanPage(img(kGbkName), "text/html; charset=GBK", request(ScanMode::Default));
    ASSERT_EQ(page.size(), 1U);
    EXPECT_EQ(page.links()[0], "https://example.org/dir/" + kGbkName);
    EXPECT_EQ(page.linksCharset().name, "GBK");
    const PageScan thorough =
        vantrel::scanPage(img(kGbkName), "text/html; charset=GBK", request(ScanMode::Thorough));
    EXPECT_EQ(thorough.linksCharset().name, "UTF-8");
}

constexpr std::size_t kNoCap = std::numeric_limits<std::size_t>::max();

// Every way the default scan reads a page in pieces, each named: a saved file, standard input
// and the same bytes added as they arrive, in parts of several sizes.
std::vector<std::pair<std::string, PageScan>> inPieces(const std::string& page,
                                                       const std::string& contentType,
                                                       const PageScanRequest& asked) {
    std::vector<std::pair<std::string, PageScan>> scans;
    if (contentType.empty()) {
        const SavedPage file(page);
        std::istringstream none;
        scans.emplace_back(
            "saved file", std::move(vantrel::scanPageFile(file.name(), none, asked, kNoCap)->scan));
        std::istringstream in(page);
        scans.emplace_back("standard input",
                           std::move(vantrel::scanPageFile("-", in, asked, kNoCap)->scan));
    }
    for (const std::size_t part :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{32768}, page.size() + 1}) {
        if (part < 4096 && page.size() > 100000) continue;
        vantrel::PageStreamScan stream(asked, contentType);
        for (std::size_t at = 0; at < page.size(); at += part)
            stream.add(std::string_view(page).substr(at, part));
        scans.emplace_back("added " + std::to_string(part) + " at a time", stream.finish());
    }
    return scans;
}

void expectAsWhole(const std::string& page, const std::string& contentType,
                   const PageScanRequest& asked, const std::string& what) {
    const PageScan whole = vantrel::scanPage(page, contentType, asked);
    for (const auto& [how, pieces] : inPieces(page, contentType, asked)) {
        EXPECT_EQ(pieces.strings(), whole.strings()) << what << ", " << how;
        EXPECT_EQ(positionsOf(pieces), positionsOf(whole)) << what << ", " << how;
        EXPECT_EQ(pieces.charset().charset, whole.charset().charset) << what << ", " << how;
        EXPECT_EQ(pieces.charset().source, whole.charset().source) << what << ", " << how;
    }
}

// A page read piece by piece gives what the whole page gives.
TEST(PageScan, PageInPiecesAsWhole) {
    for (const Case& c : cases()) {
        if (c.request.mode == ScanMode::Thorough) continue;
        expectAsWhole(c.page, c.contentType, c.request, c.what);
    }
}

// Pages of several pieces: tags and UTF-8 characters across the cuts, and a byte that is no
// UTF-8 only far past the first piece, which the set of an undeclared page depends on, whether
// the set is shown or not.
TEST(PageScan, LargePageInPiecesAsWhole) {
    std::string utf8Page;
    for (int i = 0; utf8Page.size() < (std::size_t{13} << 20); ++i)
        utf8Page +=
            "<p>\xE5\x9B\xBE</p>" + img("pics/\xE5\x9B\xBE" + std::to_string(i % 5000) + ".jpg");
    const std::string pages[] = {utf8Page, utf8Page + "\xCD" + img("pics/\xCD\xBC.png"),
                                 "<meta charset=gbk>" + utf8Page};
    for (const std::string& page : pages) {
        for (const bool shown : {true, false}) {
            const PageScanRequest asked = request(ScanMode::Default, "zh_CN.UTF-8", false, shown);
            EXPECT_GE(vantrel::scanPage(page, {}, asked).size(), 5000U);
            expectAsWhole(page, {}, asked, page.substr(0, 20) + (shown ? ", shown" : ""));
        }
    }
}

// A UTF-16 page is transcoded a piece at a time; a character in two 16-bit units comes out whole
// where a piece ends between them. Read or handed over in pieces, it gives the same.
TEST(PageScan, LargeUtf16PageAsItsUtf8Text) {
    const std::string face = "\xF0\x9F\x98\x80";  // in two units
    // Spaces up to the unit before the first MiB's end, there the first unit of the face.
    std::string text(std::size_t{1} << 19, ' ');
    text.resize(text.size() - 1 - std::string_view("<img src=\"pics/").size());
    text += img("pics/" + face + ".png");
    for (int i = 0; text.size() < (std::size_t{3} << 20); ++i)
        text += img("pics/" + face + std::to_string(i) + ".png");
    for (const bool littleEndian : {true, false}) {
        const std::string page =
            (littleEndian ? "\xFF\xFE" : "\xFE\xFF") + utf16(text, littleEndian);
        const PageScan scan = vantrel::scanPage(page, {}, request());
        const PageScan utf8 = vantrel::scanPage(text, {}, request());
        ASSERT_GT(scan.size(), 1000U);
        EXPECT_EQ(scan.strings(), utf8.strings()) << littleEndian;
        EXPECT_EQ(positionsOf(scan), positionsOf(utf8)) << littleEndian;
        expectAsWhole(page, {}, request(), littleEndian ? "UTF-16LE" : "UTF-16BE");
    }
}

// A page past the cap is scanned up to it, and said to be cut; one that ends at the cap is whole.
TEST(PageScan, SavedPageCutAtTheCap) {
    const std::string page = img("pics/a.jpg") + img("pics/b.jpg");
    const std::size_t first = img("pics/a.jpg").size();
    for (const bool fromFile : {true, false}) {
        for (const std::size_t cap : {first, page.size() - 1, page.size()}) {
            const SavedPage file(page);
            std::istringstream in(page);
            const auto scan =
                vantrel::scanPageFile(fromFile ? file.name() : "-", in, request(), cap);
            ASSERT_TRUE(scan);
            EXPECT_EQ(scan->whole, cap == page.size()) << cap;
            EXPECT_EQ(scan->scan.strings(),
                      vantrel::scanPage(page.substr(0, cap), {}, request()).strings())
                << cap;
        }
    }
}

// The thorough scan needs the page whole; what cannot be opened is an error.
TEST(PageScan, SavedPagesNotReadInPieces) {
    const SavedPage page(img("pics/a.jpg"));
    std::istringstream in;
    EXPECT_FALSE(vantrel::scanPageFile(page.name(), in, request(ScanMode::Thorough), kNoCap));
    EXPECT_THROW(vantrel::scanPageFile(std::filesystem::temp_directory_path().string(), in,
                                       request(), kNoCap),
                 std::runtime_error);
    EXPECT_THROW(vantrel::scanPageFile(page.name() + ".missing", in, request(), kNoCap),
                 std::runtime_error);
}

}  // namespace
