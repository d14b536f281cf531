#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "links/page/PageScan.h"
#include "listing/FilterList.h"

namespace vantrel {

// Output that did not reach its file: errno of the failed write.
struct WriteError {
    int error;
};

// Puts on each standard stream that was closed before the program started a descriptor that
// refuses its use (/dev/null opened the other way round), so that no file or socket opened later
// takes the stream's number: the output would go into it, and the closed stream pass unnoticed.
// Does nothing on Windows.
void holdClosedStandardStreams();

// Throws WriteError once `out` has failed. Called right after each write, while errno still
// tells why: a full disk must not pass for success.
void checkWritten(std::ostream& out);

// The writers below flush `out` at their end and throw WriteError when a write fails.
void writeText(std::string_view text, std::ostream& out);

// Each address of `page` (as PageScan::address gives it) or each of `lines`, on a line of its own.
void writeLines(const PageScan& page, std::ostream& out);
void writeLines(const std::vector<std::string>& lines, std::ostream& out);

// One JSON object per line for each address that passes `filter` (all without one): the page
// address `pageAddress`, the address and the 1-based position of its tag in the page, for a
// thorough scan where it came from ("from": "img data-src", "json-ld"...), flagged when a string
// had bytes that are no UTF-8. For a list of `addresses` the page and the position are null.
// With `originals` (by thumbnail address, from --full-size) an address that has one is written
// as its original, and "thumbnail" names it.
using Originals = std::map<std::string, std::string, std::less<>>;
void writeJsonLines(const PageScan& page, std::string_view pageAddress, const FilterList* filter,
                    std::ostream& out, const Originals* originals = nullptr);
void writeJsonLines(const std::vector<std::string>& addresses, const FilterList* filter,
                    std::ostream& out, const Originals* originals = nullptr);

// How many addresses of a thorough scan came from each origin, in order of first appearance:
// "img src 12, a href 3, script 40"; empty for the default scan.
std::string originCounts(const PageScan& page);

}  // namespace vantrel
