// The SQL of a checked course-algebra expression (course_check.h).
//
// One SELECT statement that gives the same set of tuples on an SQL engine
// holding the same relations (tables of the same names and columns):
// SELECT DISTINCT for selection, projection and renaming (AS), products as
// a list in FROM, NATURAL JOIN and JOIN ... ON for the joins, UNION, EXCEPT
// and INTERSECT for the set operators, and division by two NOT EXISTS. An
// operand that cannot stand in its place as it is becomes a subquery with a
// name of its own (t1, t2, ...). Names that are not plain identifiers, or
// that SQL reserves, are written in double quotes; texts in single quotes.
#pragma once

#include <string>

#include "language/course_syntax.h"

namespace course {

// The statement, ending with ";" (no line break).
std::string sqlOf(const Node& root);

}  // namespace course
