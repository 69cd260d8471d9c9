// The key of a class: the exercises dbms-check grades, read from a TOML
// file.
//
//   # Defaults for every exercise, each of which may set its own:
//   databases = ["university"]  # scripts as OPEN names them, from the key's folder
//   set = false                 # compare results as sets (repeats ignored)
//   attribute_order = "same"    # "any": the right attributes in another order pass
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
//   visibility = "visible"      # written into the results for the platform
//
// Operators are named select, project, rename, union, difference,
// product, join, intersection and division (or + - * & /). An answer is an expression as it stands
// right of
// "<-", or a whole statement `name <- expression ;`. Unknown keys, a
// missing name or answer, a name that is not one token, and a value out of
// its range (points and search beyond any class's, a number that is not
// finite, a search that is not whole) are refused with the line they stand
// on. The keys are read through one table (key_file.cpp), which says where
// each may stand and reads its value into the exercise.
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
    std::vector<std::string> databases;  // as OPEN names them from the key's folder
    std::vector<std::string> answers;
    bool asSets = false;
    bool anyOrder = false;  // attribute_order = "any"
    std::size_t search = 0;
    std::optional<double> timeLimit;  // seconds; the command line's when not set
    std::optional<Algebra> algebra;   // the command line's (or the database's) when not set
    std::set<Form> mustUse;
    std::set<Form> mustNotUse;
    std::string visibility;  // empty: not written
};

struct Key {
    std::string path;
    std::string folder;  // the key's folder with its final "/", or empty for the working one
    std::vector<Exercise> exercises;

    // A database as the reports name it: from the working folder.
    std::string shownName(const std::string& database) const {
        return database.starts_with('/') ? database : folder + database;
    }
};

// Reads the key at `path`. False with `error` set (the file, the line and
// what is wrong) when it cannot be read or used.
bool readKey(const std::string& path, Key& key, std::string& error);
// The same from the key's text, as if read from `path`.
bool readKeyText(const std::string& text, const std::string& path, Key& key, std::string& error);

// "select", "union", ...: an operator as the key names it.
std::string_view operatorName(Form form);

// The values `visibility` takes, as the grading platforms read them.
inline constexpr std::string_view kVisibilities[] = {"visible", "hidden", "after_due_date",
                                                     "after_published"};
