// PendingFile: a file written a piece at a time, all or nothing; and a capture
// of output that keeps only its end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "engine/script_file.h"
#include "store/output.h"
#include "temp_folder.h"

namespace {

class PendingFiles : public ::testing::Test {
  protected:
    void TearDown() override { scriptfile::setWriteFunction(nullptr); }
    std::string read() const { return readFile(path); }
    std::size_t entries() const { return folder.entries(); }
    void writeOld() const { writeFile(path, "old\n"); }
    TempFolder folder;
    std::string path = folder / "out.txt";
};

// Small pieces that cross the writer's buffer and pieces larger than it
// arrive whole and in order.
TEST_F(PendingFiles, PiecesOfEverySizeArriveInOrder) {
    writeOld();
    std::string expected;
    {
        scriptfile::PendingFile file(path);
        for (int i = 0; i < 200000; ++i) {
            std::string piece = std::to_string(i) + ',';
            file.write(piece);
            expected += piece;
        }
        std::string large(3 << 20, 'x');
        large.back() = 'y';
        file.write(large);
        expected += large;
        file.put('\n');
        expected += '\n';
        EXPECT_EQ(read(), "old\n");  // nothing shows before the commit
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(read(), expected);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(PendingFiles, WithoutCommitNothingChanges) {
    writeOld();
    {
        scriptfile::PendingFile file(path);
        file.write("new text\n");
    }
    EXPECT_EQ(read(), "old\n");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(PendingFiles, FailedWriteKeepsTheOldFile) {
    writeOld();
    // The device fills up after the first buffer's worth.
    static std::size_t written;
    written = 0;
    scriptfile::setWriteFunction([](int fd, const void* data, std::size_t size) -> ssize_t {
        if (written > 0) {
            errno = ENOSPC;
            return -1;
        }
        written += size;
        return ::write(fd, data, size);
    });
    scriptfile::PendingFile file(path);
    std::string piece(1000, 'z');
    for (int i = 0; i < 3000; ++i) {
        file.write(piece);
    }
    EXPECT_FALSE(file.good());
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(read(), "old\n");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(PendingFiles, FolderThatDoesNotExist) {
    scriptfile::PendingFile file(folder / "missing/out.txt");
    file.write("x");
    EXPECT_FALSE(file.good());
    EXPECT_FALSE(file.commit());
}

}  // namespace

namespace {

// The quiet replay of dbms-csv keeps only the end of what a line prints.
TEST(OutputCapture, KeepsOnlyTheLastBytesAsked) {
    std::string sink;
    out().captureInto(&sink, 100);
    std::string expected;
    for (int i = 0; i < 50000; ++i) {
        std::string piece = std::to_string(i) + '\n';
        out().write(piece);
        expected += piece;
    }
    out().flush();
    out().captureInto(nullptr);
    EXPECT_EQ(sink, expected.substr(expected.size() - 100));
}

}  // namespace
