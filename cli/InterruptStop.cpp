#include "cli/InterruptStop.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#endif

namespace vantrel {

#if defined(_WIN32)

namespace {
// The console calls its handlers on a thread of its own; one stop at a time is all it needs.
std::atomic<std::stop_source*> g_stop{nullptr};

BOOL WINAPI onConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (std::stop_source* stop = g_stop.load()) stop->request_stop();
    return TRUE;
}
}  // namespace

InterruptStop::InterruptStop() {
    g_stop = &m_stop;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

InterruptStop::~InterruptStop() {
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
    g_stop = nullptr;
}

#else

namespace {
// SIGUSR2 is only ever sent by the destructor, to end the watcher's wait.
sigset_t watchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR2);
    return set;
}
}  // namespace

InterruptStop::InterruptStop() {
    const sigset_t set = watchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, &m_oldMask);
    m_watcher = std::thread([this, set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0 || signal == SIGUSR2) return;
            if (m_stop.stop_requested()) std::_Exit(128 + signal);
            m_stop.request_stop();
        }
    });
}

InterruptStop::~InterruptStop() {
    pthread_kill(m_watcher.native_handle(), SIGUSR2);
    m_watcher.join();
    pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
}

#endif

}  // namespace vantrel
