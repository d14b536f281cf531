#pragma once

#include <string>

#include "links/picture/PictureFetch.h"

namespace vantrel {

// Why a picture shows no picture.
enum class PictureFailure {
    // It arrived whole, with a picture's bytes, or with an image/ Content-Type of a type whose
    // header is not read (such as SVG).
    None,
    Cancelled,
    Unreachable,  // no answer came: FetchResult::error says why
    HttpStatus,   // the server answered with an error status
    // No picture's bytes, and a Content-Type that is not image/ or names a type whose header is
    // read (an HTML page sent as image/png).
    NotPicture,
    Damaged,   // a picture's bytes whose header gives no size (AVIF, never measured, aside)
    TooLarge,  // past the size cap; the header may still have come
    TimedOut,  // the time limit, or a stall
    Broken,    // the transfer broke off: FetchResult::error says why
};
PictureFailure pictureFailure(const PictureOutcome& outcome);

// The same in English, or empty when it is a picture: its HTTP status, not a picture, damaged
// picture, too large (the body's size, so it must still be there), timed out, or the fetch's own
// reason.
std::string pictureProblem(const PictureOutcome& outcome);

}  // namespace vantrel
