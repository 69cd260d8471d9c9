// A global operator new that can be made to fail, for tests of what the
// program does when memory runs out at any one allocation.
//
// Linking failing_new.cpp into a test program replaces the global operator
// new and delete (every form but the over-aligned ones) with versions that
// count allocations and, when armed, throw std::bad_alloc from one chosen
// allocation. Unarmed they behave as the standard ones. Single-threaded use.
#pragma once

namespace failing_new {

// Allocation number `n` from now (0: the next one) throws std::bad_alloc,
// once; a negative `n` disarms. Also starts a fresh count.
void failAt(long n);
// Allocations since the last failAt.
long count();
// True when the armed allocation has failed since the last failAt.
bool failed();

// Arms failAt(n) for the life of this object, and disarms at its end.
class Armed {
  public:
    explicit Armed(long n) { failAt(n); }
    ~Armed() { failAt(-1); }
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;
};

}  // namespace failing_new
