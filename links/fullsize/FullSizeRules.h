#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One known thumbnail form: the site or service it belongs to, and how an address of that form is
// rewritten to the address of its original.
struct FullSizeRule {
    std::string_view name;
    std::string_view pattern;      // an ECMAScript regular expression over the whole address
    std::string_view replacement;  // with $1, $2... for the pattern's groups
};

// The rules, each at most once, in the order they are tried.
std::span<const FullSizeRule> fullSizeRules();

// What the rules make of a thumbnail's address: the address its original may have, and the names
// of the rules that rewrote it.
struct FullSizeGuess {
    std::string address;
    std::vector<std::string_view> rules;
};

// The original's address as every rule whose pattern matches rewrites it, in turn; nullopt when no
// rule changes `address`. A guess only: nothing is fetched. Addresses past kFullSizeMaxAddress
// bytes are left alone, which bounds the time a hostile address costs; the stack it needs stays
// the same whatever the address holds.
inline constexpr std::size_t kFullSizeMaxAddress = 2048;
std::optional<FullSizeGuess> guessFullSize(std::string_view address);

}  // namespace vantrel
