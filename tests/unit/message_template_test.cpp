// Messages with holes: every way of filling one writes the same bytes, and
// the writer's forms allocate nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "output_capture.h"
#include "store/message_template.h"
#include "store/output.h"
#include "support/failing_new.h"

namespace {

constexpr msg::Template<1> kOne = "Failure to open: could not read {}.";
constexpr msg::Template<2> kEnds = "{} and {}";
constexpr msg::Template<3> kSideBySide = "[{}{}] {}";

// What a report listener is told, joined.
class Joined final : public ReportListener {
  public:
    void reported(std::span<const std::string_view> parts) override {
        text.clear();
        for (std::string_view part : parts) {
            text += part;
        }
    }
    std::string text;
};

// The message as fill, appendFilled, Output::writeOf, lineOf and
// reportLineOf give it: all must agree.
template <std::size_t Holes, typename... Values>
std::string filledEveryWay(const msg::Template<Holes>& message, const Values&... values) {
    std::string filled = msg::fill(message, values...);
    std::string appended = "x";
    msg::appendFilled(appended, message, values...);
    EXPECT_EQ(appended, "x" + filled);

    CapturedOutput captured;
    out().writeOf(message, values...);
    EXPECT_EQ(captured.take(), filled);
    out().lineOf(message, values...);
    EXPECT_EQ(captured.take(), filled + "\n");

    Joined listener;
    ReportListener* before = out().setReportListener(&listener);
    out().reportLineOf(message, values...);
    out().setReportListener(before);
    EXPECT_EQ(captured.take(), filled + "\n");
    EXPECT_EQ(listener.text, filled);
    return filled;
}

TEST(MessageTemplate, HolesAreFoundWhereverTheyStand) {
    EXPECT_EQ(kOne.text(), "Failure to open: could not read {}.");
    EXPECT_EQ(kOne.piece(0), "Failure to open: could not read ");
    EXPECT_EQ(kOne.piece(1), ".");
    EXPECT_EQ(kEnds.piece(0), "");
    EXPECT_EQ(kEnds.piece(2), "");
    EXPECT_EQ(kSideBySide.piece(1), "");
    EXPECT_EQ(kSideBySide.piece(2), "] ");
}

TEST(MessageTemplate, EveryFormWritesTheSameBytes) {
    EXPECT_EQ(filledEveryWay(kOne, "db.txt"), "Failure to open: could not read db.txt.");
    EXPECT_EQ(filledEveryWay(kOne, std::string("a b")), "Failure to open: could not read a b.");
    EXPECT_EQ(filledEveryWay(kOne, std::string_view()), "Failure to open: could not read .");
    // Values that look like holes are values, filled as they are.
    EXPECT_EQ(filledEveryWay(kEnds, "{}", "{"), "{} and {");
    EXPECT_EQ(filledEveryWay(kSideBySide, "db", ".txt", 3), "[db.txt] 3");
    // Integers as std::to_string writes them, at both ends of their range.
    EXPECT_EQ(filledEveryWay(kEnds, 0, -7), "0 and -7");
    EXPECT_EQ(filledEveryWay(kEnds, std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::size_t>::max()),
              std::to_string(std::numeric_limits<std::int64_t>::min()) + " and " +
                  std::to_string(std::numeric_limits<std::size_t>::max()));
}

TEST(MessageTemplate, TheWriterFillsWithoutAllocating) {
    CapturedOutput captured;
    Joined listener;
    listener.text.reserve(256);
    ReportListener* before = out().setReportListener(&listener);
    std::string name(100, 'n');  // too long for a short string's own room
    failing_new::failAt(-1);
    out().writeOf(kEnds, name, std::numeric_limits<std::int64_t>::min());
    out().lineOf(kOne, name);
    out().reportLineOf(kSideBySide, name, 42, "y");
    long allocations = failing_new::count();
    out().setReportListener(before);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(captured.take(),
              name + " and " + std::to_string(std::numeric_limits<std::int64_t>::min()) +
                  "Failure to open: could not read " + name + ".\n[" + name + "42] y\n");
}

}  // namespace
