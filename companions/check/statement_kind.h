// What a line of a program or a submission is, read from its tokens as the
// dispatcher reads them, and the relation it stores or acts on.
#pragma once

#include <string>
#include <string_view>

enum class LineKind {
    Query,   // name <- expression ;
    Close,   // CLOSE name ;
    Create,  // CREATE TABLE name ... ;
    Change,  // INSERT INTO, UPDATE, DELETE FROM name ... ;
    Show,
    Save,
    Open,
    Exit,
    NoSemicolon,    // a statement but for its final ";"
    NotAStatement,  // neither a command nor a query
};

struct StatementKind {
    LineKind kind = LineKind::NotAStatement;
    std::string name;  // the relation it stores or acts on; empty for none
};

StatementKind kindOf(std::string_view line);
