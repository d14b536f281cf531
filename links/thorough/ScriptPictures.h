#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The picture addresses a <script> names, as text: absolute http and https addresses, escapes
// decoded, not yet parsed. Read as
//  - structured data (`type` application/ld+json): JSON whose image, thumbnailUrl and contentUrl
//    members (strings, arrays of them, objects with a url) and the url of each ImageObject give
//    their addresses whatever they end in, and whose other strings are searched as below;
//  - other JSON (a type naming json, or text that is a JSON value: __NEXT_DATA__, state blobs):
//    each string;
//  - anything else (inline scripts, Nuxt's state, templates): each string literal, "..." '...'
//    or `...`, with the escapes of JavaScript decoded; comments skipped (regular expressions are
//    read as code).
// A string is searched for every "http://" or "https://" in it, to the first byte that ends an
// address in text (space, quote, <, >, brackets, a backslash, &quot;); a string that still holds
// escapes (JSON inside a string) is decoded once more first. `out` gets the candidates in order,
// for the caller to keep those that name pictures (PictureAddress.h) or that structured data
// marks as images (`image`). A hostile text costs time and memory linear in its size.
struct ScriptAddress {
    std::string text;
    bool image = false;
};
void appendScriptAddresses(std::string_view text, std::string_view type,
                           std::vector<ScriptAddress>& out);

// Whether a <script type> names structured data (application/ld+json, any case).
bool isStructuredDataType(std::string_view type);

}  // namespace vantrel
