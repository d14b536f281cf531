// A hostile HTTP server on 127.0.0.1 for measurements by hand and for end-to-end scripts:
// prints its address, then the request line of each request, and serves until its standard
// input closes.
// Usage: vantrel-hostile-server endless|gzip-bomb|zstd-bomb|drip|silent
#include <chrono>
#include <iostream>
#include <string>
#include <string_view>

#include "tests/support/HostileResponses.h"
#include "tests/support/LoopbackHttpServer.h"

using namespace vantrel::test;

int main(int argc, char** argv) {
    const std::string_view mode = argc == 2 ? argv[1] : "";
    LoopbackHttpServer::Handler handler;
    if (mode == "endless") {
        const std::string piece(std::size_t{64} << 10, 'a');
        handler = [piece](const std::string&, Connection& c) { sendEndlessBody(c, piece); };
    } else if (mode == "gzip-bomb") {
        handler = [](const std::string&, Connection& c) {
            sendGzipBomb(c, std::uint64_t{2} << 30);
        };
    } else if (mode == "zstd-bomb") {
        handler = [](const std::string&, Connection& c) {
            sendZstdBomb(c, std::uint64_t{8} << 30);
        };
    } else if (mode == "drip") {
        const std::string body(100000, 'a');
        handler = [body](const std::string&, Connection& c) {
            dripBody(c, body, std::chrono::milliseconds(1000));
        };
    } else if (mode == "silent") {
        handler = [](const std::string&, Connection& c) { c.stall(); };
    } else {
        std::cerr << "usage: vantrel-hostile-server endless|gzip-bomb|zstd-bomb|drip|silent\n";
        return 2;
    }
    LoopbackHttpServer server([&handler](const std::string& head, Connection& c) {
        std::cout << "request: " << head.substr(0, head.find("\r\n")) << std::endl;
        handler(head, c);
    });
    std::cout << server.url("/page.html") << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
