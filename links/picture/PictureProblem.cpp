#include "links/picture/PictureProblem.h"

#include <string>

#include "links/base/AsciiText.h"

namespace vantrel {
namespace {

// Whether a Content-Type names a type whose header readPictureHeader reads: image/ and its short
// name, parameters aside.
bool namesReadType(std::string_view contentType) {
    contentType = contentType.substr(0, contentType.find(';'));
    while (contentType.ends_with(' ') || contentType.ends_with('\t')) contentType.remove_suffix(1);
    constexpr std::string_view kImage = "image/";
    if (!startsWithAsciiNoCase(contentType, kImage)) return false;
    contentType.remove_prefix(kImage.size());
    for (const PictureType type : {PictureType::Jpeg, PictureType::Png, PictureType::Gif,
                                   PictureType::Bmp, PictureType::Webp, PictureType::Avif}) {
        if (equalsAsciiNoCase(contentType, pictureTypeName(type))) return true;
    }
    return false;
}

}  // namespace

PictureFailure pictureFailure(const PictureOutcome& outcome) {
    const FetchResult& fetch = outcome.fetch;
    if (fetch.problem == FetchProblem::Cancelled) return PictureFailure::Cancelled;
    if (fetch.problem == FetchProblem::TimeLimit || fetch.problem == FetchProblem::TimedOut)
        return PictureFailure::TimedOut;
    if (!fetch.opened) return PictureFailure::Unreachable;
    if (fetch.httpStatus >= 400) return PictureFailure::HttpStatus;
    switch (fetch.problem) {
        case FetchProblem::None:
            break;
        case FetchProblem::TooLarge:
            return PictureFailure::TooLarge;
        default:
            return PictureFailure::Broken;
    }
    const PictureHeader& header = outcome.header;
    if (header.type == PictureType::Unknown) {
        const bool otherImage =
            startsWithAsciiNoCase(fetch.contentType, "image/") && !namesReadType(fetch.contentType);
        return otherImage ? PictureFailure::None : PictureFailure::NotPicture;
    }
    if (header.type != PictureType::Avif && !header.sized()) return PictureFailure::Damaged;
    return PictureFailure::None;
}

std::string pictureProblem(const PictureOutcome& outcome) {
    const FetchResult& fetch = outcome.fetch;
    switch (pictureFailure(outcome)) {
        case PictureFailure::None:
            return {};
        case PictureFailure::HttpStatus:
            return "HTTP " + std::to_string(fetch.httpStatus);
        case PictureFailure::TooLarge:
            return "larger than " + std::to_string(fetch.body.size()) + " bytes";
        case PictureFailure::Damaged:
            return "damaged picture";
        case PictureFailure::TimedOut:
            return "timed out";
        case PictureFailure::NotPicture:
            return fetch.contentType.empty() ? "not a picture"
                                             : "not a picture (" + fetch.contentType + ")";
        case PictureFailure::Cancelled:
        case PictureFailure::Unreachable:
        case PictureFailure::Broken:
            break;
    }
    return fetch.error;
}

}  // namespace vantrel
