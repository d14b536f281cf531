#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "links/charset/PageCharset.h"
#include "links/fetch/FetchPage.h"

namespace vantrel::win32 {

// What a fetch hands back to the window: how the fetch ended and, for a page that opened, its
// addresses as the source list's text and the character set it was read in.
struct FetchOutcome {
    FetchResult result;              // without its body, which only the scan needs
    std::vector<std::string> lines;  // the addresses as UTF-8
    std::optional<PageCharset> charset;
    bool thorough = false;       // scanned in thorough mode
    std::exception_ptr failure;  // anything else thrown, rethrown on the window's thread
};

// Fetches and scans one page at a time on a thread of its own, which touches no control: the
// outcome is posted to `window` as `message`, its lParam a FetchOutcome* that the receiver owns
// (take it with takeOutcome). Ending the object stops a fetch under way and waits for its thread;
// an outcome already posted then stays in the queue and is freed by nobody but the receiver.
class FetchThread {
public:
    FetchThread(HWND window, UINT message) : m_window(window), m_message(message) {}
    ~FetchThread() { stop(); }

    void start(const std::string& address, FetchOptions options, bool thorough);
    // Asks a fetch under way to stop; it still posts its outcome.
    void cancel() { m_thread.request_stop(); }
    void stop();

    std::uint64_t received() const { return m_received; }
    std::uint64_t announced() const { return m_announced; }

    static std::unique_ptr<FetchOutcome> takeOutcome(LPARAM lParam) {
        return std::unique_ptr<FetchOutcome>(reinterpret_cast<FetchOutcome*>(lParam));
    }

private:
    HWND m_window;
    UINT m_message;
    std::atomic<std::uint64_t> m_received{0}, m_announced{0};
    std::jthread m_thread;
};

}  // namespace vantrel::win32
