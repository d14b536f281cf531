#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "links/picture/PictureHeader.h"
#include "tests/support/LoopbackHttpServer.h"

namespace vantrel::test {

// The small real pictures in tests/data/pictures, with what their headers hold.
struct TestPicture {
    std::string_view file;
    PictureType type;
    std::uint32_t width, height;
};

inline constexpr TestPicture kTestPictures[] = {
    {"baseline-40x30.jpg", PictureType::Jpeg, 40, 30},
    {"progressive-33x17.jpg", PictureType::Jpeg, 33, 17},
    {"rgb-64x48.png", PictureType::Png, 64, 48},
    {"pal-21x13.gif", PictureType::Gif, 21, 13},
    {"info-17x9.bmp", PictureType::Bmp, 17, 9},
    {"core-5x3.bmp", PictureType::Bmp, 5, 3},
    {"lossy-50x20.webp", PictureType::Webp, 50, 20},
    {"lossless-31x7.webp", PictureType::Webp, 31, 7},
    {"alpha-300x200.webp", PictureType::Webp, 300, 200},
};

// The bytes of one of them; throws when it cannot be read.
std::string testPictureBytes(std::string_view file);

// Serves the test pictures over a concurrent loopback server:
//   /p/NAME        the picture, with its type's Content-Type
//   /hotlink/NAME  the picture without a Referer or with one from this server, 403 otherwise
//   /swap/NAME     another picture's bytes to a foreign Referer
//   /html/NAME     an HTML page with Content-Type text/html
//   /disguised/NAME  the same page with NAME's Content-Type
//   /damaged/NAME  the BMP NAME with a negative width, out of its range
//   /slow/NAME     headers, then silence until the client leaves
//   anything else  404
class PictureServer {
public:
    PictureServer();
    std::string url(std::string_view path) const { return m_server.url(path); }
    int requests() const { return m_requests; }
    // Clients of /slow/ that have not closed their connection yet.
    int slowClients() const { return m_slowClients; }

private:
    void answer(const std::string& head, Connection& connection);

    std::atomic<int> m_requests{0};
    std::atomic<int> m_slowClients{0};
    LoopbackHttpServer m_server;
};

}  // namespace vantrel::test
