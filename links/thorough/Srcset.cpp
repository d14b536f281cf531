#include "links/thorough/Srcset.h"

#include <charconv>
#include <string>

#include "links/base/AsciiText.h"

namespace vantrel {
namespace {

bool isNonNegativeInteger(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!isAsciiDigit(c)) return false;
    }
    return true;
}

// The standard's valid floating-point number: -?(d+|d+.d+|.d+)([eE][+-]?d+)?
bool isFloatingPointNumber(std::string_view text) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && isAsciiDigit(text[i])) ++i;
        return i > start;
    };
    if (i < text.size() && text[i] == '-') ++i;
    const bool whole = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    } else if (!whole) {
        return false;
    }
    if (i < text.size() && lowerAscii(text[i]) == 'e') {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == text.size();
}

double numberOf(std::string_view text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The descriptors of one candidate, as the standard's descriptor parser judges them.
bool applyDescriptors(const std::vector<std::string_view>& descriptors,
                      SrcsetCandidate& candidate) {
    bool width = false, density = false, height = false;
    for (const std::string_view descriptor : descriptors) {
        const char kind = descriptor.back();
        const std::string_view value = descriptor.substr(0, descriptor.size() - 1);
        if (kind == 'w' && isNonNegativeInteger(value)) {
            if (width || density) return false;
            candidate.width = numberOf(value);
            if (candidate.width == 0) return false;
            width = true;
        } else if (kind == 'x' && isFloatingPointNumber(value)) {
            if (width || density || height) return false;
            candidate.density = numberOf(value);
            if (candidate.density < 0) return false;
            density = true;
        } else if (kind == 'h' && isNonNegativeInteger(value)) {
            if (height || density) return false;
            if (numberOf(value) == 0) return false;
            height = true;
        } else {
            return false;
        }
    }
    return !height || width;
}

}  // namespace

void parseSrcset(std::string_view srcset, std::vector<SrcsetCandidate>& candidates) {
    std::size_t at = 0;
    std::vector<std::string_view> descriptors;
    while (true) {
        while (at < srcset.size() && (isAsciiWhite(srcset[at]) || srcset[at] == ',')) ++at;
        if (at >= srcset.size()) return;
        const std::size_t urlStart = at;
        while (at < srcset.size() && !isAsciiWhite(srcset[at])) ++at;
        SrcsetCandidate candidate;
        candidate.url = srcset.substr(urlStart, at - urlStart);
        descriptors.clear();
        if (candidate.url.ends_with(',')) {
            while (candidate.url.ends_with(',')) candidate.url.remove_suffix(1);
        } else {
            // The descriptor tokenizer: commas inside parentheses belong to the descriptor.
            while (at < srcset.size() && isAsciiWhite(srcset[at])) ++at;
            std::size_t start = at;
            bool inParens = false;
            for (;; ++at) {
                if (at >= srcset.size()) {
                    if (at > start) descriptors.push_back(srcset.substr(start, at - start));
                    break;
                }
                const char c = srcset[at];
                if (inParens) {
                    if (c == ')') inParens = false;
                } else if (isAsciiWhite(c)) {
                    if (at > start) descriptors.push_back(srcset.substr(start, at - start));
                    while (at + 1 < srcset.size() && isAsciiWhite(srcset[at + 1])) ++at;
                    start = at + 1;
                } else if (c == ',') {
                    if (at > start) descriptors.push_back(srcset.substr(start, at - start));
                    ++at;
                    break;
                } else if (c == '(') {
                    inParens = true;
                }
            }
        }
        if (applyDescriptors(descriptors, candidate)) candidates.push_back(candidate);
    }
}

}  // namespace vantrel
