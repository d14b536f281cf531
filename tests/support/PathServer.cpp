#include "tests/support/PathServer.h"

namespace vantrel::test {

PathServer::PathServer(std::map<std::string, ServedPath> paths)
    : m_paths(std::move(paths)),
      m_server([this](const std::string& head, Connection& c) { answer(head, c); },
               LoopbackHttpServer::Serving::Concurrently) {}

int PathServer::requests(const std::string& path) const {
    const std::lock_guard lock(m_lock);
    const auto it = m_requests.find(path);
    return it == m_requests.end() ? 0 : it->second;
}

void PathServer::answer(const std::string& head, Connection& connection) {
    const std::size_t pathStart = head.find(' ') + 1;
    const std::string path = head.substr(pathStart, head.find(' ', pathStart) - pathStart);
    {
        const std::lock_guard lock(m_lock);
        ++m_requests[path];
    }
    const auto it = m_paths.find(path);
    if (it == m_paths.end()) {
        connection.send(LoopbackHttpServer::response("404 Not Found", "no such place"));
        return;
    }
    const ServedPath& served = it->second;
    if (served.slow) {
        connection.send("HTTP/1.1 " + served.status + "\r\n" + served.headers +
                        "Content-Length: 100000\r\n\r\n");
        connection.stallWhileClientStays();
        return;
    }
    connection.send(LoopbackHttpServer::response(served.status, served.body, served.headers));
}

}  // namespace vantrel::test
