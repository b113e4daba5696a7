/*
 * Supplies the error category that gives ServerError values a name and a message, so they travel
 * in boost::system::error_code and compare equal to MakeErrorCode results.
 */
#include "quorlith/http/http_error.h"

#include <string>

namespace quorlith::http {
namespace {

class Category final : public boost::system::error_category {
 public:
  const char* name() const noexcept override { return "quorlith.http"; }
  std::string message(int ev) const override {
    // Values outside the enum fall through the switch to "unknown error".
    switch (static_cast<ServerError>(ev)) {
      case ServerError::kServerClosed:
        return "server closed";
      case ServerError::kDeadlineExceeded:
        return "deadline exceeded";
    }
    return "unknown error";
  }
};

}  // namespace

const boost::system::error_category& ServerErrorCategory() {
  // A function-local static gives one category object, so every code from MakeErrorCode refers to
  // the same category.
  static const Category category;
  return category;
}

boost::system::error_code MakeErrorCode(ServerError e) {
  return {static_cast<int>(e), ServerErrorCategory()};
}

}  // namespace quorlith::http
