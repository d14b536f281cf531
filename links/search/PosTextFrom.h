#pragma once

#include <string_view>

// First position (1-based) at or after `offset` where `pattern` occurs in `text`, ignoring the
// letter case of ASCII and Windows-1251 Cyrillic letters; 0 when there is none. Offsets below 1
// count as 1; an empty pattern or text gives 0. NUL bytes are ordinary bytes.
int PosTextFrom(std::string_view pattern, std::string_view text, int offset);
