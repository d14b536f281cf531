#include "links/thorough/CssMedia.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "links/base/AsciiText.h"

namespace vantrel {
namespace {

// The screen the queries are asked of.
constexpr double kWidth = 1920, kHeight = 1080, kPixelRatio = 1, kColorBits = 8;

struct Keyword {
    std::string_view feature, value;
};
// Features that name a keyword, with the one this screen has.
constexpr Keyword kKeywords[] = {
    {"orientation", "landscape"},
    {"prefers-color-scheme", "light"},
    {"prefers-reduced-motion", "no-preference"},
    {"prefers-contrast", "no-preference"},
    {"prefers-reduced-transparency", "no-preference"},
    {"hover", "hover"},
    {"any-hover", "hover"},
    {"pointer", "fine"},
    {"any-pointer", "fine"},
    {"display-mode", "browser"},
    {"forced-colors", "none"},
    {"inverted-colors", "none"},
    {"update", "fast"},
    {"color-gamut", "srgb"},
    {"overflow-block", "scroll"},
    {"overflow-inline", "scroll"},
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isAsciiWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && isAsciiWhite(text.back())) text.remove_suffix(1);
    return text;
}

// Splits at the `separator` bytes outside parentheses.
std::vector<std::string_view> splitTop(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '(') ++depth;
        if (text[at] == ')' && depth > 0) --depth;
        if (text[at] == separator && depth == 0) {
            parts.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

// A length in px, a resolution in dppx, a ratio or a bare number; false for anything else.
bool numberOf(std::string_view text, double& out) {
    text = trimmed(text);
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        double a = 0, b = 0;
        if (!numberOf(text.substr(0, slash), a) || !numberOf(text.substr(slash + 1), b) || b == 0)
            return false;
        out = a / b;
        return true;
    }
    const std::string number(text);
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (end == number.c_str()) return false;
    const std::string_view unit = std::string_view(number).substr(end - number.c_str());
    if (unit.empty() || unit == "px" || unit == "dppx" || unit == "x") {
        out = value;
    } else if (unit == "em" || unit == "rem") {
        out = value * 16;
    } else if (unit == "dpi") {
        out = value / 96;
    } else if (unit == "dpcm") {
        out = value * 2.54 / 96;
    } else {
        return false;
    }
    return true;
}

// The screen's value of a numeric feature (without min- or max-); false for none.
bool screenValue(std::string_view feature, double& out) {
    if (feature.starts_with("-webkit-")) feature.remove_prefix(8);
    if (feature == "width" || feature == "device-width") {
        out = kWidth;
    } else if (feature == "height" || feature == "device-height") {
        out = kHeight;
    } else if (feature == "aspect-ratio" || feature == "device-aspect-ratio") {
        out = kWidth / kHeight;
    } else if (feature == "resolution" || feature == "device-pixel-ratio") {
        out = kPixelRatio;
    } else if (feature == "color") {
        out = kColorBits;
    } else if (feature == "monochrome" || feature == "grid" || feature == "color-index") {
        out = 0;
    } else {
        return false;
    }
    return true;
}

bool compare(double a, std::string_view op, double b) {
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    return a == b;
}

std::string_view flipped(std::string_view op) {
    if (op == "<") return ">";
    if (op == "<=") return ">=";
    if (op == ">") return "<";
    if (op == ">=") return "<=";
    return op;
}

// Splits "a <= b" at its comparison; false when there is none.
bool splitComparison(std::string_view text, std::string_view& left, std::string_view& op,
                     std::string_view& right) {
    const std::size_t at = text.find_first_of("<>=");
    if (at == std::string_view::npos) return false;
    const std::size_t length =
        at + 1 < text.size() && text[at + 1] == '=' && text[at] != '=' ? 2 : 1;
    left = trimmed(text.substr(0, at));
    op = text.substr(at, length);
    right = trimmed(text.substr(at + length));
    return true;
}

bool featureHolds(std::string_view feature) {
    feature = trimmed(feature);
    if (const std::size_t colon = feature.find(':'); colon != std::string_view::npos) {
        std::string_view name = trimmed(feature.substr(0, colon));
        const std::string_view value = trimmed(feature.substr(colon + 1));
        for (const Keyword& keyword : kKeywords) {
            if (name == keyword.feature) return value == keyword.value;
        }
        std::string_view op = "=";
        if (name.starts_with("-webkit-")) name.remove_prefix(8);
        if (name.starts_with("min-")) {
            op = ">=";
            name.remove_prefix(4);
        } else if (name.starts_with("max-")) {
            op = "<=";
            name.remove_prefix(4);
        }
        double screen = 0, asked = 0;
        return screenValue(name, screen) && numberOf(value, asked) && compare(screen, op, asked);
    }
    std::string_view left, op, right;
    if (splitComparison(feature, left, op, right)) {
        std::string_view secondOp, third;
        std::string_view middle = right;
        if (splitComparison(right, middle, secondOp, third)) {
            // "400px <= width < 700px"
            double low = 0, high = 0, screen = 0;
            return numberOf(left, low) && screenValue(middle, screen) && numberOf(third, high) &&
                   compare(low, op, screen) && compare(screen, secondOp, high);
        }
        double screen = 0, asked = 0;
        if (screenValue(left, screen) && numberOf(right, asked)) return compare(screen, op, asked);
        if (screenValue(right, screen) && numberOf(left, asked))
            return compare(screen, flipped(op), asked);
        return false;
    }
    // A feature alone holds where its value is not zero or none.
    for (const Keyword& keyword : kKeywords) {
        if (feature == keyword.feature) return keyword.value != "none";
    }
    double screen = 0;
    return screenValue(feature, screen) && screen != 0;
}

bool conditionHolds(std::string_view condition);

// "(...)" or "not (...)", then any "and"/"or" and further parts, left to right.
bool conditionHolds(std::string_view condition) {
    condition = trimmed(condition);
    bool result = true;
    std::string_view joiner = "and";
    bool first = true;
    while (!condition.empty()) {
        bool negate = false;
        if (condition.starts_with("not") && condition.size() > 3 &&
            (isAsciiWhite(condition[3]) || condition[3] == '(')) {
            negate = true;
            condition = trimmed(condition.substr(3));
        }
        if (condition.empty() || condition.front() != '(') return false;
        int depth = 0;
        std::size_t close = 0;
        for (; close < condition.size(); ++close) {
            if (condition[close] == '(') ++depth;
            if (condition[close] == ')' && --depth == 0) break;
        }
        if (close >= condition.size()) return false;
        const std::string_view inner = trimmed(condition.substr(1, close - 1));
        bool holds = inner.starts_with("(") || inner.starts_with("not ") ? conditionHolds(inner)
                                                                         : featureHolds(inner);
        if (negate) holds = !holds;
        result = first ? holds : joiner == "and" ? (result && holds) : (result || holds);
        first = false;
        condition = trimmed(condition.substr(close + 1));
        if (condition.empty()) break;
        const std::size_t word = condition.find_first_of(" \t\n\r\f(");
        joiner = condition.substr(0, word);
        if (joiner != "and" && joiner != "or") return false;
        condition = trimmed(condition.substr(joiner.size()));
    }
    return result;
}

bool queryHolds(std::string_view query) {
    query = trimmed(query);
    if (query.empty()) return true;
    bool negate = false;
    if (query.front() != '(') {
        std::size_t end = query.find_first_of(" \t\n\r\f(");
        std::string_view word = query.substr(0, end);
        if (word == "not" || word == "only") {
            negate = word == "not";
            query = trimmed(query.substr(word.size()));
            end = query.find_first_of(" \t\n\r\f(");
            word = query.substr(0, end);
        }
        if (query.front() != '(') {
            const bool typeHolds = word == "all" || word == "screen";
            query = trimmed(query.substr(word.size()));
            if (query.starts_with("and")) {
                query = trimmed(query.substr(3));
            } else if (!query.empty()) {
                return false;  // a broken query holds for no one
            }
            const bool holds = typeHolds && (query.empty() || conditionHolds(query));
            return negate ? !holds : holds;
        }
    }
    const bool holds = conditionHolds(query);
    return negate ? !holds : holds;
}

}  // namespace

bool mediaHoldsOnScreen(std::string_view query) {
    std::string lower;
    for (const char c : query) lower.push_back(lowerAscii(c));
    if (trimmed(lower).empty()) return true;
    for (const std::string_view part : splitTop(lower, ',')) {
        if (queryHolds(part)) return true;
    }
    return false;
}

}  // namespace vantrel
