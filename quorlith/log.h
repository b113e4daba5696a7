#ifndef QUORLITH_LOG_H_
#define QUORLITH_LOG_H_

#include <string_view>

namespace quorlith {

// The process-wide logger. Every line reads "YYYY/MM/DD HH:MM:SS message\n" in
// local time; the line feed is added only when the message lacks one. Each
// line goes out in a single write, so lines from concurrent threads never mix.
void Log(std::string_view message);
void Logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the line, then ends the process at once with status 1.
[[noreturn]] void Fatal(std::string_view message);
[[noreturn]] void Fatalf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Redirects the log (tests only). The default is 2, standard error.
void SetLogFd(int fd);

}  // namespace quorlith

#endif  // QUORLITH_LOG_H_
