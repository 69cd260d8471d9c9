// Statements under allocation failure: whichever allocation of a statement
// fails, the statement takes effect whole or not at all, the memory message
// is printed, the line leaves the command log and the session goes on. Also
// the memory budget and the bound on tuple counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_engine.h"
#include "engine/line_reader.h"
#include "output_capture.h"
#include "shell/line_runner.h"
#include "shell/sample_catalogue.h"
#include "store/memory_budget.h"
#include "store/messages.h"
#include "support/failing_new.h"

namespace {

// Every relation with its attributes and cells, and a check that the
// attributes of each hold as many cells as each other.
std::string describe(const DBEngine& engine) {
    std::string text;
    for (const Relation& r : engine.getRelations()) {
        text += r.nameRef() + ":";
        for (const Attribute& a : r.attributeList()) {
            EXPECT_EQ(a.cellCount(), r.tupleCount()) << r.nameRef() << "." << a.nameRef();
            text += " " + a.nameRef() + "/" + a.typeRef() + "[";
            for (std::size_t i = 0; i < a.cellCount(); ++i) {
                text += std::string(a.cell(i)) + ",";
            }
            text += "]";
        }
        text += "\n";
    }
    return text;
}

std::vector<std::string> logOf(const DBEngine& engine) {
    return engine.commandLog().lines();
}

// A catalogue with two relations named Food, so that INSERT, UPDATE and
// DELETE change two relations and may fail between them.
void setUp(DBEngine& engine) {
    loadSampleCatalogue(engine);
    parse("CREATE TABLE Food ( Breakfast VARCHAR(20) , Lunch VARCHAR(20) , Dinner VARCHAR(20) ) ;",
          engine);
    parse("INSERT INTO Food VALUES FROM ( \"Toast\" , \"Soup\" , \"Fish\" ) ;", engine);
}

// A person at a terminal: a fatal statement abandons just its line.
RunSettings typed() {
    RunSettings settings;
    settings.errorPolicy = ErrorPolicy::AbandonLine;
    return settings;
}

class AllocationFailure : public ::testing::TestWithParam<const char*> {};

TEST_P(AllocationFailure, EveryAllocationOfTheStatementMayFail) {
    std::string_view line = GetParam();
    CapturedOutput captured;

    // The statement once without failure: its effect, and how many
    // allocations it makes.
    std::string done;
    long allocations = 0;
    {
        DBEngine engine(typed());
        setUp(engine);
        failing_new::failAt(-1);
        parse(line, engine);
        allocations = failing_new::count();
        done = describe(engine);
    }
    captured.take();

    for (long n = 0; n < allocations; ++n) {
        DBEngine engine(typed());
        setUp(engine);
        std::string before = describe(engine);
        std::vector<std::string> logBefore = logOf(engine);
        captured.take();
        bool failed = false;
        {
            failing_new::Armed armed(n);
            parse(line, engine);
            failed = failing_new::failed();
        }
        std::string printed = captured.take();
        if (printed.find(msg::kOutOfMemory) == std::string::npos) {
            // No failure, or one the statement could do without: all of it.
            EXPECT_EQ(describe(engine), done) << "allocation " << n;
            continue;
        }
        EXPECT_TRUE(failed) << "memory message without a failed allocation";
        EXPECT_EQ(describe(engine), before) << "allocation " << n << " left a part-done change";
        EXPECT_EQ(logOf(engine), logBefore) << "allocation " << n << " left its line in the log";
        // The session goes on, and nothing of the failed attempt shows in the
        // next one (such as bytes left in a column that the next cell would
        // begin with): the same statement again does exactly what it does.
        parse(line, engine);
        EXPECT_EQ(captured.take().find(msg::kOutOfMemory), std::string::npos);
        EXPECT_EQ(describe(engine), done) << "after allocation " << n << " failed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Statements, AllocationFailure,
    ::testing::Values(
        "CREATE TABLE t ( a INTEGER , b VARCHAR(8) ) PRIMARY KEY ( a ) ;",
        "INSERT INTO Food VALUES FROM ( \"Eggs\" , \"Rice\" , \"Stew\" ) ;",
        "INSERT INTO Food VALUES FROM RELATION ( Food * MoarFood ) ;",
        "INSERT INTO Food VALUES FROM RELATION Food ;",
        "UPDATE Food SET ( Lunch = \"Salad\" , Dinner = \"Tofu\" ) WHERE ( Dinner == \"Ribs\" ) ;",
        "DELETE FROM Food WHERE ( Breakfast == \"Waffles\" ) ;", "p <- Food * MoarFood ;",
        "u <- Food + ( Food - Food ) ;",
        "s <- project ( Lunch ) ( select ( Dinner != \"Fish\" ) Food ) ;",
        "r <- rename ( a , b , c ) Food ;", "CLOSE MoarFood ;", "CLOSE Food ;"));

TEST(MemoryBudget, RefusesWhatCannotFit) {
    EXPECT_GT(memory::available(), std::size_t{0});
    EXPECT_THROW(memory::require(SIZE_MAX / 2), std::bad_alloc);
    EXPECT_NO_THROW(memory::require(4096));
    EXPECT_EQ(memory::saturatingMulAdd(SIZE_MAX / 2, 3), SIZE_MAX);
    EXPECT_EQ(memory::saturatingAdd(SIZE_MAX - 1, 2), SIZE_MAX);
    EXPECT_EQ(memory::saturatingMulAdd(6, 7, 1), 43u);
}

// No relation passes what its 32-bit counts and row indexes can hold: an
// append beyond that is refused like memory that cannot be had, before
// anything changes or is printed.
TEST(TupleCounts, RefusedBeforeTheyOverflow) {
    CellColumn column;
    column.push_back("a");
    EXPECT_THROW(column.appendRepeated(column, 0, CellColumn::kMaxCells), std::bad_alloc);
    EXPECT_THROW(column.reserve(CellColumn::kMaxCells + 1, 0), std::bad_alloc);
    ASSERT_EQ(column.size(), 1u);
    EXPECT_EQ(column[0], "a");
    EXPECT_EQ(column.byteSize(), 1u);

    // 50,000 x 50,000 tuples: more than a relation may hold.
    CapturedOutput captured;
    DBEngine engine;
    Attribute a("a", "INTEGER", false);
    a.appendRepeated(column, 0, 50000);
    Relation x("x", {a});
    EXPECT_THROW(engine.crossProduct(x, x), std::bad_alloc);
    EXPECT_EQ(captured.take(), "");
}

// A line that cannot be held while it is read is dropped whole: the reader
// throws, and goes on after that line's end.
TEST(LineReaderMemory, LineTooLongToHoldIsDroppedWhole) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::string text = "short\n" + std::string(200000, 'a') + "\nnext\ntail";
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    std::fflush(file);
    std::rewind(file);
    LineReader reader(fileno(file));
    std::string_view line;
    ASSERT_EQ(reader.next(line), LineReader::Status::Line);
    EXPECT_EQ(line, "short");
    {
        failing_new::Armed armed(0);  // the buffer cannot grow for the long line
        EXPECT_THROW(reader.next(line), std::bad_alloc);
    }
    ASSERT_EQ(reader.next(line), LineReader::Status::Line);
    EXPECT_EQ(line, "next");
    ASSERT_EQ(reader.next(line), LineReader::Status::Line);
    EXPECT_EQ(line, "tail");
    EXPECT_EQ(reader.next(line), LineReader::Status::End);
    std::fclose(file);
}

}  // namespace
