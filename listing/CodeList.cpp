#include "listing/CodeList.h"

#include <utility>

namespace vantrel {

namespace {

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


CodeStyle::CodeStyle(CodeFormat format, std::string title, std::string link)
    : m_code(format),
      m_title(std::move(title)),
      m_link(std::move(link)),
      m_squareBrackets(format == CodeFormat::Ubb || format == CodeFormat::BbcodeLinked) {}

CodeStyle::CodeStyle(CodeTemplate codeTemplate, std::string title, std::string link)
    : m_code(std::move(codeTemplate)),
      m_title(std::move(title)),
      m_link(std::move(link)),
      m_squareBrackets(std::get<CodeTemplate>(m_code).usesSquareBrackets()) {}

std::string CodeStyle::line(std::string_view address, AddressOrigin origin,
                            std::size_t number) const {
    std::string encoded;
    if (origin == AddressOrigin::Page && m_squareBrackets &&
        (address.find('[') != std::string_view::npos ||
         address.find(']') != std::string_view::npos)) {
        encoded = withBracketsEncoded(address);
        address = encoded;
    }
    if (const auto* codeTemplate = std::get_if<CodeTemplate>(&m_code))
        return codeTemplate->format(address, m_title, m_link, number);
    return FormatCodeLine(address, std::get<CodeFormat>(m_code), m_title, m_link);
}

}  // namespace vantrel

std::string FormatCodeLine(std::string_view address, CodeFormat format, std::string_view title,
                           std::string_view link) {
    std::string line;
    line.reserve(vantrel::longestCodeLines(1, address.size(), title.size(), link.size()));
    vantrel::appendCodeLine(line, address, format, title, link);
    return line;
}
