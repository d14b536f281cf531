#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace vantrel::test {
namespace {

int bindLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("bind to 127.0.0.1 failed");
    }
    return fd;
}

int portOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

bool waitReadable(int fd, const std::atomic<bool>& stopping) {
    while (!stopping) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 50);
        if (ready > 0) return true;
        if (ready < 0) return false;
    }
    return false;
}

std::string readRequestHead(int fd, const std::atomic<bool>& stopping) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && waitReadable(fd, stopping)) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    return head;
}

}  // namespace

bool Connection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (m_stopping) return false;
        const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return !m_stopping;
}

void Connection::stall() {
    while (!m_stopping) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void Connection::stallWhileClientStays() {
    char byte = 0;
    while (!m_stopping) {
        pollfd entry{m_socket, POLLIN, 0};
        if (::poll(&entry, 1, 20) > 0 && ::recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0)
            return;
    }
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, Serving serving)
    : m_handler(std::move(handler)), m_serving(serving) {
    m_listener = bindLoopback(0);
    m_port = portOf(m_listener);
    ::listen(m_listener, 16);
    m_thread = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    m_stopping = true;
    m_thread.join();
    ::close(m_listener);
}

std::string LoopbackHttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::string LoopbackHttpServer::response(std::string_view status, std::string_view body,
                                         std::string_view headers) {
    std::string text = "HTTP/1.1 " + std::string(status) + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += headers;
    text += "Connection: close\r\n\r\n";
    text += body;
    return text;
}

void LoopbackHttpServer::serve() {
    std::vector<std::thread> clients;
    while (waitReadable(m_listener, m_stopping)) {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        auto answer = [this, client] {
            const std::string head = readRequestHead(client, m_stopping);
            Connection connection(client, m_stopping);
            if (!head.empty()) m_handler(head, connection);
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        };
        if (m_serving == Serving::Concurrently) {
            clients.emplace_back(answer);
        } else {
            answer();
        }
    }
    for (std::thread& thread : clients) thread.join();
}

int unusedLoopbackPort() {
    const int fd = bindLoopback(0);
    const int port = portOf(fd);
    ::close(fd);
    return port;
}

}  // namespace vantrel::test
