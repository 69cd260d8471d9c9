// The course algebra: a table of expressions and their results on a small
// university (each operator, precedence, nesting, sets), a table of the
// errors (message and the token under the caret), and the sets INSERT and
// the switch of algebra keep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/statement_error.h"
#include "language/course_algebra.h"
#include "output_capture.h"
#include "shell/line_runner.h"

namespace {

// The fixture's relations, built by statements as a person would type them.
const char* const kUniversity[] = {
    "CREATE TABLE student ( sid INTEGER , name VARCHAR(10) , year INTEGER ) ;",
    "INSERT INTO student VALUES FROM ( 1 , \"Ann\" , 4 ) ;",
    "INSERT INTO student VALUES FROM ( 2 , \"Bob\" , 3 ) ;",
    "INSERT INTO student VALUES FROM ( 3 , \"Cid\" , 4 ) ;",
    "INSERT INTO student VALUES FROM ( 4 , \"Dee\" , 1 ) ;",
    "CREATE TABLE takes ( sid INTEGER , cid VARCHAR(4) ) ;",
    "INSERT INTO takes VALUES FROM ( 1 , \"db\" ) ;",
    "INSERT INTO takes VALUES FROM ( 1 , \"os\" ) ;",
    "INSERT INTO takes VALUES FROM ( 1 , \"ai\" ) ;",
    "INSERT INTO takes VALUES FROM ( 2 , \"db\" ) ;",
    "INSERT INTO takes VALUES FROM ( 3 , \"os\" ) ;",
    "INSERT INTO takes VALUES FROM ( 3 , \"db\" ) ;",
    "INSERT INTO takes VALUES FROM ( 4 , \"ai\" ) ;",
    "CREATE TABLE cs ( cid VARCHAR(4) ) ;",
    "INSERT INTO cs VALUES FROM ( \"db\" ) ;",
    "INSERT INTO cs VALUES FROM ( \"os\" ) ;",
    "CREATE TABLE none ( cid VARCHAR(4) ) ;",
    "CREATE TABLE odd ( n INTEGER ) ;",
    "INSERT INTO odd VALUES FROM ( 007 ) ;",
    "INSERT INTO odd VALUES FROM ( +02 ) ;",
    "INSERT INTO odd VALUES FROM ( five ) ;",
};

// GoogleTest builds a new fixture for each TEST_F, so what one test inserts never reaches another.
// Within one test the engine is shared by all the rows of its table, so a row that changed a
// relation would alter the expected results of the rows after it.
class CourseAlgebra : public ::testing::Test {
  protected:
    // The set-up runs in the constructor, where GoogleTest's fatal ASSERT macros cannot be used. A
    // set-up line that fails is therefore reported with its text and the rest still run.
    CourseAlgebra() {
        // The switch comes before the statements, so the relations are filled under the course
        // algebra from their first tuple on. The opposite order, filling first and switching
        // afterwards, is tested on a separate engine in the last test.
        engine.setAlgebra(Algebra::Course);
        for (const char* line : kUniversity) {
            EXPECT_EQ(runLine(line, engine).end, LineEnd::Ran) << line;
        }
        // Drops what the set-up printed, so that the first take() in a test returns just that
        // test's own output.
        output.take();
    }

