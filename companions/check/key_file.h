// The key of a class: the exercises dbms-check grades, read from a TOML
// file.
//
//   # Defaults for every exercise, each of which may set its own:
//   databases = ["university"]  # scripts as OPEN names them, from the key's folder
//   set = false                 # compare results as sets (repeats ignored)
//   search = 0                  # random databases to try when an answer agrees
//   time_limit = 2.0            # seconds of processor time per statement
//   algebra = "course"          # the course algebra, or "spec" (the command line's when unset)
//
//   [[exercise]]
//   name = "q1"                 # the relation an answer stores: q1 <- ... ;
//   points = 2
//   answers = ['project ( student_name ) student']  # accepted references, one or more
//   must_use = ["select"]       # operators the answer's evaluation must use
//   must_not_use = ["product"]  # and must not use
//
// Operators are named select, project, rename, union, difference,
// product, join, intersection and division (or + - * & /). An answer is an expression as it stands
// right of
// "<-", or a whole statement `name <- expression ;`. Unknown keys, a
// missing name or answer, and a name that is not one token are refused
// with the line they stand on.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "companions/check/evaluation.h"

struct Exercise {
    std::string name;
    double points = 1;
    std::vector<std::string> databases;  // as OPEN names them, resolved against the key's folder
    std::vector<std::string> answers;
    bool asSets = false;
    std::size_t search = 0;
    std::optional<double> timeLimit;  // seconds; the command line's when not set
    std::optional<Algebra> algebra;   // the command line's (or the database's) when not set
    std::set<Form> mustUse;
    std::set<Form> mustNotUse;
};

struct Key {
    std::vector<Exercise> exercises;
};

// Reads the key at `path`. False with `error` set (the file, the line and
// what is wrong) when it cannot be read or used.
bool readKey(const std::string& path, Key& key, std::string& error);

// "select", "union", ...: an operator as the key names it.
std::string_view operatorName(Form form);
