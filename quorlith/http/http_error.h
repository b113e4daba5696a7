#ifndef QUORLITH_HTTP_HTTP_ERROR_H_
#define QUORLITH_HTTP_HTTP_ERROR_H_

#include <boost/system/error_code.hpp>

namespace quorlith::http {

// Results of the server's own making, carried in boost::system::error_code
// beside the operating system's errors.
enum class ServerError {
  kServerClosed = 1,      // Serve ended because Shutdown was called
  kDeadlineExceeded = 2,  // Shutdown gave up with requests still running
};

const boost::system::error_category& ServerErrorCategory();
boost::system::error_code MakeErrorCode(ServerError e);

}  // namespace quorlith::http

#endif  // QUORLITH_HTTP_HTTP_ERROR_H_
