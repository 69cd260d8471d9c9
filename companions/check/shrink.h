// Shrinking a set of items while a test still fails: delta debugging.
//
// `shrink` takes the indexes 0..items-1 and a test that holds for all of
// them (the two results still differ on the database they make), and
// removes items while the test keeps holding: first large chunks, then
// smaller ones, down to single items (Zeller and Hildebrandt's ddmin). What
// it returns is 1-minimal: the test holds for it, and fails once any single
// item of it is removed. It is not always the smallest set for which the
// test holds, which would take trying every subset.
//
// The test is called on ascending index lists. When `late` says so (a time
// limit has passed), the shrinking stops with the smallest failing set found
// so far, which is then not known to be 1-minimal.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

struct Shrunk {
    std::vector<std::size_t> kept;  // ascending
    bool minimal = true;            // 1-minimal (the deadline did not cut it short)
    std::size_t tests = 0;          // how often the test ran
};

Shrunk shrink(std::size_t items, const std::function<bool(const std::vector<std::size_t>&)>& holds,
              const std::function<bool()>& late);
