#pragma once

#include <string>
#include <string_view>

#include "links/charset/Charset.h"
#include "links/scan/UniqueLinks.h"

namespace vantrel {

// Thorough mode: the pictures a browser would show. The page is tokenized as the HTML standard
// does (attribute names in any case, quoted and unquoted values, character references decoded,
// comments and <!...> skipped; the text of script, style, textarea, title, xmp, iframe, noembed
// and noframes is not searched for tags, that of noscript is). In document order it lists:
//  - each <img>: its largest srcset candidate (by w descriptor, else x; none counts as 1x), from
//    srcset, data-srcset and data-lazy-srcset together; else the first of data-src,
//    data-original, data-lazy-src, data-lazy, data-url, data-hi-res-src, data-full-src; else
//    src. Values that give no address are passed over; one address per <img>;
//  - each <source> inside <picture>: its largest srcset (or data-srcset) candidate;
//  - each <a href> whose path ends in .jpg, .jpeg, .png, .gif, .bmp, .webp or .avif (any case);
//  - <meta property="og:image">, <meta name="twitter:image">, <link rel="image_src">;
//  - <input type="image" src>, <video poster>, SVG <image href> (else xlink:href);
//  - url(...) of background and background-image declarations in style attributes (after the
//    element's own address) and <style> elements.
// Values are resolved as the URL standard does (see WebAddress.h) against the first <base href>,
// else against `pageAddress`, the page's final address (its user information left out); data:,
// javascript:, mailto:, about: and blob: values and values that do not parse are dropped. An
// address seen before (it is written with scheme and host in lower case) is dropped. The result
// holds only ASCII without blanks; each address has as its position the 1-based position of the
// start tag that named it (for CSS in a <style> element, that of the <style>). Values are read in
// the page's `charset` (see PageCharset.h); markup itself is found on the bytes, which every
// character set that pages may use keeps ASCII.
UniqueLinks scanThoroughImageLinks(const std::string& pageAddress, std::string_view page,
                                   const Charset& charset);

}  // namespace vantrel
