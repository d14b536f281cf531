#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// Addresses are bytes in the core and text in the window. Bytes that are valid UTF-8 are read as
// UTF-8; anything else as windows-1252, so that no byte turns into a replacement character.
QString textFromBytes(std::string_view bytes);
QStringList textsFromBytes(const std::vector<std::string>& lines);

// The UTF-8 bytes of `text`.
std::string bytesFromText(const QString& text);
std::vector<std::string> bytesFromTexts(const QStringList& lines);

}  // namespace vantrel
