#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "links/base/AddressBytes.h"
#include "tests/support/AsciiFold.h"

namespace {

std::string sample(std::size_t length) {
    std::string text;
    for (std::size_t k = 0; k < length; ++k) text += "aB3c/D.eF"[k % 9];
    return text;
}

// Every length up to past the widest block run, with a case change, another byte or a byte
// beyond ASCII at each place, against the plain fold: the table meets most of these only when
// two addresses share a hash, so each is checked here directly.
TEST(AddressBytes, EqualIgnoringAsciiCaseAtEveryLengthAndPlace) {
    for (std::size_t length = 0; length <= 80; ++length) {
        const std::string base = sample(length);
        ASSERT_TRUE(vantrel::equalIgnoringAsciiCase(base, base)) << length;
        EXPECT_FALSE(vantrel::equalIgnoringAsciiCase(base, base + "a")) << length;
        for (std::size_t k = 0; k < length; ++k) {
            for (const char other : {static_cast<char>(base[k] ^ 0x20), '~', '\xC0', '\xE0'}) {
                std::string changed = base;
                changed[k] = other;
                const bool want =
                    vantrel::test::foldAscii(changed) == vantrel::test::foldAscii(base);
                EXPECT_EQ(vantrel::equalIgnoringAsciiCase(base, changed), want)
                    << "length " << length << " place " << k << " byte " << int(other);
                EXPECT_EQ(vantrel::equalIgnoringAsciiCase(changed, base), want)
                    << "length " << length << " place " << k << " byte " << int(other);
            }
        }
    }
}

// Every count up to past the widest block run, moved down by a few bytes into its own room and
// copied apart: the bytes arrive as memmove would put them, and no byte past them is written.
TEST(AddressBytes, CopyDownMovesEveryCount) {
    for (std::size_t count = 0; count <= 100; ++count) {
        for (const std::size_t shift : {0, 1, 7, 8, 15, 16, 17, 33, 64, 200}) {
            std::string buffer(count + 300, '#');
            for (std::size_t k = 0; k < buffer.size(); ++k) buffer[k] = static_cast<char>(k % 251);
            std::string want = buffer;
            const std::size_t from = 250, to = from - shift;
            std::memmove(want.data() + to, want.data() + from, count);
            vantrel::copyDown(buffer.data() + to, buffer.data() + from, count);
            EXPECT_EQ(buffer, want) << "count " << count << " shift " << shift;
        }
    }
}

}  // namespace
