// A limit on the processor time one statement of a check may take.
//
// While a TimeLimit lives, an interval timer counts the processor time the
// process spends (ITIMER_PROF: user and system time, so a product that
// spends its time faulting in fresh pages is counted too). When the limit
// passes, the timer's signal sets the engine's interrupt request, the one
// that Ctrl-C sets at a terminal: the running statement unwinds at its next
// poll, changes nothing, and the line runner reports it as Interrupted.
// `expired` then tells a time-out from anything else.
//
// Processor time, not the clock, so that a busy machine does not turn a
// correct answer into a time-out, and the verdict of a check does not
// depend on what else runs. Every loop of the evaluators that can run long
// polls the request, so a runaway product stops within a few milliseconds
// of its limit. The grader runs each submission in a process of its own on
// top of this (sandbox.h), so that even a statement that did not stop
// would cost only that submission's grading.
//
// One TimeLimit at a time; it must be destroyed on the thread that made it.
#pragma once

class TimeLimit {
  public:
    // No limit at all for `seconds` <= 0.
    explicit TimeLimit(double seconds);
    // Stops the timer and withdraws a request it made that no poll took.
    ~TimeLimit();
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

    // Whether the limit passed while this TimeLimit lived.
    bool expired() const;

  private:
    bool armed_ = false;
};
