#include "bench/FloodPage.h"

#include <random>

namespace vantrel::bench {
namespace {

// 24 bytes, so that the stages fill whole 8-byte words.
constexpr std::string_view kPrefix = "http://flood.example/p/_";

// The second form flips the top bit of the first word (byte 7) and, in the second word, that
// bit and the one the shift by 29 copies it to (bytes 7 and 4). Digits and 0xB0 are value
// bytes without case.
constexpr std::string_view kStageForms[2] = {
    "00000000"
    "00000000",
    "0000000\xB0"
    "0000400\xB0"};

std::string pageOf(int stages, auto&& addressAt) {
    std::string page = "<html><body>\n";
    for (std::size_t i = 0; i < (std::size_t{1} << stages); ++i) {
        page += "<img src=\"" + addressAt(i) + "\">\n";
    }
    return page + "</body></html>\n";
}

}  // namespace

std::string makeFloodPage(int stages) {
    return pageOf(stages, [stages](std::size_t i) {
        std::string address(kPrefix);
        for (int s = 0; s < stages; ++s) address += kStageForms[(i >> s) & 1];
        return address;
    });
}

std::string makeRandomPage(int stages) {
    std::mt19937 random(7);
    constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_-";
    return pageOf(stages, [&](std::size_t) {
        std::string address(kPrefix);
        for (int s = 0; s < 16 * stages; ++s) address += kAlphabet[random() % kAlphabet.size()];
        return address;
    });
}

}  // namespace vantrel::bench
