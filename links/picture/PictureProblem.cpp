#include "links/picture/PictureProblem.h"

#include <string>

#include "links/base/AsciiText.h"

namespace vantrel {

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
    if (outcome.header.type == PictureType::Unknown &&
        !startsWithAsciiNoCase(fetch.contentType, "image/"))
        return PictureFailure::NotPicture;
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
