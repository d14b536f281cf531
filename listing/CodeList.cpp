#include "listing/CodeList.h"

#include "listing/Unit_Function.h"

namespace {

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

void appendCodeLine(std::string& out, std::string_view address, CodeFormat format,
                    std::string_view title, std::string_view link) {
    const bool linked = !link.empty();
    switch (format) {
        case CodeFormat::NoStyle:
            out.append(address);
            return;
        case CodeFormat::Html:
            if (linked) out.append("<a href=\"").append(link).append("\" target=\"_blank\">");
            out.append("<img alt=\"").append(title).append("\" src=\"").append(address);
            out.append(linked ? "\" border=\"0\" ></a><br/>" : "\" border=\"0\" ><br/>");
            return;
        case CodeFormat::Ubb:
            if (linked) out.append("[url=").append(link).append("]");
            out.append("[img]").append(address).append(linked ? "[/img][/url]" : "[/img]");
            return;
        case CodeFormat::Markdown:
            if (linked) out.append("[");
            out.append("![").append(title).append("](").append(address).append(")");
            if (linked) out.append("](").append(link).append(")");
            return;
        case CodeFormat::BbcodeLinked:
            out.append("[url=").append(address).append("][img]").append(address);
            out.append("[/img][/url]");
            return;
    }
}

}  // namespace

bool usesSquareBrackets(CodeFormat format) {
    return format == CodeFormat::Ubb || format == CodeFormat::BbcodeLinked;
}

std::string withBracketsEncoded(std::string_view address) {
    std::string encoded;
    encoded.reserve(address.size());
    for (const char c : address) {
        if (c == '[') {
            encoded += "%5B";
        } else if (c == ']') {
            encoded += "%5D";
        } else {
            encoded += c;
        }
    }
    return encoded;
}

bool hasSuffix(std::string_view line, std::string_view suffix) {
    const std::string tail = RightPart(line, static_cast<std::uint16_t>(suffix.size()));
    if (tail.size() != suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (upperAscii(tail[i]) != upperAscii(suffix[i])) return false;
    }
    return true;
}

std::string FormatCodeLine(std::string_view address, CodeFormat format, std::string_view title,
                           std::string_view link) {
    std::string line;
    line.reserve(longestCodeLines(1, address.size(), title.size(), link.size()));
    appendCodeLine(line, address, format, title, link);
    return line;
}
