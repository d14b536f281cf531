#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "links/picture/PictureHeader.h"

namespace vantrel {

// Names are cut to this many bytes, their extension kept, leaving room for a number: under the
// 255 bytes of Linux file systems and the 255 UTF-16 units of Windows ones.
inline constexpr std::size_t kFileNameMaxBytes = 200;

// `text` with each %XX decoded; a % not followed by two hex digits stays as it is.
std::string percentDecoded(std::string_view text);

// A file name for a picture of `type` that the user wanted called `wanted` (percent-encoded or
// not), safe to create in a folder on Linux and on Windows: decoded, as UTF-8 (bytes that are no
// UTF-8 read as GB18030, the usual set of the pages it comes from), without path separators,
// control bytes or the characters Windows refuses, not . or .., not hidden, not a name Windows
// reserves (CON, NUL, COM1...), without trailing dots or spaces, at most kFileNameMaxBytes bytes,
// and with the extension of `type` where it has none or another picture type's (Unknown keeps
// the extension it has). Never empty.
std::string safeFileName(std::string_view wanted, PictureType type);

// "name (n).ext" for n of 2 or more; `name` itself for 1.
std::string numberedFileName(std::string_view name, unsigned number);

}  // namespace vantrel
