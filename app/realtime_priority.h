#pragma once
// Real-time priority for the threads that keep the press safe: the port's exchange and, in
// training mode, the training tick. A due pass is then not kept waiting behind the window's
// drawing or other programs. Where the system refuses a real-time policy (an ordinary user
// without an rtprio allowance) the thread keeps its normal priority and works the same.
#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace app {

inline void setTimeCritical(bool on) {
#if defined(__linux__)
    sched_param param{};
    param.sched_priority = on ? sched_get_priority_min(SCHED_RR) + 1 : 0;
    (void)pthread_setschedparam(pthread_self(), on ? SCHED_RR : SCHED_OTHER, &param);
#elif defined(_WIN32)
    (void)::SetThreadPriority(::GetCurrentThread(), on ? THREAD_PRIORITY_TIME_CRITICAL : THREAD_PRIORITY_NORMAL);
#else
    (void)on;
#endif
}

}  // namespace app
