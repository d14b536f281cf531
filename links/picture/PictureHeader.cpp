#include "links/picture/PictureHeader.h"

#include <cstddef>

namespace vantrel {
namespace {

// Bounds-checked little readers: each answers 0 past the end, which no header takes as a size.
class Bytes {
public:
    explicit Bytes(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t size() const { return m_bytes.size(); }
    bool has(std::size_t offset, std::string_view text) const {
        return offset <= m_bytes.size() && m_bytes.substr(offset).starts_with(text);
    }
    std::uint32_t byte(std::size_t offset) const {
        return offset < m_bytes.size() ? static_cast<unsigned char>(m_bytes[offset]) : 0;
    }
    bool holds(std::size_t offset, std::size_t count) const {
        return offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }
    std::uint32_t le(std::size_t offset, int count) const {
        if (!holds(offset, static_cast<std::size_t>(count))) return 0;
        std::uint32_t value = 0;
        for (int i = count - 1; i >= 0; --i) value = value << 8 | byte(offset + i);
        return value;
    }
    std::uint32_t be(std::size_t offset, int count) const {
        if (!holds(offset, static_cast<std::size_t>(count))) return 0;
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = value << 8 | byte(offset + i);
        return value;
    }

private:
    std::string_view m_bytes;
};

PictureHeader sized(PictureType type, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return {type, 0, 0};
    return {type, width, height};
}

PictureHeader readPng(const Bytes& b) {
    // The first chunk must be IHDR; sizes above 2^31 - 1 are invalid.
    if (!b.has(12, "IHDR")) return {PictureType::Png};
    const std::uint32_t width = b.be(16, 4), height = b.be(20, 4);
    if (width > 0x7fffffffu || height > 0x7fffffffu) return {PictureType::Png};
    return sized(PictureType::Png, width, height);
}

PictureHeader readGif(const Bytes& b) { return sized(PictureType::Gif, b.le(6, 2), b.le(8, 2)); }

// The sizes of the info headers in use, from OS/2's core header to version 5.
bool isBmpInfoSize(std::uint32_t size) {
    for (const std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        if (size == known) return true;
    }
    return false;
}

PictureHeader readBmp(const Bytes& b) {
    const std::uint32_t headerSize = b.le(14, 4);
    if (headerSize == 12) return sized(PictureType::Bmp, b.le(18, 2), b.le(20, 2));
    if (!b.holds(18, 8)) return {PictureType::Bmp};
    const auto width = static_cast<std::int32_t>(b.le(18, 4));
    const auto height = static_cast<std::int32_t>(b.le(22, 4));
    // A negative height marks rows stored top-down.
    if (width <= 0 || height == INT32_MIN) return {PictureType::Bmp};
    return sized(PictureType::Bmp, static_cast<std::uint32_t>(width),
                 static_cast<std::uint32_t>(height < 0 ? -height : height));
}

PictureHeader readWebp(const Bytes& b) {
    if (b.has(12, "VP8 ")) {
        // A key frame's start code, then 14-bit sizes with 2 bits of scale above them.
        if (b.byte(23) != 0x9d || b.byte(24) != 0x01 || b.byte(25) != 0x2a)
            return {PictureType::Webp};
        return sized(PictureType::Webp, b.le(26, 2) & 0x3fff, b.le(28, 2) & 0x3fff);
    }
    if (b.has(12, "VP8L")) {
        if (b.byte(20) != 0x2f || !b.holds(21, 4)) return {PictureType::Webp};
        const std::uint32_t bits = b.le(21, 4);
        return sized(PictureType::Webp, (bits & 0x3fff) + 1, (bits >> 14 & 0x3fff) + 1);
    }
    if (b.has(12, "VP8X")) {
        if (!b.holds(24, 6)) return {PictureType::Webp};
        return sized(PictureType::Webp, b.le(24, 3) + 1, b.le(27, 3) + 1);
    }
    return {PictureType::Webp};
}

bool isStartOfFrame(std::uint32_t marker) {
    // C0 to CF are frames, except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

PictureHeader readJpeg(const Bytes& b) {
    std::size_t at = 2;
    while (b.holds(at, 2)) {
        if (b.byte(at) != 0xff) return {PictureType::Jpeg};
        const std::uint32_t marker = b.byte(at + 1);
        if (marker == 0xff) {  // fill byte before a marker
            ++at;
            continue;
        }
        at += 2;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length
        if (marker == 0xd9 || marker == 0xda) break;  // the end, or scans: no frame header came
        const std::uint32_t length = b.be(at, 2);
        if (length < 2) break;
        if (isStartOfFrame(marker)) {
            // Length, precision, then height and width; a height of 0 comes later (DNL).
            return sized(PictureType::Jpeg, b.be(at + 5, 2), b.be(at + 3, 2));
        }
        at += length;
    }
    return {PictureType::Jpeg};
}

bool isAvif(const Bytes& b) { return b.has(4, "ftyp") && (b.has(8, "avif") || b.has(8, "avis")); }

}  // namespace

PictureHeader readPictureHeader(std::string_view bytes) {
    const Bytes b(bytes);
    if (b.has(0, "\x89PNG\r\n\x1a\n")) return readPng(b);
    if (b.has(0, "GIF87a") || b.has(0, "GIF89a")) return readGif(b);
    if (b.has(0, "\xff\xd8\xff")) return readJpeg(b);
    if (b.has(0, "BM") && isBmpInfoSize(b.le(14, 4))) return readBmp(b);
    if (b.has(0, "RIFF") && b.has(8, "WEBP")) return readWebp(b);
    if (isAvif(b)) return {PictureType::Avif};
    return {};
}

std::string_view pictureTypeName(PictureType type) {
    switch (type) {
        case PictureType::Jpeg:
            return "jpeg";
        case PictureType::Png:
            return "png";
        case PictureType::Gif:
            return "gif";
        case PictureType::Bmp:
            return "bmp";
        case PictureType::Webp:
            return "webp";
        case PictureType::Avif:
            return "avif";
        case PictureType::Unknown:
            break;
    }
    return "unknown";
}

}  // namespace vantrel
