// LineReader against scripted system calls: what each read and wait answers
// is given by the case, and each call of `next` must give the expected line
// or status.
#include <gtest/gtest.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/line_reader.h"

namespace {

// One answer of the fake system: bytes, or -1 with an errno (no bytes: the end).
struct Answer {
    std::string bytes;
    int error = 0;
};

std::deque<Answer> answers;
int callsAfterTheEnd = 0;
bool ended = false;

ssize_t scriptedRead(int /*fd*/, void* data, std::size_t size) {
    if (ended) {
        ++callsAfterTheEnd;
    }
    if (answers.empty()) {
        ended = true;
        return 0;
    }
    Answer& answer = answers.front();
    if (answer.error != 0) {
        errno = answer.error;
        answers.pop_front();
        return -1;
    }
    ended = answer.bytes.empty();
    // Bytes that do not fit are left for the next read.
    std::size_t n = std::min(size, answer.bytes.size());
    std::memcpy(data, answer.bytes.data(), n);
    answer.bytes.erase(0, n);
    if (answer.bytes.empty()) {
        answers.pop_front();
    }
    return static_cast<ssize_t>(n);
}

// A wait answers from the same script: an entry with EINTR interrupts it,
// any other entry is left for the read that follows.
int scriptedPoll(struct pollfd* fds, nfds_t /*count*/, int /*timeout*/) {
    if (!answers.empty() && answers.front().error == EINTR) {
        answers.pop_front();
        errno = EINTR;
        return -1;
    }
    fds[0].revents = POLLIN;
    return 1;
}

struct Step {
    bool discardFirst;
    LineReader::Status status;
    std::string line;  // for Status::Line
};

struct Case {
    const char* what;
    std::vector<Answer> answers;
    std::vector<Step> steps;
};

using S = LineReader::Status;

}  // namespace

TEST(LineReader, ScriptedSystemCalls) {
    const Case cases[] = {
        {"a line given in pieces, then a last line without a line feed",
         {{"SHO"}, {"W a ;\nSHOW"}, {" b ;"}},
         {{false, S::Line, "SHOW a ;"}, {false, S::Line, "SHOW b ;"}, {false, S::End, ""}}},
        {"Ctrl-C after Ctrl-D: the part handed over without a line feed is dropped",
         {{"SHOW Fo"}, {"", EINTR}, {"SHOW Food ;\n"}},
         {{false, S::Interrupted, ""}, {true, S::Line, "SHOW Food ;"}, {false, S::End, ""}}},
        {"dropped twice over, and a long line across the buffer's growth",
         {{"part"}, {"", EINTR}, {"", EINTR}, {std::string(70000, 'x') + "\n"}},
         {{false, S::Interrupted, ""},
          {true, S::Interrupted, ""},
          {true, S::Line, std::string(70000, 'x')},
          {false, S::End, ""}}},
        {"no input yet is waited for, not taken as the end",
         {{"", EAGAIN}, {"", EAGAIN}, {"a ;\n"}},
         {{false, S::Line, "a ;"}, {false, S::End, ""}}},
        {"a wait interrupted by a signal is reported, and the read goes on",
         {{"", EAGAIN}, {"", EINTR}, {"a ;\n"}},
         {{false, S::Interrupted, ""}, {false, S::Line, "a ;"}, {false, S::End, ""}}},
        {"a read that fails is an error, not the end",
         {{"a ;\nb"}, {"", EISDIR}},
         {{false, S::Line, "a ;"}, {false, S::Error, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers.assign(c.answers.begin(), c.answers.end());
        ended = false;
        callsAfterTheEnd = 0;
        LineReader reader(0, LineReader::System{&scriptedRead, &scriptedPoll});
        for (const Step& step : c.steps) {
            if (step.discardFirst) {
                reader.discardBuffered();
                EXPECT_FALSE(reader.hasBufferedLine());
            }
            std::string_view line;
            LineReader::Status status = reader.next(line);
            ASSERT_EQ(status, step.status);
            if (status == S::Line) {
                EXPECT_TRUE(line == step.line) << line.size() << " bytes: " << line.substr(0, 80);
            }
            if (status == S::Error) {
                EXPECT_EQ(reader.error(), EISDIR);
            }
        }
        EXPECT_EQ(callsAfterTheEnd, 0);
        EXPECT_TRUE(answers.empty());
    }
}
