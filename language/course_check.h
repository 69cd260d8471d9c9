// The check of a course-algebra expression against the catalogue: what each
// node's result holds (its schema), what every name in it means, and that the
// operands fit their operators. Shared by the evaluation and the SQL, so
// both refuse the same expressions with the same messages.
#pragma once

#include <string>
#include <vector>

#include "engine/db_engine.h"
#include "language/course_error.h"
#include "language/course_syntax.h"

namespace course {

// The statement `tokens` belong to: the command log's entry being run when
// they are views of it (so a caret can stand under any token of the line),
// else the tokens' own stretch of text.
Statement statementOf(TokenList tokens, const DBEngine& engine);

// Fills in the schemas and the columns of `root` and every node below it,
// refusing the statement (with a caret in `statement`) at the first error.
// A name's node gets the relation of the catalogue it names.
void check(Node& root, const DBEngine& engine, const Statement& statement);

// The names a result shows for `schema`: each attribute's own name, or,
// where two attributes share it, the name qualified by the relation it came
// from (`student.sid`), when that tells them apart.
std::vector<std::string> shownNames(const Schema& schema);

// The schema of a relation of the catalogue named `name`.
Schema schemaOf(const Relation& relation, std::string_view name);

}  // namespace course
