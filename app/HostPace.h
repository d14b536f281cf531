#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <optional>

namespace vantrel {

// A bound on the requests sent to one host: at most `limit` within any `window`. The preview asks
// it before each picture; one that would go past the bound waits until the oldest request in the
// window has aged out of it. Time comes from the caller, so the bound is the same in a test.
class HostPace {
public:
    using Clock = std::chrono::steady_clock;

    HostPace(int limit, Clock::duration window) : m_limit(limit), m_window(window) {}

    // Whether `requests` more to `host` fit in the window ending `now`; if so they are counted.
    bool take(const QString& host, int requests, Clock::time_point now);
    // When the next request to any host refused since the last call could go, if one was.
    std::optional<Clock::time_point> nextChance();
    void clear();

    int limit() const { return m_limit; }

private:
    int m_limit;
    Clock::duration m_window;
    QHash<QString, std::deque<Clock::time_point>> m_sent;
    std::optional<Clock::time_point> m_nextChance;
};

// The host part of `address`, lower-cased; the address itself when it has none, so that each
// such address is a host of its own.
QString hostOf(const QString& address);

}  // namespace vantrel
