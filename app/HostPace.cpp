#include "app/HostPace.h"

#include <QUrl>

#include <algorithm>
#include <utility>

namespace vantrel {

bool HostPace::take(const QString& host, int requests, Clock::time_point now) {
    std::deque<Clock::time_point>& sent = m_sent[host];
    while (!sent.empty() && sent.front() + m_window <= now) sent.pop_front();
    // A picture needing more requests than the whole bound goes alone, into an empty window.
    if (!sent.empty() && static_cast<int>(sent.size()) + requests > m_limit) {
        const auto chance = sent.front() + m_window;
        m_nextChance = m_nextChance ? std::min(*m_nextChance, chance) : chance;
        return false;
    }
    sent.insert(sent.end(), static_cast<std::size_t>(requests), now);
    return true;
}

std::optional<HostPace::Clock::time_point> HostPace::nextChance() {
    return std::exchange(m_nextChance, std::nullopt);
}

void HostPace::clear() {
    m_sent.clear();
    m_nextChance.reset();
}

QString hostOf(const QString& address) {
    const QString host = QUrl(address, QUrl::TolerantMode).host(QUrl::FullyEncoded).toLower();
    return host.isEmpty() ? address : host;
}

}  // namespace vantrel
