// The processor-time limit; see time_limit.h.
#include "companions/check/time_limit.h"

#include <sys/time.h>

#include <cmath>
#include <csignal>

#include "store/interrupt.h"

namespace {

volatile std::sig_atomic_t timeUp = 0;

extern "C" void onProfilingTimer(int /*signal*/) {
    timeUp = 1;
    interruptRequested = 1;
}

void installHandler() {
    struct sigaction action {};
    action.sa_handler = onProfilingTimer;
    sigemptyset(&action.sa_mask);
    // A read or write the signal lands in goes on as if nothing happened.
    action.sa_flags = SA_RESTART;
    sigaction(SIGPROF, &action, nullptr);
}

void setTimer(double seconds) {
    itimerval timer{};
    if (seconds > 0) {
        double whole = std::floor(seconds);
        timer.it_value.tv_sec = static_cast<time_t>(whole);
        timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - whole) * 1e6);
        if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) {
            timer.it_value.tv_usec = 1;
        }
    }
    setitimer(ITIMER_PROF, &timer, nullptr);
}

}  // namespace

TimeLimit::TimeLimit(double seconds) {
    timeUp = 0;
    if (seconds > 0) {
        installHandler();
        setTimer(seconds);
        armed_ = true;
    }
}

TimeLimit::~TimeLimit() {
    if (armed_) {
        setTimer(0);
        // A request the statement ended before polling must not stop the next one.
        interruptRequested = 0;
    }
}

bool TimeLimit::expired() const {
    return timeUp != 0;
}
