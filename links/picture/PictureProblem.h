#pragma once

#include <string>

#include "links/picture/PictureFetch.h"

namespace vantrel {

// Why a picture shows no picture.
enum class PictureFailure {
    None,  // it arrived whole, with a picture's bytes or an image/ type
    Cancelled,
    Unreachable,  // no answer came: FetchResult::error says why
    HttpStatus,   // the server answered with an error status
    NotPicture,   // neither a picture's bytes nor an image/ Content-Type
    TooLarge,     // past the size cap; the header may still have come
    TimedOut,     // the time limit, or a stall
    Broken,       // the transfer broke off: FetchResult::error says why
};
PictureFailure pictureFailure(const PictureOutcome& outcome);

// The same in English, or empty when it is a picture: its HTTP status, not a picture, too large,
// timed out, or the fetch's own reason.
std::string pictureProblem(const PictureOutcome& outcome);

}  // namespace vantrel
