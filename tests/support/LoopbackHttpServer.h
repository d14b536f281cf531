#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace vantrel::test {

// One open client connection; the server closes it when the handler returns.
class Connection {
public:
    explicit Connection(int socket, const std::atomic<bool>& stopping)
        : m_socket(socket), m_stopping(stopping) {}
    // False once the client has gone or the server is stopping; the rest is then dropped.
    bool send(std::string_view bytes);
    // Keeps the connection open and silent until the server stops.
    void stall();
    // The same, but only until the client closes its end.
    void stallWhileClientStays();
    bool stopping() const { return m_stopping; }

private:
    int m_socket;
    const std::atomic<bool>& m_stopping;
};

// An HTTP server on 127.0.0.1 with a port of the system's choice, for tests only. Each request's
// head (request line and headers) goes to the handler, which writes the raw response. Clients are
// served one after the other, or each on a thread of its own (the handler then runs on several
// threads at once).
class LoopbackHttpServer {
public:
    using Handler = std::function<void(const std::string& requestHead, Connection&)>;
    enum class Serving { OneAtATime, Concurrently };

    explicit LoopbackHttpServer(Handler handler, Serving serving = Serving::OneAtATime);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return m_port; }
    std::string url(std::string_view path = "/") const;

    // A complete response with the given status line tail, extra header lines and body.
    static std::string response(std::string_view status, std::string_view body,
                                std::string_view headers = {});

private:
    void serve();

    Handler m_handler;
    Serving m_serving;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// A port on 127.0.0.1 where nothing listens (bound, then released).
int unusedLoopbackPort();

}  // namespace vantrel::test
