#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "links/scan/UniqueLinks.h"
#include "tests/support/AsciiFold.h"

namespace {

// Many entries (the table grows several times), with case variants and near-misses that differ
// only outside the ASCII letters: the list keeps exactly the first of each folded address.
TEST(UniqueLinks, KeepsFirstOfEachAddressIgnoringAsciiCase) {
    std::mt19937 random(7);
    std::vector<std::string> added, want;
    std::set<std::string> seen;
    for (int i = 0; i < 20000; ++i) {
        std::string address = "http://h.example/p" + std::to_string(random() % 6000) + ".jpg";
        if (random() % 3 == 0) address = vantrel::test::foldAscii(address);
        if (random() % 7 == 0) address += "\xE0";  // 0xE0 and 0xC0 are not ASCII-case pairs
        if (random() % 11 == 0) address += "\xC0";
        added.push_back(address);
        if (seen.insert(vantrel::test::foldAscii(address)).second) want.push_back(address);
    }
    vantrel::UniqueLinks links;
    for (const auto& address : added) links.add(address);
    EXPECT_EQ(links.toStrings(), want);

    // Added in batches, the last ones by flush(), and with flushes between that cut the
    // batches short (empty addresses among them), the list is the same.
    vantrel::UniqueLinks soon, cut;
    for (std::size_t i = 0; i < added.size(); ++i) {
        soon.addSoon(added[i]);
        cut.addSoon(added[i]);
        if (i % 37 == 0) cut.addSoon("");
        if (i % 53 == 0) cut.flush();
    }
    soon.flush();
    cut.flush();
    EXPECT_EQ(soon.toStrings(), want);
    EXPECT_EQ(cut.toStrings(), want);
}

// Every length from 1 to 80 bytes, with a case change or another byte at each place (within or
// across the words and blocks the table reads at once, which overlap up to 64 bytes and run on
// past them): a case change is the same address, another byte or another length is not. Each entry
// reads back whole, also once dropped duplicates before it have made it move.
TEST(UniqueLinks, EveryLengthAndPlaceCompared) {
    vantrel::UniqueLinks links, exact(vantrel::UniqueLinks::Comparison::Exact);
    std::vector<std::string> kept, exactlyKept;
    for (std::size_t length = 1; length <= 80; ++length) {
        std::string base;
        for (std::size_t k = 0; k < length; ++k) base += "aB3c/D.eF"[k % 9];
        const auto add = [&](const std::string& address, bool isNew, bool isExactlyNew) {
            links.addSoon(address);
            exact.addSoon(address);
            if (isNew) kept.push_back(address);
            if (isExactlyNew) exactlyKept.push_back(address);
        };
        add(base, true, true);
        for (std::size_t k = 0; k < length; ++k) {
            const bool isLetter = std::isalpha(static_cast<unsigned char>(base[k])) != 0;
            std::string flipped = base, other = base, high = base;
            if (isLetter) flipped[k] = static_cast<char>(base[k] ^ 0x20);
            other[k] = '~';
            high[k] = '\xC0';
            add(flipped, false, isLetter);
            add(other, true, true);
            add(high, true, true);
        }
    }
    links.flush();
    exact.flush();
    EXPECT_EQ(links.toStrings(), kept);
    EXPECT_EQ(exact.toStrings(), exactlyKept);
}

}  // namespace

namespace {

// An entry keeps the position of its first appearance, through the pending batches and the table's
// growth alike.
TEST(UniqueLinks, KeepsThePositionOfTheFirstAppearance) {
    vantrel::UniqueLinks links;
    for (std::uint64_t i = 0; i < 1000; ++i) {
        links.addSoon("http://h/" + std::to_string(i % 300) + ".jpg", i + 1);
        if (i % 7 == 0) links.addSoon("HTTP://H/" + std::to_string(i % 300) + ".JPG", 5000 + i);
    }
    links.flush();
    links.add("http://h/added.jpg");
    ASSERT_EQ(links.size(), 301u);
    for (std::size_t i = 0; i < 300; ++i) EXPECT_EQ(links.positionOf(i), i + 1) << links[i];
    EXPECT_EQ(links.positionOf(300), 0u);
}

// A list takes a view of its own entry, also when its buffer moves to make room; a moved-from
// list takes new addresses as a new one does.
TEST(UniqueLinks, OwnEntriesAndMovedFromLists) {
    vantrel::UniqueLinks links;
    std::vector<std::string> want;
    for (int i = 0; i < 2000; ++i) {
        want.push_back("http://example.com/p" + std::to_string(i) + ".jpg");
        links.add(want.back());
        links.add(links[0]);
        links.addSoon(links[links.size() - 1]);
    }
    links.flush();
    EXPECT_EQ(links.toStrings(), want);

    vantrel::UniqueLinks taken = std::move(links);
    EXPECT_EQ(taken.toStrings(), want);
    links.add("http://example.com/again.jpg");
    links.add("http://example.com/again.jpg");
    EXPECT_EQ(links.toStrings(), std::vector<std::string>{"http://example.com/again.jpg"});
    links = std::move(taken);
    EXPECT_EQ(links.size(), want.size());
    taken.addSoon("http://example.com/p1.jpg", 7);
    taken.flush();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken.positionOf(0), 7u);
}

// Thorough mode's list: addresses equal only byte for byte are duplicates.
TEST(UniqueLinks, ExactComparisonKeepsCaseVariants) {
    vantrel::UniqueLinks links(vantrel::UniqueLinks::Comparison::Exact);
    for (const char* address : {"http://h/a.jpg", "http://h/A.jpg", "http://h/a.jpg"}) {
        links.addSoon(address);
    }
    links.flush();
    EXPECT_EQ(links.toStrings(), (std::vector<std::string>{"http://h/a.jpg", "http://h/A.jpg"}));
}

}  // namespace
