#pragma once

#include <atomic>
#include <stop_token>
#include <thread>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace vantrel {

// While it lives, Ctrl-C (SIGINT, SIGTERM; on Windows the console's Ctrl-C and Ctrl-Break)
// requests a stop instead of ending the program at once, so that a run writing files can end
// its transfers and leave no partial file behind; a second one ends the program at once. Make it
// before any other thread starts: the signals are taken by a thread of its own, and the threads
// started later inherit their block.
class InterruptStop {
public:
    InterruptStop();
    ~InterruptStop();
    InterruptStop(const InterruptStop&) = delete;
    InterruptStop& operator=(const InterruptStop&) = delete;

    std::stop_token token() const { return m_stop.get_token(); }
    bool interrupted() const { return m_stop.stop_requested(); }

private:
    std::stop_source m_stop;
#if !defined(_WIN32)
    std::thread m_watcher;
    sigset_t m_oldMask;  // the caller's, given back at the end
#endif
};

}  // namespace vantrel