    // The result as "attributes: tuple; tuple", cells by commas.
    std::string result(const std::string& expression) {
        // The expression gets the form of an assignment, the same one the error test runs, but
        // here it goes straight to the evaluator and past runLine. The closing " ;" stays in the
        // token list as the end of the expression; the error table expects the caret there when an
        // operand or a ) is missing.
        std::string line = "x <- " + expression + " ;";
        TokenList tokens(line);
        // The two pops remove x and <-, which leaves the expression at the front. The name x never
        // reaches evaluate, so one engine can serve a whole table of expressions without a target
        // relation in the way.
        tokens.pop();
        tokens.pop();
        // Declared outside the try block because the rendering below reads it after the block has
        // ended.
        Relation r("");
        try {
            r = course::evaluate(tokens, engine).relation;
        } catch (const StatementAbandoned& refused) {
            // A refusal becomes an ordinary string that no expected result begins with. The
            // comparison then fails with the message in view and the loop goes on to the next row.
            // Exceptions of other types are not caught here and end the test.
            return "refused: " + refused.message;
        }
        std::string text;
        for (const Attribute& a : r.attributeList()) {
            text += text.empty() ? "" : ",";
            text += a.nameRef();
        }
        // The colon is written even when there are no tuples, and the blank after it comes only
        // with the first tuple. An empty result is therefore "cid:" with nothing behind it, and
        // one with two tuples is "cid: db; os".
        text += ":";
        // Tuples are written by row index and are not sorted, so the expected strings fix the
        // order of the tuples as well as their values. A change that returns the same set in
        // another order fails these tests.
        for (std::size_t i = 0; i < r.tupleCount(); ++i) {
            text += i == 0 ? " " : "; ";
            for (std::size_t c = 0; c < r.attributeList().size(); ++c) {
                text += c == 0 ? "" : ",";
                // Cells are stored by attribute, so a tuple is put together by reading row i of
                // each attribute in turn. This relies on every attribute holding tupleCount()
                // cells.
                text += r.attributeList()[c].cell(i);
            }
        }
        return text;
    }

