#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "links/scan/ImageLinkScan.h"
#include "tests/support/AsciiFold.h"
#include "tests/support/PieceScan.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Real saved pages: every listed address is unique ignoring case, holds no byte that could
// break out of an attribute, and is absolute against an http page address.
TEST(Corpus, RealPagesGiveCleanAbsoluteAddresses) {
    const std::filesystem::path dir = VANTREL_CORPUS_DIR;
    if (!std::filesystem::exists(dir / "index.tsv")) GTEST_SKIP() << "no corpus at " << dir;
    std::ifstream index(dir / "index.tsv");
    std::string line;
    std::getline(index, line);
    int pages = 0, pagesWithPictures = 0;
    while (std::getline(index, line)) {
        std::istringstream fields(line);
        std::string file, original, blob, bytes, address;
        std::getline(fields, file, '\t');
        std::getline(fields, original, '\t');
        std::getline(fields, blob, '\t');
        std::getline(fields, bytes, '\t');
        std::getline(fields, address, '\t');
        const std::string page = readFile(dir / file);
        ASSERT_EQ(std::to_string(page.size()), bytes) << file;
        const auto links = vantrel::scanImageLinks(address, page).toStrings();
        std::set<std::string> folded;
        for (const auto& link : links) {
            EXPECT_TRUE(folded.insert(vantrel::test::foldAscii(link)).second)
                << file << ": " << link;
            EXPECT_EQ(link.find_first_of(std::string("\"<> \t\r\n\0", 9)), std::string::npos)
                << file << ": " << link;
            EXPECT_NE(link.find("://"), std::string::npos) << file << ": " << link;
        }
        // Read piece by piece, the page gives the same list and positions.
        const auto whole = vantrel::scanImageLinks(address, page);
        for (const std::size_t piece : {97, 4096}) {
            const auto pieces = vantrel::test::scanInPieces(address, page, piece);
            ASSERT_EQ(pieces.toStrings(), links) << file << " in pieces of " << piece;
            for (std::size_t i = 0; i < whole.size(); ++i)
                ASSERT_EQ(pieces.positionOf(i), whole.positionOf(i)) << file << ": " << links[i];
        }
        ++pages;
        pagesWithPictures += !links.empty();
    }
    EXPECT_GT(pages, 100);
    EXPECT_GT(pagesWithPictures, pages / 2);
}

}  // namespace
