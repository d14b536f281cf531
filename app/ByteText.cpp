#include "app/ByteText.h"

#include "links/charset/TextDecoder.h"

namespace vantrel {

QString textFromBytes(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string bytesFromText(const QString& text) { return text.toStdString(); }

std::vector<std::string> bytesFromTexts(const QStringList& lines) {
    std::vector<std::string> bytes;
    bytes.reserve(static_cast<std::size_t>(lines.size()));
    for (const auto& line : lines) bytes.push_back(bytesFromText(line));
    return bytes;
}

TextLines shownLinks(const UniqueLinks& links, const Charset& charset) {
    TextDecoder decoder(charset);
    std::string scratch;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < links.size(); ++i) bytes += links[i].size();
    TextLines lines;
    // Room for the bytes as they are; a decoded address may be longer, and the buffer then grows.
    lines.reserve(links.size(), bytes);
    for (std::size_t i = 0; i < links.size(); ++i)
        lines.push_back(decoder.decode(links[i], scratch));
    return lines;
}

}  // namespace vantrel
