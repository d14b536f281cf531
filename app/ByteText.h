#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

#include "app/TextLines.h"
#include "links/charset/Charset.h"
#include "links/scan/UniqueLinks.h"

namespace vantrel {

// Addresses are bytes in the core and text in the window. The window hands the core UTF-8, and
// what the core hands back (addresses decoded from their page, code lines built from UTF-8) is
// UTF-8 too; a byte that is not, which only a bug could send, shows as U+FFFD.
QString textFromBytes(std::string_view utf8);

// The UTF-8 bytes of `text`.
std::string bytesFromText(const QString& text);
std::vector<std::string> bytesFromTexts(const QStringList& lines);

// A scanned page's addresses as the window lists them, as UTF-8: each decoded from `charset`,
// the page's own character set, with U+FFFD for each byte that is no part of a character of it.
TextLines shownLinks(const UniqueLinks& links, const Charset& charset);

}  // namespace vantrel
