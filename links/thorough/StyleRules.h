#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "links/thorough/CssUrls.h"

namespace vantrel {

// What a rule's selector asks of the element it styles, read from the rightmost compound
// selector of one selector of its list: tag name (lower case, empty for any), id, classes and
// attribute names (lower case). Pseudo-classes and -elements are passed over, except those of a
// page at rest no element has (:hover, :focus, :active...), which make the selector match none.
struct ElementPattern {
    std::string tag;
    std::string id;
    std::vector<std::string> classes;
    std::vector<std::string> attributes;
};

// The patterns of a selector list, one per selector that can match.
std::vector<ElementPattern> rightmostCompounds(std::string_view selectors);

// A start tag as patterns see it: its name, its id and class values (decoded), and its text from
// the name to the ">" to look for other attribute names in.
struct ElementFacts {
    std::string_view tag;
    std::string_view id;
    std::string_view classes;
    std::string_view source;
};

bool matches(const ElementPattern& pattern, const ElementFacts& element);

// The backgrounds of <style> sheets that wait for an element their rule matches: a browser
// shows a background only on an element. Found through their pattern's id, else a class, else
// the tag, so that an element costs a few look-ups however many rules wait.
class StyleRules {
public:
    // The backgrounds of a sheet at `position` whose @media holds on the screen.
    void add(const std::vector<SheetBackground>& backgrounds, std::uint64_t position);
    bool empty() const { return m_waiting == 0; }

    // Each waiting background that `element` matches leaves the list: appended to `shown`.
    struct Shown {
        std::string url;
        std::uint64_t position;
    };
    void match(const ElementFacts& element, std::vector<Shown>& shown);
    // The backgrounds whose patterns ask for html, head or body alone, which every page has.
    void matchDocumentElements(std::vector<Shown>& shown);
    // The position of the last sheet with a background still waiting.
    std::uint64_t lastWaitingPosition() const;

private:
    struct Waiting {
        ElementPattern pattern;
        std::size_t background;
    };
    struct Background {
        std::string url;
        std::uint64_t position;
        bool shown = false;
    };
    void tryAll(const std::vector<std::size_t>* candidates, const ElementFacts& element,
                std::vector<Shown>& shown);
    void show(std::size_t background, std::vector<Shown>& shown);

    std::vector<Background> m_backgrounds;
    std::vector<Waiting> m_patterns;
    std::unordered_map<std::string, std::vector<std::size_t>> m_byId, m_byClass, m_byTag;
    std::vector<std::size_t> m_anyElement;
    std::size_t m_waiting = 0;  // backgrounds not shown yet
};

}  // namespace vantrel
