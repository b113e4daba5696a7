/*
 * Checks the logger's output by pointing it at an unlinked temporary file, running the code under
 * test, then reading the file back from offset zero. The tests cover the timestamp's shape and
 * local time, line feed handling, printf-style formatting, whole lines under many concurrent
 * writers, and that Fatal and Fatalf write their line and then exit with status 1.
 */
#include "quorlith/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quorlith {
namespace {

// Runs `body` with the log going to a temporary file; returns what it wrote.
std::string CaptureLog(const std::function<void()>& body) {
  char name[] = "/tmp/quorlith-log-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return "mkstemp failed";
  // Unlinked at once, so nothing is left in /tmp once fd is closed.
  unlink(name);
  // Append mode puts every write at the end of the file, even with several threads logging at
  // once.
  fcntl(fd, F_SETFL, O_APPEND);
  SetLogFd(fd);
  body();
  // Standard error is restored before reading, so later logging does not land in the file.
  SetLogFd(2);
  std::string out;
  char buf[65536];
  ssize_t n;
  off_t at = 0;
  // pread works from explicit offsets because the descriptor's own offset sits at the end after
  // the appends.
  while ((n = pread(fd, buf, sizeof buf, at)) > 0) {
    out.append(buf, static_cast<size_t>(n));
    at += n;
  }
  close(fd);
  return out;
}

std::string LocalStamp(time_t t) {
  struct tm local;
  localtime_r(&t, &local);
  char buf[32];
  // Builds the 19-character stamp in local time, the form a log line should start with.
  strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &local);
  return buf;
}

// "dddd/dd/dd dd:dd:dd" at the start.
bool HasStampShape(const std::string& line) {
  // A 'd' position requires an ASCII digit, and every other position must match the shape's byte
  // exactly.
  const std::string shape = "dddd/dd/dd dd:dd:dd";
  if (line.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (shape[i] == 'd' ? !digit : line[i] != shape[i]) return false;
  }
  return true;
}

TEST(LogTest, LineFormat) {
  const time_t before = time(nullptr);
  const std::string out = CaptureLog([] { Log("worker: started"); });
  const time_t after = time(nullptr);

  ASSERT_TRUE(HasStampShape(out)) << out;
  // Byte 19 is the blank after the stamp, so the message itself starts at byte 20.
  EXPECT_EQ(out.substr(19), " worker: started\n");
  // Local time, between the clock readings around the call.
  EXPECT_THAT(out.substr(0, 19), ::testing::AnyOf(LocalStamp(before), LocalStamp(after)));
}

TEST(LogTest, LineFeedAddedOnlyWhenMissing) {
  struct Case {
    std::string message;
    std::string written;  // after the timestamp and its blank
  };
  // Only a missing final line feed is added. An empty message becomes "\n", trailing blank lines
  // are kept, and an inner line feed does not count as the end. An embedded NUL is written
  // through, so the message is handled by its length.
  const std::vector<Case> cases = {
      {"a", "a\n"},       {"a\n", "a\n"},     {"", "\n"},
      {"a\n\n", "a\n\n"}, {"a\nb", "a\nb\n"}, {std::string("a\0b", 3), std::string("a\0b\n", 4)},
  };
  for (const auto& c : cases) {
    const std::string out = CaptureLog([&] { Log(c.message); });
    // 20 bytes is the stamp plus its blank; shorter output means no line was written.
    ASSERT_GE(out.size(), 20u);
    EXPECT_EQ(out.substr(20), c.written) << "message: " << c.message;
  }
}

TEST(LogTest, Logf) {
  const std::string out =
      CaptureLog([] { Logf("streaming: %s -> %s (%d)", "a b.mp4", "rtmp://h/x", 7); });
  EXPECT_EQ(out.substr(20), "streaming: a b.mp4 -> rtmp://h/x (7)\n");
}

TEST(LogTest, ConcurrentLinesStayWhole) {
  // 8 threads of 200 lines give 1,600 lines, each carrying a 2002-byte message.
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  const std::string out = CaptureLog([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t] {
        // Long lines make a torn write likely if a line took several writes.
        const std::string body(2000, static_cast<char>('a' + t));
        for (int i = 0; i < kLines; ++i) Log(std::to_string(t) + ":" + body);
      });
    }
    for (auto& thread : threads) thread.join();
  });

  std::vector<int> per_thread(kThreads, 0);
  size_t begin = 0;
  int lines = 0;
  // Splits the output at line feeds; each message starts 20 bytes into its line, and its first
  // byte names the thread that wrote it.
  for (size_t nl; (nl = out.find('\n', begin)) != std::string::npos; begin = nl + 1, ++lines) {
    const std::string message = out.substr(begin + 20, nl - begin - 20);
    const int t = message[0] - '0';
    ASSERT_TRUE(t >= 0 && t < kThreads) << message.substr(0, 40);
    // The line must be exactly that thread's own 2000 letters; a torn write would mix letters or
    // cut the line short.
    ASSERT_EQ(message, std::to_string(t) + ":" + std::string(2000, static_cast<char>('a' + t)));
    ++per_thread[t];
  }
  // begin reaching out.size() means no bytes trail the last line feed.
  EXPECT_EQ(begin, out.size());
  EXPECT_EQ(lines, kThreads * kLines);
  for (int count : per_thread) EXPECT_EQ(count, kLines);
}

TEST(LogDeathTest, FatalWritesTheLineAndExitsWithOne) {
  // The death test matches this pattern against what the dying process wrote to standard error, so
  // the line must be its only output.
  const char* kPattern = "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} http: listen: boom\n$";
  // Fatalf must produce the very same line as Fatal.
  EXPECT_EXIT(Fatal("http: listen: boom"), ::testing::ExitedWithCode(1), kPattern);
  EXPECT_EXIT(Fatalf("http: %s: %s", "listen", "boom"), ::testing::ExitedWithCode(1), kPattern);
}

}  // namespace
}  // namespace quorlith