    // Declared before output, so the engine is built before the capture and destroyed after it.
    DBEngine engine;
    CapturedOutput output;
};

TEST_F(CourseAlgebra, ExpressionsAndTheirResults) {
    struct Case {
        const char* expression;
        const char* result;
    };
    // Some rows come in pairs that differ in grouping alone. In "project ( cid ) takes - cs &
    // none" the & binds first: cs & none is empty, nothing is subtracted, and db, os and ai all
    // stay. With parentheses round the difference, ai is left and its intersection with none is
    // empty. For "takes / cs" the divisor is db and os: sid 1 has both, 3 has both, 2 lacks os and
    // 4 lacks both, which gives 1 and 3. In the joins with odd, +02 meets sid 2 by value and so
    // finds Bob.
    const Case cases[] = {
        // A name alone; sets in the order of first occurrence.
        {"cs", "cid: db; os"},
        {"project ( sid ) takes", "sid: 1; 2; 3; 4"},
        {"project ( year ) student", "year: 4; 3; 1"},
        // Union, difference, intersection; operands either way round.
        {"cs + project ( cid ) takes", "cid: db; os; ai"},
        {"project ( cid ) takes + cs", "cid: db; os; ai"},
        {"project ( cid ) takes - cs", "cid: ai"},
        {"project ( cid ) takes & cs", "cid: db; os"},
        {"cs & none", "cid:"},
        // Product and natural join (the product when nothing is shared).
        {"select ( name == \"Dee\" ) student * cs", "sid,name,year,cid: 4,Dee,1,db; 4,Dee,1,os"},
        {"project ( name ) select ( year == 1 ) student join cs", "name,cid: Dee,db; Dee,os"},
        {"select ( cid == \"os\" ) ( student join takes )",
         "sid,name,year,cid: 1,Ann,4,os; 3,Cid,4,os"},
        {"project ( name ) ( student join select ( cid == \"ai\" ) takes )", "name: Ann; Dee"},
        // Joins on a condition: hashed on the equality, the rest tested.
        {"project ( name , cid ) ( student join ( student.sid == takes.sid and year < 4 ) takes )",
         "name,cid: Bob,db; Dee,ai"},
        {"project ( name ) ( student join ( takes.sid == student.sid ) select ( cid == \"ai\" ) "
         "takes )",
         "name: Ann; Dee"},
        // ... and with no equality: every pair tested.
        {"project ( name , n2 ) ( student join ( year > y2 ) project ( n2 , y2 ) rename ( s2 , n2 "
         ", "
         "y2 ) select ( sid > 2 ) student )",
         "name,n2: Ann,Dee; Bob,Dee; Cid,Dee"},
        // Self-join through a new relation name, and the qualified names kept.
        {"project ( student.sid , s2.sid ) ( student join ( student.year == s2.year and "
         "student.sid < s2.sid ) rename s2 student )",
         "student.sid,s2.sid: 1,3"},
        {"select ( student.sid == 1 ) ( student * rename s2 project ( sid ) student )",
         "student.sid,name,year,s2.sid: 1,Ann,4,1; 1,Ann,4,2; 1,Ann,4,3; 1,Ann,4,4"},
        // Division: with every tuple of the divisor; an empty divisor.
        {"takes / cs", "sid: 1; 3"},
        {"takes / project ( cid ) select ( sid == 4 ) takes", "sid: 1; 4"},
        {"takes / none", "sid: 1; 2; 3; 4"},
        {"project ( name ) ( student join takes / cs )", "name: Ann; Cid"},
        // Precedence: prefixes first, then * join /, then &, then + -, from the left.
        {"project ( sid ) takes & project ( sid ) student - project ( sid ) select ( year == 4 ) "
         "student",
         "sid: 2; 4"},
        {"project ( sid ) student - project ( sid ) select ( year == 4 ) student - project ( sid ) "
         "select ( year == 1 ) student",
         "sid: 2"},
        {"project ( sid ) student - ( project ( sid ) select ( year == 4 ) student - project ( sid "
         ") select ( sid == 1 ) student )",
         "sid: 1; 2; 4"},
        {"project ( cid ) takes - cs & none", "cid: db; os; ai"},
        {"( project ( cid ) takes - cs ) & none", "cid:"},
        // Conditions: not, and, or, parentheses, integers either side, texts.
        {"project ( name ) select ( not year == 4 and sid > 1 or name == \"Ann\" ) student",
         "name: Ann; Bob; Dee"},
        {"project ( name ) select ( not ( year == 4 or sid == 2 ) ) student", "name: Dee"},
        {"project ( name ) select ( 3 < year ) student", "name: Ann; Cid"},
        {"project ( name ) select ( year == \"4\" and name >= \"B\" ) student", "name: Cid"},
        {"project ( name ) select ( name < \"C\" ) student", "name: Ann; Bob"},
        {"project ( name ) select ( name != \"Ann\" and year != 3 ) student", "name: Cid; Dee"},
        // Integers by value; a cell that is no integer by its text.
        {"select ( n == 7 ) odd", "n: 007"},
        {"select ( n != 7 ) odd", "n: +02; five"},
        // ... in joins too, hashed on their value.
        {"project ( name ) ( rename ( sid ) odd join student )", "name: Bob"},
        {"project ( name , n ) ( odd join ( n == sid ) student )", "name,n: Bob,+02"},
        // Renaming: every attribute in order, or pairs new <- old.
        {"rename ( a , b ) ( cs * none )", "a,b:"},
        {"rename ( a ) cs * none", "a,cid:"},
        {"rename ( id <- sid ) select ( sid == 2 ) student", "id,name,year: 2,Bob,3"},
        {"project ( who ) rename ( who ← name ) select ( year == 1 ) student", "who: Dee"},
        // Symbols.
        {"\u03c0 ( name ) \u03c3 ( year \u2265 4 ) student", "name: Ann; Cid"},
        {"\u03c0 ( name ) ( student \u22c8 takes \u00f7 cs )", "name: Ann; Cid"},
        {"\u03c0 ( cid ) takes \u2212 cs \u222a none", "cid: ai"},
        {"cs \u2229 \u03c0 ( cid ) \u03c3 ( sid = 2 ) takes", "cid: db"},
        {"\u03c1 s2 ( a ) cs \u00d7 none", "a,cid:"},
        // Words for the operators with symbols.
        {"project ( cid ) takes intersect cs", "cid: db; os"},
        {"takes divide cs", "sid: 1; 3"},
    };
    for (const Case& c : cases) {
        // A non-fatal check, so one wrong row does not hide the results of the others. The
        // expression is printed with the failure because the rows have no other name.
        EXPECT_EQ(result(c.expression), c.result) << c.expression;
        // Empties the capture after each row; what evaluation may print is not part of this test.
        output.take();
    }
}

TEST_F(CourseAlgebra, ErrorsRefuseWithACaretUnderTheirToken) {
    // The field at may hold more than the offending token, to pick one of several equal ones. In
    // "project ( sid , sid ) takes" the text "sid )" matches the second sid only, which is where
    // the repeat arises. An empty string means that the row makes no check of the caret.
    struct Case {
        const char* expression;
        const char* message;  // how the message begins
        const char* at;       // the tokens from the caret on
    };
    // The last row refuses because of a cell and not because of a token, so it names no caret
    // position. The same relation passes in the table of results with == and !=, where "five" is
    // compared by its text; an ordering such as n > 3 needs an integer and refuses.
    const Case cases[] = {
        {"studnet join takes", "Failure to evaluate: no relation is named studnet.", "studnet"},
        {"select ( yeer == 4 ) student",
         "Failure to evaluate: no attribute is named yeer here; the attributes are sid, name, year "
         "(a text is written in quotes: \"yeer\").",
         "yeer"},
        {"select ( name == Ann ) student", "Failure to evaluate: no attribute is named Ann",
         "Ann )"},
        {"select ( sid == 1 ) ( student * takes )",
         "Failure to evaluate: sid is ambiguous here: write student.sid or takes.sid.", "sid"},
        {"select ( sid == 1 ) ( student * student )", "Failure to evaluate: sid is ambiguous",
         "sid"},
        {"select ( year == name ) student",
         "Failure to compare: year with name: an integer and a text.", "name"},
        {"select ( year == \"four\" ) student", "Failure to compare: year with \"four\"",
         "\"four\""},
        {"select ( name > 3 ) student", "Failure to compare: name with 3", "3"},
        {"select ( sid == 99999999999 ) student",
         "Failure to compare: 99999999999 does not fit in 32 bits.", "99999999999"},
        {"cs + project ( sid ) takes",
         "Failure to evaluate: the operands of + differ in their attributes: (cid) and (sid).",
         "+"},
        {"cs - rename ( cid ) project ( sid ) takes",
         "Failure to evaluate: cid is an integer on one side of - and a text on the other.", "-"},
        {"takes / ( project ( sid , name ) student )", "Failure to divide: name", "/"},
        {"takes / takes", "Failure to divide: the divisor holds every attribute", "/"},
        {"takes / ( cs * cs )", "Failure to divide: the divisor names one attribute twice.", "/"},
        {"rename ( a , b ) student", "Failure to rename: 2 new names for 3 attributes.", "rename"},
        {"project ( sid , sid ) takes", "Failure to evaluate: sid would name two attributes",
         "sid )"},
        {"project ( takes.sid , sid ) takes", "Failure to evaluate: sid would name two attributes",
         "sid )"},
        {"rename ( a , a ) takes", "Failure to evaluate: a would name two attributes", "a )"},
        {"( student * takes ) join takes", "Failure to join: sid names two attributes", "join"},
        {"student join", "Syntax error! an operand belongs here", ";"},
        {"student takes", "Syntax error! takes is no operator", "takes"},
        {"( student join takes", "Syntax error! missing )", ";"},
        {"student )", "Syntax error! this ) closes no (.", ")"},
        {"select year == 4 student", "Syntax error! ( belongs after select.", "year"},
        {"select ( year 4 ) student", "Syntax error! 4 is no comparison", "4"},
        {"select ( year == ) student", "Syntax error! a value belongs here", ")"},
        {"select ( year == 4 and ) student", "Syntax error! a value belongs here", ")"},
        {"project ( ) student", "Syntax error! an attribute name belongs here.", ")"},
        {"rename ( a <- sid , b ) takes", "Syntax error! a renaming list gives every", ")"},
        {"select ( n > 3 ) odd", "Failure to compare: \"five\" cannot be read as an integer.", ""},
    };
    for (const Case& c : cases) {
        std::string line = "x <- " + std::string(c.expression) + " ;";
        // Runs the whole line as a typed statement, unlike result(), because the outcome, the
        // printed caret and the absence of x are all under test.
        LineOutcome outcome = runLine(line, engine);
        // Taken once per row, so printed holds the output of this line alone and a caret from an
        // earlier row cannot satisfy the search below.
        std::string printed = output.take();
        EXPECT_EQ(outcome.end, LineEnd::Refused) << line;
        // rfind with position 0 can match at the very start only, so this asks whether the message
        // begins with the expected text. The table can then leave out the tail of a long message.
        EXPECT_EQ(outcome.message.rfind(c.message, 0), 0u) << line << "\n" << outcome.message;
        // A refused assignment must not leave its target behind. The engine is kept from row to
        // row, so an x created by one row would also fail the rows after it.
        EXPECT_EQ(engine.findRelation("x"), nullptr) << line;
        // The search for the token starts behind the arrow; otherwise the row whose token is "-"
        // would find the one in "<-" at column 3. In "x <- cs - rename ..." it finds column 8. The
        // text in at must occur there: if it did not, find would return npos and building the
        // string of blanks would throw.
        if (*c.at != '\0') {
            // The message, the line, and the caret under the token.
            std::size_t column = line.find(c.at, line.find("<-") + 2);
            // Line and caret are both indented by two blanks. For "x <- student join ;" the
            // semicolon is at column 18, so 20 blanks stand before the caret. The column is a byte
            // offset, which equals the place on the screen because the rows of this table are
            // plain ASCII.
            std::string expected = "  " + line + "\n  " + std::string(column, ' ') + "^\n";
            // A search and not a comparison of the whole output, since the message is printed as
            // well and is checked above.
            EXPECT_NE(printed.find(expected), std::string::npos) << line << "\n" << printed;
        }
    }
}

TEST_F(CourseAlgebra, InsertKeepsSetsAndTheSwitchMakesThem) {
    // cs already holds db. The repeat is no error: the statement ends as Ran and adds nothing. The
    // checks are fatal here because each later count builds on the statements before it.
    ASSERT_EQ(runLine("INSERT INTO cs VALUES FROM ( \"db\" ) ;", engine).end, LineEnd::Ran);
    // The projection gives db, os and ai. The first two are in cs already, so just ai is appended,
    // behind the tuples that were there.
    ASSERT_EQ(runLine("INSERT INTO cs VALUES FROM RELATION project ( cid ) takes ;", engine).end,
              LineEnd::Ran);
    EXPECT_EQ(result("cs"), "cid: db; os; ai");

    // Relations filled in the language's own algebra hold repeats until the
    // course algebra comes into force.
    DBEngine own;
    ASSERT_EQ(runLine("CREATE TABLE r ( a INTEGER ) ;", own).end, LineEnd::Ran);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(runLine("INSERT INTO r VALUES FROM ( 1 ) ;", own).end, LineEnd::Ran);
    }
    ASSERT_EQ(runLine("INSERT INTO r VALUES FROM ( 2 ) ;", own).end, LineEnd::Ran);
    EXPECT_EQ(own.findRelation("r")->tupleCount(), 4u);
    // Three tuples of 1 and one of 2 become one of each, so two are dropped and two remain.
    EXPECT_EQ(own.setAlgebra(Algebra::Course), 2u);
    EXPECT_EQ(own.findRelation("r")->tupleCount(), 2u);
    // 2 is present and 3 is new, so these two statements take the count from 2 to 3.
    ASSERT_EQ(runLine("INSERT INTO r VALUES FROM ( 2 ) ;", own).end, LineEnd::Ran);
    ASSERT_EQ(runLine("INSERT INTO r VALUES FROM ( 3 ) ;", own).end, LineEnd::Ran);
    EXPECT_EQ(own.findRelation("r")->tupleCount(), 3u);
    // Changed behind the index's back (DELETE, UPDATE), the set is read again.
    ASSERT_EQ(runLine("DELETE FROM r WHERE ( a == 3 ) ;", own).end, LineEnd::Ran);
    // After the DELETE, r holds 1 and 2. The first 3 has to count as new although it was in the
    // set before, and the second as a repeat, which gives 3 tuples. If the deleted 3 were still
    // remembered, both would be dropped and the count would stay at 2.
    ASSERT_EQ(runLine("INSERT INTO r VALUES FROM ( 3 ) ;", own).end, LineEnd::Ran);
    ASSERT_EQ(runLine("INSERT INTO r VALUES FROM ( 3 ) ;", own).end, LineEnd::Ran);
    EXPECT_EQ(own.findRelation("r")->tupleCount(), 3u);
    // Without a WHERE the update reaches every tuple: 1, 2 and 3 all become 1. The three are then
    // equal, and one is left, so UPDATE keeps the relation a set as well.
    ASSERT_EQ(runLine("UPDATE r SET ( a = 1 ) ;", own).end, LineEnd::Ran);
    EXPECT_EQ(own.findRelation("r")->tupleCount(), 1u);
}

}  // namespace
