#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel {

enum class PictureType { Unknown, Jpeg, Png, Gif, Bmp, Webp, Avif };

// What a picture's first bytes tell: its type, and its pixel size where the header holds it.
struct PictureHeader {
    PictureType type = PictureType::Unknown;
    std::uint32_t width = 0;  // 0 while unknown: truncated, damaged, or a type not measured
    std::uint32_t height = 0;
    bool sized() const { return width != 0 && height != 0; }
    friend bool operator==(const PictureHeader&, const PictureHeader&) = default;
};

// Reads the type and pixel size of a JPEG, PNG, GIF, BMP or WebP picture from its header, never
// decoding it; AVIF is recognised without its size. Reads only within `bytes`, whatever they
// hold: truncated or hostile headers give an unknown size, never a read past the end.
PictureHeader readPictureHeader(std::string_view bytes);

// Lower-case short names ("jpeg", "png", ...); "unknown" for Unknown.
std::string_view pictureTypeName(PictureType type);

}  // namespace vantrel
