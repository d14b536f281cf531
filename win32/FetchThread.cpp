#include "win32/FetchThread.h"

#include <new>
#include <utility>

#include "links/page/PageScan.h"

namespace vantrel::win32 {

namespace {

// Runs on the fetching thread, so it touches no control.
FetchOutcome fetchAndScan(const std::string& address, const FetchOptions& options, bool thorough) {
    FetchOutcome outcome;
    outcome.thorough = thorough;
    try {
        outcome.result = fetchPage(address, options);
        const FetchResult& page = outcome.result;
        if (page.opened && page.problem != FetchProblem::Cancelled) {
            const PageScan scan = scanPage(page.body, page.contentType,
                                           {thorough ? ScanMode::Thorough : ScanMode::Default,
                                            address, page.finalAddress, systemLocaleName()});
            outcome.lines = scan.strings();
            outcome.charset = scan.charset();
        }
        outcome.result.body = std::string();
    } catch (const std::bad_alloc&) {
        // The page or its list did not fit: none of it is shown, and the program goes on.
        outcome = FetchOutcome{};
        outcome.result.problem = FetchProblem::OutOfMemory;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    return outcome;
}

}  // namespace

void FetchThread::start(const std::string& address, FetchOptions options, bool thorough) {
    stop();  // the last one has already posted
    m_received = 0;
    m_announced = 0;
    m_thread = std::jthread(
        [this, address, options = std::move(options), thorough](std::stop_token stopToken) mutable {
            options.stop = std::move(stopToken);
            options.progress = [this](std::uint64_t received, std::uint64_t announced) {
                m_received = received;
                m_announced = announced;
            };
            auto outcome = std::make_unique<FetchOutcome>(fetchAndScan(address, options, thorough));
            if (::PostMessageW(m_window, m_message, 0, reinterpret_cast<LPARAM>(outcome.get()))) {
                outcome.release();  // the window owns it now
            }
        });
}

void FetchThread::stop() {
    m_thread.request_stop();
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace vantrel::win32
