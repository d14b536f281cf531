#include "tests/support/PictureServer.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vantrel::test {
namespace {

std::string_view contentTypeOf(std::string_view file) {
    struct Row {
        std::string_view suffix, type;
    };
    constexpr Row kTypes[] = {{".jpg", "image/jpeg"},
                              {".png", "image/png"},
                              {".gif", "image/gif"},
                              {".bmp", "image/bmp"},
                              {".webp", "image/webp"}};
    for (const auto& row : kTypes) {
        if (file.ends_with(row.suffix)) return row.type;
    }
    return "application/octet-stream";
}

// The value of a request header, without its name; empty when absent.
std::string headerValue(const std::string& head, std::string_view name) {
    const std::string key = "\r\n" + std::string(name) + ": ";
    const std::size_t at = head.find(key);
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size();
    return head.substr(from, head.find("\r\n", from) - from);
}

}  // namespace

std::string testPictureBytes(std::string_view file) {
    std::ifstream in(std::string(VANTREL_TEST_PICTURES_DIR) + "/" + std::string(file),
                     std::ios::binary);
    if (!in) throw std::runtime_error("no test picture " + std::string(file));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

PictureServer::PictureServer()
    : m_server([this](const std::string& head, Connection& c) { answer(head, c); },
               LoopbackHttpServer::Serving::Concurrently) {}

void PictureServer::answer(const std::string& head, Connection& connection) {
    ++m_requests;
    const std::size_t pathStart = head.find(' ') + 1;
    const std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
    const std::size_t slash = path.find('/', 1);
    const std::string kind = path.substr(0, slash == std::string::npos ? 0 : slash);
    const std::string name = slash == std::string::npos ? "" : path.substr(slash + 1);
    bool known = false;
    for (const auto& picture : kTestPictures) known = known || picture.file == name;
    const std::string referer = headerValue(head, "Referer");
    const bool foreign = !referer.empty() && !referer.starts_with(m_server.url("/"));
    const std::string typeHeader = "Content-Type: " + std::string(contentTypeOf(name)) + "\r\n";
    if (!known) {
        connection.send(LoopbackHttpServer::response("404 Not Found", "no such picture"));
    } else if (kind == "/p" || (kind == "/hotlink" && !foreign) || (kind == "/swap" && !foreign)) {
        connection.send(LoopbackHttpServer::response("200 OK", testPictureBytes(name), typeHeader));
    } else if (kind == "/hotlink") {
        connection.send(LoopbackHttpServer::response("403 Forbidden", "no hotlinking"));
    } else if (kind == "/swap") {
        connection.send(LoopbackHttpServer::response(
            "200 OK", testPictureBytes(kTestPictures[0].file), "Content-Type: image/jpeg\r\n"));
    } else if (kind == "/html" || kind == "/disguised") {
        connection.send(LoopbackHttpServer::response(
            "200 OK", "<html><body>Please log in</body></html>",
            kind == "/html" ? "Content-Type: text/html\r\n" : typeHeader));
    } else if (kind == "/damaged" && name.ends_with(".bmp")) {
        std::string bytes = testPictureBytes(name);
        bytes.replace(18, 4, "\xff\xff\xff\xff");  // the info header's width, as -1
        connection.send(LoopbackHttpServer::response("200 OK", bytes, typeHeader));
    } else if (kind == "/slow") {
        connection.send("HTTP/1.1 200 OK\r\n" + typeHeader + "Content-Length: 100000\r\n\r\n");
        ++m_slowClients;
        connection.stallWhileClientStays();
        --m_slowClients;
    } else {
        connection.send(LoopbackHttpServer::response("404 Not Found", "no such place"));
    }
}

}  // namespace vantrel::test
