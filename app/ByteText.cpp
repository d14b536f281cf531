#include "app/ByteText.h"

#include "links/TextDecoder.h"

namespace vantrel {

QString textFromBytes(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QStringList textsFromBytes(const std::vector<std::string>& lines) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(lines.size()));
    for (const auto& line : lines) texts.append(textFromBytes(line));
    return texts;
}

std::string bytesFromText(const QString& text) { return text.toStdString(); }

std::vector<std::string> bytesFromTexts(const QStringList& lines) {
    std::vector<std::string> bytes;
    bytes.reserve(static_cast<std::size_t>(lines.size()));
    for (const auto& line : lines) bytes.push_back(bytesFromText(line));
    return bytes;
}

std::vector<std::string> shownLinks(const UniqueLinks& links, const Charset& charset) {
    TextDecoder decoder(charset);
    std::string scratch;
    std::vector<std::string> lines;
    lines.reserve(links.size());
    for (std::size_t i = 0; i < links.size(); ++i)
        lines.emplace_back(decoder.decode(links[i], scratch));
    return lines;
}

}  // namespace vantrel
