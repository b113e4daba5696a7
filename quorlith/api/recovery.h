#ifndef QUORLITH_API_RECOVERY_H_
#define QUORLITH_API_RECOVERY_H_

#include <string>
#include <string_view>

#include "quorlith/api/router.h"

namespace quorlith::api {

// The crash-recovery layer: an exception that escapes what runs inside it
// becomes a 500 reply with an empty body, the server goes on serving, and a
// report (time, the failure's text, a stack trace) goes to `report_fd`.
Layer Recovery(int report_fd);

// The report's text: a block coloured red with terminal colour codes.
std::string CrashReport(std::string_view failure, std::string_view stack_trace);

}  // namespace quorlith::api

#endif  // QUORLITH_API_RECOVERY_H_
