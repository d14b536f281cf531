#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "links/base/FoldTable.h"
#include "links/search/PosTextFrom.h"
#include "links/search/SearchKernel.h"
#include "tests/support/NaivePosTextFrom.h"
#include "tests/support/SupportedKernels.h"

namespace {

using namespace std::string_literals;

TEST(PosTextFrom, EdgeCases) {
    struct Case {
        std::string pattern, text;
        int offset, want;
    };
    const std::string srcText = "abcdeSRC=fg src=";
    const Case cases[] = {
        {"src=", srcText, 1, 6},
        {"src=", srcText, 7, 13},
        {"src=", srcText, 14, 0},
        {"src=", srcText, 0, 6},
        {"src=", srcText, -5, 6},
        {"src=", srcText, 13, 13},  // the last possible start
        {"", "abc", 1, 0},
        {"a", "", 1, 0},
        {"abcd", "abc", 1, 0},
        {"ABC", "xabc", 1, 2},
        {"1", "!1", 1, 2},
        {"[", "{[", 1, 2},  // 0x7B is not the lower case of 0x5B
        {"@", "`@", 1, 2},
        {"\xC9", "\xE9", 1, 1},
        {"\xDF", "\xFF", 1, 1},
        {"\xFF", "\xDF", 1, 1},
        {"\xA8", "\xB8", 1, 1},
        {"\x80", "\x90", 1, 1},
        {"\xB5", "\x95\xB5", 1, 2},  // the micro sign folds to nothing else
        {"\xB2", "\xB3", 1, 1},
        {"\xC2\xE9", "\xD6\xC2\xC9", 1, 2},  // matching from the second byte of a pair
        {"\0"s, "a\0b"s, 1, 2},
        {"a\0"s, "aa\0"s, 1, 2},
        {"\0"s, "abc", 1, 0},
        {"ab", "xxab", 2147483647, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PosTextFrom(c.pattern, c.text, c.offset), c.want)
            << "pattern '" << c.pattern << "' text '" << c.text << "' offset " << c.offset;
        for (const vantrel::SearchKernel* kernel : vantrel::test::supportedKernels()) {
            EXPECT_EQ(vantrel::posTextFromWith(*kernel, c.pattern, c.text, c.offset), c.want)
                << kernel->name << ": pattern '" << c.pattern << "' text '" << c.text << "' offset "
                << c.offset;
        }
    }
}

TEST(PosTextFrom, FoldTableHas73CaseFolds) {
    int folds = 0;
    for (int b = 0; b < 256; ++b) folds += vantrel::kFoldTable[b] != b;
    EXPECT_EQ(folds, 73);
}

// Across alphabet sizes, lengths and offsets that hit the vector blocks, their borders and the
// scalar tail, every kernel this processor runs answers exactly as the naive definition does.
TEST(PosTextFrom, EveryKernelAgreesWithNaiveDefinition) {
    for (const vantrel::SearchKernel* kernel : vantrel::test::supportedKernels()) {
        SCOPED_TRACE(kernel->name);
        std::mt19937 random(20101016);
        const std::string alphabets[] = {
            "aA",
            "<imgIMGsrc=SRC\"' ",
            "\xE0\xC0\xB8\xA8\xB5\x00zZ"s,
            "ab",
        };
        long checked = 0;
        for (int round = 0; round < 20000; ++round) {
            const std::string& alphabet = alphabets[round % std::size(alphabets)];
            std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
            const std::size_t textLength =
                std::uniform_int_distribution<std::size_t>(0, 200)(random);
            const std::size_t patternLength =
                std::uniform_int_distribution<std::size_t>(0, 6)(random);
            std::string text, pattern;
            for (std::size_t i = 0; i < textLength; ++i) text += alphabet[pick(random)];
            for (std::size_t i = 0; i < patternLength; ++i) pattern += alphabet[pick(random)];
            if (!text.empty() && patternLength > 0 && round % 3 == 0) {
                // Plant a match so that long patterns are found too.
                const std::size_t at =
                    std::uniform_int_distribution<std::size_t>(0, textLength)(random);
                text.insert(std::min(at, text.size()), pattern);
            }
            for (int offset :
                 {-1, 0, 1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, static_cast<int>(text.size())}) {
                ASSERT_EQ(vantrel::posTextFromWith(*kernel, pattern, text, offset),
                          vantrel::test::naivePosTextFrom(pattern, text, offset))
                    << "pattern '" << pattern << "' text '" << text << "' offset " << offset;
                ++checked;
            }
        }
        EXPECT_GT(checked, 200000);
    }
}

TEST(PosTextFrom, FindsEveryOccurrenceInLargeText) {
    std::string text(100000, 'x');
    for (std::size_t i = 7; i + 4 <= text.size(); i += 997)
        text.replace(i, 4, i % 2 ? "<IMG" : "<img");
    for (const vantrel::SearchKernel* kernel : vantrel::test::supportedKernels()) {
        int position = 0, found = 0;
        while ((position = vantrel::posTextFromWith(*kernel, "<img", text, position + 1)) != 0) {
            ASSERT_EQ((position - 1 - 7) % 997, 0) << kernel->name << " " << position;
            ++found;
        }
        EXPECT_EQ(found, static_cast<int>((text.size() - 4 - 7) / 997 + 1)) << kernel->name;
    }
}

// The table: fastest first, every name its own, the plain loops last and runnable anywhere. On
// x86 the SSE2 row runs on every processor of the architecture.
TEST(SearchKernels, TableEndsInThePlainLoops) {
    const auto kernels = vantrel::searchKernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ(kernels.back()->name, "scalar");
    EXPECT_TRUE(kernels.back()->supported());
    std::set<std::string> names;
    for (const vantrel::SearchKernel* kernel : kernels) {
        EXPECT_TRUE(names.insert(kernel->name).second) << kernel->name;
    }
#if defined(__x86_64__)
    EXPECT_TRUE(names.contains("sse2") && names.contains("avx2") && names.contains("avx512"));
    std::set<std::string> supported;
    for (const vantrel::SearchKernel* kernel : vantrel::test::supportedKernels()) {
        supported.insert(kernel->name);
    }
    EXPECT_TRUE(supported.contains("sse2"));
#endif
}

bool never() { return false; }
bool always() { return true; }

// A pinned kernel is taken when the processor runs it; otherwise the first supported row serves
// and the reason is given.
TEST(SearchKernels, PickHonoursTheForcedName) {
    const auto& scalar = *vantrel::searchKernels().back();
    const vantrel::SearchKernel missing = {"wide", never, scalar.find, scalar.findValueEnd};
    const vantrel::SearchKernel present = {"narrow", always, scalar.find, scalar.findValueEnd};
    const vantrel::SearchKernel* rows[] = {&missing, &present, &scalar};
    struct Case {
        const char* forced;
        const char* want;
        std::string warningPart;  // empty: no warning
    };
    const Case cases[] = {
        {nullptr, "narrow", ""},
        {"", "narrow", ""},
        {"scalar", "scalar", ""},
        {"narrow", "narrow", ""},
        {"wide", "narrow",
         "VANTREL_FORCE_KERNEL=wide: not supported by this processor; using narrow"},
        {"SCALAR", "narrow", "no such kernel (known: wide, narrow, scalar); using narrow"},
        {"avx9", "narrow", "VANTREL_FORCE_KERNEL=avx9: no such kernel"},
    };
    for (const auto& c : cases) {
        std::string warning;
        const vantrel::SearchKernel& picked = vantrel::pickSearchKernel(c.forced, rows, warning);
        const std::string forced = c.forced ? c.forced : "(unset)";
        EXPECT_STREQ(picked.name, c.want) << forced;
        if (c.warningPart.empty()) {
            EXPECT_EQ(warning, "") << forced;
        } else {
            EXPECT_NE(warning.find(c.warningPart), std::string::npos) << forced << ": " << warning;
        }
    }
}

}  // namespace
