// The fetch on Windows: the system's own HTTP service, so that its proxy settings and certificate
// store apply as they do for the user's browser.
#include "links/fetch/FetchPage.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "links/fetch/TransportCommon.h"

namespace vantrel {
namespace {

// The service's handle for the whole fetch. A stop request closes it from another thread, which
// makes the service's blocking call under way return at once; only one close ever happens.
class Session {
public:
    explicit Session(HINTERNET handle) : m_handle(handle) {}
    ~Session() { close(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    HINTERNET get() const { return m_handle; }
    void close() {
        const std::lock_guard lock(m_mutex);
        if (m_handle != nullptr) InternetCloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    std::mutex m_mutex;
    HINTERNET m_handle;
};

struct RequestCloser {
    void operator()(void* handle) const { InternetCloseHandle(static_cast<HINTERNET>(handle)); }
};

struct ErrorProblem {
    DWORD error;
    FetchProblem problem;
};

constexpr ErrorProblem kErrorProblems[] = {
    {ERROR_INTERNET_INVALID_URL, FetchProblem::BadAddress},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, FetchProblem::BadAddress},
    {ERROR_HTTP_REDIRECT_FAILED, FetchProblem::BadAddress},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, FetchProblem::HostNotFound},
    {ERROR_INTERNET_CANNOT_CONNECT, FetchProblem::ConnectFailed},
    {ERROR_INTERNET_TIMEOUT, FetchProblem::TimedOut},
    {ERROR_INTERNET_SEC_CERT_DATE_INVALID, FetchProblem::CertificateRefused},
    {ERROR_INTERNET_SEC_CERT_CN_INVALID, FetchProblem::CertificateRefused},
    {ERROR_INTERNET_INVALID_CA, FetchProblem::CertificateRefused},
    {ERROR_INTERNET_SEC_INVALID_CERT, FetchProblem::CertificateRefused},
    {ERROR_INTERNET_SEC_CERT_REVOKED, FetchProblem::CertificateRefused},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, FetchProblem::TlsFailed},
    {ERROR_NOT_ENOUGH_MEMORY, FetchProblem::OutOfMemory},
};

FetchProblem problemOf(DWORD error) {
    for (const auto& row : kErrorProblems) {
        if (row.error == error) return row.problem;
    }
    return FetchProblem::Broken;
}

// The service's own text for an error, or the error's number when it has none.
std::string errorText(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        GetModuleHandleA("wininet.dll"), code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : std::string();
    if (text != nullptr) LocalFree(text);
    while (!message.empty() && std::string_view("\r\n .").find(message.back()) != message.npos) {
        message.pop_back();
    }
    return message.empty() ? "WinINet error " + std::to_string(code) : message;
}

void setTimeout(HINTERNET handle, DWORD option, long seconds) {
    DWORD milliseconds = static_cast<DWORD>(std::clamp<long>(seconds, 1, 86400)) * 1000;
    InternetSetOptionA(handle, option, &milliseconds, sizeof milliseconds);
}

// A number from the response's headers (the status, the announced length), 0 when absent.
unsigned long long headerNumber(HINTERNET request, DWORD query) {
    char digits[32] = {};
    DWORD size = sizeof digits - 1;
    if (!HttpQueryInfoA(request, query, digits, &size, nullptr)) return 0;
    return std::strtoull(digits, nullptr, 10);
}

// The result, marked with why the fetch stopped: a stop of its own (time limit, cancel...) by
// its reason, any other by the service's error.
FetchResult fail(FetchResult& result, FetchProblem problem, const FetchOptions& options,
                 DWORD error = 0) {
    result.problem = problem;
    result.error = fetch::ownReason(problem, options);
    if (result.error.empty()) result.error = errorText(error);
    return std::move(result);
}

// After a service call failed: the time limit or a stop request closed the session under it,
// or the service's error says why.
FetchResult failAfterCall(FetchResult& result, const FetchOptions& options, bool timedOut) {
    const DWORD error = GetLastError();
    const FetchProblem problem = timedOut                        ? FetchProblem::TimeLimit
                                 : options.stop.stop_requested() ? FetchProblem::Cancelled
                                                                 : problemOf(error);
    return fail(result, problem, options, error);
}

}  // namespace

FetchResult fetchPage(const std::string& address, const FetchOptions& options) {
    FetchResult result;
    if (!fetch::isWebAddress(address)) {
        return fetch::failure(FetchProblem::NotWebAddress, fetch::kNotWebAddress);
    }
    if (!options.cookieFile.empty()) {
        return fetch::failure(FetchProblem::Broken, fetch::kNoCookieFiles);
    }
    const auto deadline = fetch::deadlineOf(options);
    const char* agent = options.userAgent.empty() ? fetch::kAgent : options.userAgent.c_str();
    Session session(
        options.proxy.empty()
            ? InternetOpenA(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)
            : InternetOpenA(agent, INTERNET_OPEN_TYPE_PROXY, options.proxy.c_str(), nullptr, 0));
    if (session.get() == nullptr)
        return fail(result, FetchProblem::Broken, options, GetLastError());
    const std::stop_callback stop(options.stop, [&session] { session.close(); });
    // The service's calls block; at the time limit the session is closed under them.
    std::atomic<bool> timedOut{false};
    std::jthread watchdog;
    if (deadline != std::chrono::steady_clock::time_point::max()) {
        watchdog = std::jthread([&](std::stop_token done) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            if (!wake.wait_until(lock, done, deadline, [] { return false; }) &&
                !done.stop_requested()) {
                timedOut = true;
                session.close();
            }
        });
    }
    setTimeout(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, options.connectTimeoutSeconds);
    // A read that waits this long for a byte ends the transfer, keeping what arrived.
    setTimeout(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, options.stallSeconds);
    const std::string referer =
        options.referer.empty() ? std::string() : "Referer: " + options.referer + "\r\n";
    // TLS certificates stay verified: no flag here turns the service's checks off.
    const std::unique_ptr<void, RequestCloser> request(InternetOpenUrlA(
        session.get(), address.c_str(), referer.empty() ? nullptr : referer.c_str(),
        static_cast<DWORD>(referer.size()), 0, 0));
    if (!request) return failAfterCall(result, options, timedOut);
    result.opened = true;
    result.httpStatus = static_cast<long>(headerNumber(request.get(), HTTP_QUERY_STATUS_CODE));
    const unsigned long long announced = headerNumber(request.get(), HTTP_QUERY_CONTENT_LENGTH);
    std::unique_ptr<char[]> buffer;
    try {
        buffer = std::make_unique<char[]>(fetch::kPieceSize);
        for (;;) {
            if (options.stop.stop_requested())
                return fail(result, FetchProblem::Cancelled, options);
            if (timedOut || std::chrono::steady_clock::now() >= deadline) {
                return fail(result, FetchProblem::TimeLimit, options);
            }
            DWORD got = 0;
            if (!InternetReadFile(request.get(), buffer.get(), fetch::kPieceSize, &got)) {
                return failAfterCall(result, options, timedOut);
            }
            if (got == 0) break;
            // The service gives no Content-Type here, as FetchResult::contentType says.
            std::size_t kept = 0;
            try {
                kept = fetch::takeBody(result, options, 0, {buffer.get(), got}, {}, 0);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (...) {
                result.problem = FetchProblem::Broken;
                result.error = fetch::kBodyReaderFailed;
                return result;
            }
            if (options.progress) options.progress(result.bodySize, announced);
            if (kept < got) return fail(result, FetchProblem::TooLarge, options);
        }
    } catch (const std::bad_alloc&) {
        return fail(result, FetchProblem::OutOfMemory, options);
    } catch (...) {
        result.problem = FetchProblem::Broken;
        result.error = fetch::kProgressFailed;
        return result;
    }
    // The service ends a body that broke off early like a whole one; the announced length tells.
    if (announced != 0 && announced != result.bodySize) {
        result.problem = FetchProblem::Broken;
        result.error = fetch::closedEarly(result.bodySize, announced);
        return result;
    }
    result.complete = true;
    return result;
}

}  // namespace vantrel
