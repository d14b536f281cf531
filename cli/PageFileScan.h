#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "links/PageCharset.h"
#include "links/UniqueLinks.h"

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

// Whether no address of `links` has a byte of 0x80 or above.
bool allAscii(const UniqueLinks& links);

}  // namespace vantrel
