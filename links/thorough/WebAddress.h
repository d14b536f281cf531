#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel {

// An absolute address as the URL standard parses and writes it. `href` is the whole address; the
// offsets cut it into its parts.
struct WebAddress {
    std::string href;
    std::size_t schemeEnd = 0;  // index of the ":" after the scheme (lower case)
    std::size_t pathStart = 0;  // where the path begins, after any "//" and authority
    std::size_t queryStart = std::string::npos;     // index of "?", npos without a query
    std::size_t fragmentStart = std::string::npos;  // index of "#", npos without a fragment
    bool special = false;                           // http, https, ws, wss, ftp or file
    bool hasAuthority = false;                      // "//" follows the scheme
    bool opaquePath = false;  // a path that is no list of segments ("tel:+123")

    std::string_view scheme() const { return std::string_view(href).substr(0, schemeEnd); }
    std::size_t pathEnd() const;
};

// Parses `input` against `base` (nullptr for none) into `out`, reusing its buffer, as the URL
// standard does: C0 controls and spaces around the input and tabs and line breaks inside it
// ignored, dot segments removed, non-ASCII and unsafe bytes percent-encoded as UTF-8, scheme and
// host in lower case, default ports dropped, IPv4 hosts in dotted form, other hosts with non-ASCII
// labels in Punycode (labels taken as written: no Unicode case mapping). Input is UTF-8. Returns
// false when the input is no valid address. Simplified from the standard: "file:" addresses are
// parsed like the other special schemes with an empty host allowed, and an IPv6 host is checked
// and lower-cased but not rewritten; spaces in opaque paths are percent-encoded as well.
bool parseWebAddress(std::string_view input, const WebAddress* base, WebAddress& out);

}  // namespace vantrel
