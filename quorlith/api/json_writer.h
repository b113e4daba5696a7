#ifndef QUORLITH_API_JSON_WRITER_H_
#define QUORLITH_API_JSON_WRITER_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorlith::api {

// A JSON object of strings, integers and string arrays. Write gives it
// compactly (no blanks, no trailing line feed) with the keys in ascending
// byte order.
class JsonObject {
 public:
  JsonObject& Set(std::string key, std::string value);
  JsonObject& Set(std::string key, const char* value) { return Set(std::move(key), std::string(value)); }
  JsonObject& Set(std::string key, int64_t value);
  JsonObject& Set(std::string key, std::vector<std::string> value);
  std::string Write() const;

 private:
  using Value = std::variant<std::string, int64_t, std::vector<std::string>>;
  // std::string compares bytes as unsigned char, which is the key order.
  std::map<std::string, Value> fields_;
};

// Appends `text` as a JSON string literal: quote and backslash escaped,
// \b \f \n \r \t, other control bytes and "<", ">", "&" as \u00xx, U+2028 and
// U+2029 as \u2028 and \u2029, each byte that is not part of valid UTF-8 as
// \ufffd, everything else as its own bytes.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace quorlith::api

#endif  // QUORLITH_API_JSON_WRITER_H_
