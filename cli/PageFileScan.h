#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "links/charset/PageCharset.h"
#include "links/scan/UniqueLinks.h"

namespace vantrel {

struct PageFileScan {
    UniqueLinks links;
    PageCharset charset;  // as detectPageCharset tells it for the page without a Content-Type
};

// The default scan of the saved page in file `name`, read a few MiB at a time: a huge page is
// never held whole, and the memory the kernel must clear for it stays a few MiB instead of the
// page's size. The character set is the one detectPageCharset gives without a Content-Type
// (the undeclared set falling back on that of `localeName`), except that UTF-8 stands in for an
// undeclared set that changes no byte of the output: when every address is ASCII and
// `nameCharset` is false. Nullopt for standard input ("-"), pipes, devices and files that
// report no size, which are to be read whole. Throws std::runtime_error naming the file when
// it cannot be read.
std::optional<PageFileScan> scanPageFile(const std::string& name, const std::string& pageAddress,
                                         std::string_view localeName, bool nameCharset);

// For a page that declares no character set: UTF-8, when it changes no byte of the output and
// the set is not to be named (`nameCharset`), that is when every address of `links` is ASCII,
// which reads the same in UTF-8 and in every set a page can fall back on. Nullopt when the set
// must be found from every byte of the page, a pass as rarely needed as it is costly.
std::optional<PageCharset> undeclaredStandIn(const UniqueLinks& links, bool nameCharset);

}  // namespace vantrel
