#include "links/thorough/StyleRules.h"

#include <algorithm>

#include "links/base/AsciiText.h"

namespace vantrel {
namespace {

// Pseudo-classes that no element of a page at rest, with no one pointing or typing, has.
constexpr std::string_view kNeverAtRest[] = {"hover",        "focus",   "active",
                                             "focus-within", "visited", "focus-visible",
                                             "target",       "checked", "-moz-focusring"};

bool isIdentByte(char c) {
    return isAsciiAlphanumeric(c) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// An identifier at `at` (escapes taken as the byte they escape), `at` moved past it.
std::string readIdent(std::string_view text, std::size_t& at) {
    std::string out;
    while (at < text.size()) {
        if (text[at] == '\\' && at + 1 < text.size()) {
            out.push_back(text[at + 1]);
            at += 2;
        } else if (isIdentByte(text[at])) {
            out.push_back(text[at++]);
        } else {
            break;
        }
    }
    return out;
}

std::string lowered(std::string text) {
    for (char& c : text) c = lowerAscii(c);
    return text;
}

// Past the bracket or parenthesis group that opens at `at`.
std::size_t skipGroup(std::string_view text, std::size_t at) {
    const char open = text[at], close = open == '[' ? ']' : ')';
    int depth = 0;
    for (; at < text.size(); ++at) {
        if (text[at] == '"' || text[at] == '\'') {
            const std::size_t end = text.find(text[at], at + 1);
            at = end == std::string_view::npos ? text.size() - 1 : end;
        } else if (text[at] == open) {
            ++depth;
        } else if (text[at] == close && --depth == 0) {
            return at + 1;
        }
    }
    return text.size();
}

// Where the rightmost compound of a complex selector starts.
std::size_t rightmostStart(std::string_view selector) {
    std::size_t start = 0;
    for (std::size_t at = 0; at < selector.size();) {
        const char c = selector[at];
        if (c == '[' || c == '(') {
            at = skipGroup(selector, at);
        } else if (c == '\\') {
            at += 2;
        } else if (isAsciiWhite(c) || c == '>' || c == '+' || c == '~') {
            ++at;
            start = at;
        } else {
            ++at;
        }
    }
    return std::min(start, selector.size());
}

// False when the compound can match no element at rest.
bool parseCompound(std::string_view compound, ElementPattern& pattern) {
    std::size_t at = 0;
    if (at < compound.size() && compound[at] == '*') {
        ++at;
    } else if (at < compound.size() && isIdentByte(compound[at])) {
        pattern.tag = lowered(readIdent(compound, at));
    }
    while (at < compound.size()) {
        const char c = compound[at];
        if (c == '#') {
            ++at;
            pattern.id = readIdent(compound, at);
        } else if (c == '.') {
            ++at;
            pattern.classes.push_back(readIdent(compound, at));
        } else if (c == '[') {
            const std::size_t end = skipGroup(compound, at);
            std::size_t nameAt = at + 1;
            while (nameAt < end && isAsciiWhite(compound[nameAt])) ++nameAt;
            std::string name = lowered(readIdent(compound, nameAt));
            if (!name.empty()) pattern.attributes.push_back(std::move(name));
            at = end;
        } else if (c == ':') {
            ++at;
            const bool element = at < compound.size() && compound[at] == ':';
            if (element) ++at;
            const std::string name = lowered(readIdent(compound, at));
            if (!element) {
                for (const std::string_view never : kNeverAtRest) {
                    if (name == never) return false;
                }
                if (name == "root") pattern.tag = "html";
            }
            if (at < compound.size() && compound[at] == '(') at = skipGroup(compound, at);
        } else {
            return !pattern.tag.empty() || !pattern.id.empty() || !pattern.classes.empty() ||
                   at > 0;  // a namespace or other syntax: what was read stands
        }
    }
    return true;
}

bool hasAttributeNamed(std::string_view source, std::string_view lowerName) {
    for (std::size_t at = 1; at + lowerName.size() <= source.size(); ++at) {
        if (!isAsciiWhite(source[at - 1]) && source[at - 1] != '"' && source[at - 1] != '\'')
            continue;
        if (!equalsAsciiNoCase(source.substr(at, lowerName.size()), lowerName)) continue;
        const std::size_t after = at + lowerName.size();
        if (after == source.size() || isAsciiWhite(source[after]) || source[after] == '=' ||
            source[after] == '/' || source[after] == '>')
            return true;
    }
    return false;
}

bool hasClass(std::string_view classes, std::string_view wanted) {
    for (std::size_t at = 0; at < classes.size();) {
        while (at < classes.size() && isAsciiWhite(classes[at])) ++at;
        std::size_t end = at;
        while (end < classes.size() && !isAsciiWhite(classes[end])) ++end;
        if (end > at && classes.substr(at, end - at) == wanted) return true;
        at = end;
    }
    return false;
}

}  // namespace

std::vector<ElementPattern> rightmostCompounds(std::string_view selectors) {
    std::vector<ElementPattern> patterns;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= selectors.size();) {
        if (at < selectors.size() && (selectors[at] == '[' || selectors[at] == '(')) {
            at = skipGroup(selectors, at);
            continue;
        }
        if (at == selectors.size() || selectors[at] == ',') {
            std::string_view selector = selectors.substr(start, at - start);
            while (!selector.empty() && isAsciiWhite(selector.back())) selector.remove_suffix(1);
            while (!selector.empty() && isAsciiWhite(selector.front())) selector.remove_prefix(1);
            if (!selector.empty()) {
                ElementPattern pattern;
                if (parseCompound(selector.substr(rightmostStart(selector)), pattern))
                    patterns.push_back(std::move(pattern));
            }
            start = at + 1;
        }
        ++at;
    }
    return patterns;
}

bool matches(const ElementPattern& pattern, const ElementFacts& element) {
    if (!pattern.tag.empty() && !equalsAsciiNoCase(element.tag, pattern.tag)) return false;
    if (!pattern.id.empty() && element.id != pattern.id) return false;
    for (const std::string& name : pattern.classes) {
        if (!hasClass(element.classes, name)) return false;
    }
    for (const std::string& name : pattern.attributes) {
        if (name == "id"      ? element.id.data() == nullptr
            : name == "class" ? element.classes.data() == nullptr
                              : !hasAttributeNamed(element.source, name))
            return false;
    }
    return true;
}

void StyleRules::add(const std::vector<SheetBackground>& backgrounds, std::uint64_t position) {
    for (const SheetBackground& background : backgrounds) {
        if (!background.mediaHolds || background.selectors.empty()) continue;
        std::vector<ElementPattern> patterns = rightmostCompounds(background.selectors);
        if (patterns.empty()) continue;
        const std::size_t index = m_backgrounds.size();
        m_backgrounds.push_back({background.url, position});
        ++m_waiting;
        for (ElementPattern& pattern : patterns) {
            const std::size_t at = m_patterns.size();
            if (!pattern.id.empty()) {
                m_byId[pattern.id].push_back(at);
            } else if (!pattern.classes.empty()) {
                m_byClass[pattern.classes.front()].push_back(at);
            } else if (!pattern.tag.empty()) {
                m_byTag[pattern.tag].push_back(at);
            } else {
                m_anyElement.push_back(at);
            }
            m_patterns.push_back({std::move(pattern), index});
        }
    }
}

void StyleRules::show(std::size_t background, std::vector<Shown>& shown) {
    Background& entry = m_backgrounds[background];
    if (entry.shown) return;
    entry.shown = true;
    --m_waiting;
    shown.push_back({entry.url, entry.position});
}

void StyleRules::tryAll(const std::vector<std::size_t>* candidates, const ElementFacts& element,
                        std::vector<Shown>& shown) {
    if (candidates == nullptr) return;
    for (const std::size_t at : *candidates) {
        const Waiting& waiting = m_patterns[at];
        if (!m_backgrounds[waiting.background].shown && matches(waiting.pattern, element))
            show(waiting.background, shown);
    }
}

void StyleRules::match(const ElementFacts& element, std::vector<Shown>& shown) {
    const auto find = [](const auto& map, std::string_view key) {
        const auto found = map.find(std::string(key));
        return found == map.end() ? nullptr : &found->second;
    };
    if (!element.id.empty() && !m_byId.empty()) tryAll(find(m_byId, element.id), element, shown);
    if (!element.classes.empty() && !m_byClass.empty()) {
        const std::string_view classes = element.classes;
        for (std::size_t at = 0; at < classes.size();) {
            while (at < classes.size() && isAsciiWhite(classes[at])) ++at;
            std::size_t end = at;
            while (end < classes.size() && !isAsciiWhite(classes[end])) ++end;
            if (end > at) tryAll(find(m_byClass, classes.substr(at, end - at)), element, shown);
            at = end;
        }
    }
    if (!m_byTag.empty()) {
        std::string tag(element.tag);
        for (char& c : tag) c = lowerAscii(c);
        tryAll(find(m_byTag, tag), element, shown);
    }
    tryAll(&m_anyElement, element, shown);
}

void StyleRules::matchDocumentElements(std::vector<Shown>& shown) {
    for (const Waiting& waiting : m_patterns) {
        const ElementPattern& p = waiting.pattern;
        if ((p.tag == "html" || p.tag == "head" || p.tag == "body") && p.id.empty() &&
            p.classes.empty() && p.attributes.empty())
            show(waiting.background, shown);
    }
}

std::uint64_t StyleRules::lastWaitingPosition() const {
    std::uint64_t last = 0;
    for (const Background& background : m_backgrounds) {
        if (!background.shown) last = std::max(last, background.position);
    }
    return last;
}

}  // namespace vantrel
