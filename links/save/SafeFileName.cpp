#include "links/save/SafeFileName.h"

#include <algorithm>
#include <array>

#include "links/base/AsciiText.h"
#include "links/charset/Charset.h"
#include "links/charset/TextDecoder.h"

namespace vantrel {
namespace {

constexpr std::string_view kWindowsRefuses = "<>:\"/\\|?*";

// Extensions of each type, the one written first.
struct TypeExtensions {
    PictureType type;
    std::array<std::string_view, 4> extensions;
};
constexpr TypeExtensions kTypeExtensions[] = {
    {PictureType::Jpeg, {"jpg", "jpeg", "jpe", "jfif"}},
    {PictureType::Png, {"png"}},
    {PictureType::Gif, {"gif"}},
    {PictureType::Bmp, {"bmp", "dib"}},
    {PictureType::Webp, {"webp"}},
    {PictureType::Avif, {"avif"}},
};
// Extensions of pictures of types the header reader does not tell: replaced, not kept beside.
constexpr std::string_view kOtherPictureExtensions[] = {"svg",  "tif",  "tiff", "ico",
                                                        "heic", "heif", "jxl"};

std::string lower(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = lowerAscii(c);
    return folded;
}

bool isPictureExtension(std::string_view extension) {
    for (const auto& row : kTypeExtensions) {
        if (std::ranges::find(row.extensions, extension) != row.extensions.end() &&
            !extension.empty())
            return true;
    }
    return std::ranges::find(kOtherPictureExtensions, extension) !=
           std::end(kOtherPictureExtensions);
}

const TypeExtensions* extensionsOf(PictureType type) {
    for (const auto& row : kTypeExtensions) {
        if (row.type == type) return &row;
    }
    return nullptr;
}

// Windows refuses these as a name's part before the first dot, in any case, trailing spaces
// ignored.
bool reservedOnWindows(std::string_view name) {
    std::string stem = lower(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
        if (stem == device) return true;
    }
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) &&
           stem[3] >= '0' && stem[3] <= '9';
}

// The length of the longest prefix of `text` within `bytes` that cuts no UTF-8 sequence.
std::size_t utf8Prefix(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text.size();
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return bytes;
}

void trimEnd(std::string& name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
}

}  // namespace

std::string percentDecoded(std::string_view text) {
    const auto hex = [](char c) { return isAsciiDigit(c) ? c - '0' : lowerAscii(c) - 'a' + 10; };
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isAsciiHexDigit(text[i + 1]) &&
            isAsciiHexDigit(text[i + 2])) {
            decoded.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

std::string safeFileName(std::string_view wanted, PictureType type) {
    std::string name = percentDecoded(wanted);
    if (!isValidUtf8(name)) name = TextDecoder(charsetNamed("gb18030")).decode(name);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || kWindowsRefuses.find(c) != std::string_view::npos)
            c = '_';
    }
    // A leading dot hides the file, and "." and ".." name folders.
    name.erase(0, std::min(name.find_first_not_of(". "), name.size()));
    trimEnd(name);

    const std::size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (const TypeExtensions* own = extensionsOf(type)) {
        const std::string folded = lower(extension);
        if (std::ranges::find(own->extensions, folded) == own->extensions.end() || folded.empty()) {
            // Another picture type's extension is wrong; any other is part of the name.
            if (!isPictureExtension(folded) && !extension.empty()) stem = name;
            extension = own->extensions[0];
        }
    }
    // An extension longer than a real one is part of the name.
    if (extension.size() > 16) {
        stem = name;
        extension.clear();
    }
    if (stem.empty()) stem = "picture";
    // Before the cut, so that the mark counts within the limit.
    if (reservedOnWindows(stem)) stem.insert(0, "_");
    const std::size_t room = kFileNameMaxBytes - (extension.empty() ? 0 : extension.size() + 1);
    stem.resize(utf8Prefix(stem, room));
    trimEnd(stem);
    return extension.empty() ? stem : stem + "." + extension;
}

std::string numberedFileName(std::string_view name, unsigned number) {
    if (number < 2) return std::string(name);
    const std::size_t dot = name.rfind('.');
    const std::string suffix = " (" + std::to_string(number) + ")";
    if (dot == std::string_view::npos) return std::string(name) + suffix;
    return std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
}

}  // namespace vantrel
