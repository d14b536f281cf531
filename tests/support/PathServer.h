#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "tests/support/LoopbackHttpServer.h"

namespace vantrel::test {

// One answer of a PathServer.
struct ServedPath {
    std::string body;
    std::string headers;  // whole header lines, each ending in \r\n
    std::string status = "200 OK";
    bool slow = false;  // the headers, then silence until the client leaves
};

// Answers each path of a table (as the request line holds it, percent escapes and all) and 404
// for the rest, serving clients concurrently; counts the requests of each path.
class PathServer {
public:
    explicit PathServer(std::map<std::string, ServedPath> paths);
    std::string url(std::string_view path) const { return m_server.url(path); }
    int requests(const std::string& path) const;

private:
    void answer(const std::string& head, Connection& connection);

    const std::map<std::string, ServedPath> m_paths;
    mutable std::mutex m_lock;
    std::map<std::string, int> m_requests;
    LoopbackHttpServer m_server;
};

}  // namespace vantrel::test
