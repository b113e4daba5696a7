/*
 * Wraps the rest of the request chain in a catch-all. An escaping exception is reduced to its text
 * and combined with the local time and the current stack into a report written to the given
 * descriptor. The request then gets an empty 500 reply instead of ending the server.
 */
#include "quorlith/api/recovery.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <exception>
#include <sstream>

#include <boost/beast/http/status.hpp>
#include <boost/stacktrace.hpp>

namespace quorlith::api {
namespace {

constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kReset = "\x1b[0m";

std::string LocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // n is 0 if the stamp does not fit; the formatted stamp is 19 characters, well within 32.
  const size_t n = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return std::string(text, n);
}

// The stack of the thread that caught the failure, as the report shows it.
std::string CurrentStack() {
  std::ostringstream out;
  out << boost::stacktrace::stacktrace();
  return out.str();
}

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    // An interrupted write is retried, and a partial write loops on with the rest of the text.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to report to; the reply still goes out
    text.remove_prefix(static_cast<size_t>(n));
  }
}

std::string FailureText(const std::exception_ptr& failure) {
  try {
    // Rethrowing is the only way to get at what() from an exception_ptr; exceptions not derived
    // from std::exception get a fixed text.
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

std::string CrashReport(std::string_view failure, std::string_view stack_trace) {
  std::string report(kRed);
  report += LocalTime();
  report += " request handler failed, replying 500: ";
  report += failure;
  report += "\nstack trace:\n";
  report += stack_trace;
  // A newline is added only if the stack text lacks one, so the reset code always starts on a
  // fresh line.
  if (!report.empty() && report.back() != '\n') report.push_back('\n');
  report += kReset;
  return report;
}

Layer Recovery(int report_fd) {
  return [report_fd](const http::Request& request, const Next& next) -> http::Response {
    std::exception_ptr failure;
    try {
      // A normal reply returns from inside the try and skips the report entirely.
      return next(request);
    } catch (...) {
      failure = std::current_exception();
    }
    // Reporting happens after the catch block, so the stack recorded is that of this layer's
    // thread at this point, not the throw site.
    WriteAll(report_fd, CrashReport(FailureText(failure), CurrentStack()));
    // Version 11 is Beast's encoding of HTTP/1.1.
    return http::Response{boost::beast::http::status::internal_server_error, 11};
  };
}

}  // namespace quorlith::api
