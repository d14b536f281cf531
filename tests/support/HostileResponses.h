#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/support/LoopbackHttpServer.h"

namespace vantrel::test {

// Responses of servers that try to make a client run out of memory or time. Each returns when
// it has sent everything, the client has gone or the server is stopping.

// A 200 response whose body, of no announced length, repeats `piece` without end.
void sendEndlessBody(Connection& connection, std::string_view piece);

// A gzip-encoded 200 response that decodes to `decodedBytes` zero bytes, compressed while it is
// sent (about a thousandth of that on the wire), so that no bomb is ever stored.
void sendGzipBomb(Connection& connection, std::uint64_t decodedBytes);

// The same in zstd: a frame of run-length blocks, each 4 bytes for 128 KiB of zeros.
void sendZstdBomb(Connection& connection, std::uint64_t decodedBytes);

// A 200 response with a header line of `bytes` bytes, past any client's limit for one line; with
// `inStatusLine`, that line is the status line itself.
void sendLongHeaderLine(Connection& connection, std::size_t bytes, bool inStatusLine = false);

// A 200 response announcing `body`'s length, then sending it one byte per `pause`.
void dripBody(Connection& connection, std::string_view body, std::chrono::milliseconds pause);

}  // namespace vantrel::test
