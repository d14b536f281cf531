#pragma once

// What the fetch transports (libcurl here, WinINet on Windows) have in common, so that both
// keep one contract.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "links/fetch/FetchPage.h"

namespace vantrel::fetch {

inline constexpr const char* kAgent = "Internet Explorer 6.0";
inline constexpr std::size_t kPieceSize = 32768;
inline constexpr long kMaxRedirects = 10;

// Appends as much of `piece` to `body` as keeps it within `cap` bytes and returns how much that
// was. Grows by doubling up to half the cap, then straight to the cap: each move copies at most
// half the cap, so the old and the new block together never hold more than the cap in touched
// pages. `expected`, the length the server announced (0 for none), is taken for the first block,
// up to the cap: a page whose length is known then arrives without a move. Big blocks are backed
// by huge pages where the system has them. Throws std::bad_alloc, leaving `body` as it was.
std::size_t appendWithin(std::string& body, std::string_view piece, std::size_t cap,
                         std::size_t expected = 0);

// Takes `piece` of the body for `result`: into its body, or to `options.bodyPieces` with `index`
// and `contentType`, as much of it as keeps the body within `options.maxBytes`; returns how much
// that was. Throws what appendWithin or bodyPieces throws, counting nothing of the piece.
std::size_t takeBody(FetchResult& result, const FetchOptions& options, std::size_t index,
                     std::string_view piece, std::string_view contentType, std::size_t announced);

// Whether the address is one the fetch may open: http:// or https://, letter case ignored.
bool isWebAddress(std::string_view address);

// The host name of an address, ASCII letters in lower case, for limiting fetches per host: what
// stands between "://" and the path, without user information and port. The whole address when
// it has no "://", so that a malformed one counts on its own.
std::string hostOf(std::string_view address);

// The reasons the transports give themselves, in one wording for libcurl and WinINet alike.
inline constexpr const char* kNotWebAddress = "only http:// and https:// addresses can be fetched";
inline constexpr const char* kProgressFailed = "the progress report failed";
inline constexpr const char* kBodyReaderFailed = "the reader of the body failed";
inline constexpr const char* kNoRoomForTransfer = "the HTTP client could not take another transfer";
inline constexpr const char* kNoCookieFiles = "cookie files are not read on Windows";
inline constexpr const char* kHeaderLineTooLong =
    "the server's answer is malformed: a header line is too long";
// "the HTTP client could not be started: " and why.
std::string clientNotStarted(std::string_view why);
// "the HTTP client refused its option <option>: " and why.
std::string optionRefused(std::string_view option, std::string_view why);
// A body that ended before the length its server announced.
std::string closedEarly(std::size_t received, unsigned long long announced);

// A result that failed before any response, with `problem` and `error`.
FetchResult failure(FetchProblem problem, std::string error);

// The English reason of a stop the transport decided itself (TooLarge, TimeLimit, Cancelled,
// OutOfMemory); empty for any other problem.
std::string ownReason(FetchProblem problem, const FetchOptions& options);

// When the fetch must end under `options.maxSeconds`, measured from now; the clock's end for no
// limit (0, or a limit beyond the clock's range of some 290 years).
std::chrono::steady_clock::time_point deadlineOf(const FetchOptions& options);

}  // namespace vantrel::fetch
