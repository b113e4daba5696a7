/*
 * Serializes flat JSON objects. JsonObject keeps its fields in a map sorted by key, each field
 * holding a variant. Write walks the fields in key order and hands each value to the AppendValue
 * overload that its held type selects. Every key, string and array element passes through
 * AppendJsonString, which copies ASCII with escapes, checks each non-ASCII sequence with
 * Utf8SequenceLength and replaces invalid bytes one at a time.
 */
#include "quorlith/api/json_writer.h"

#include <charconv>
#include <utility>

namespace quorlith::api {
namespace {

// Length of the valid UTF-8 sequence at the start of `s` (2 to 4), or 0 when
// the bytes there are not one (overlong forms, surrogates and code points
// above U+10FFFF are not).
size_t Utf8SequenceLength(std::string_view s) {
  // byte(0) is safe because the caller passes a non-empty view; byte(1) and later are read only
  // after the size check below.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  size_t length;
  // These bounds are narrowed for four lead bytes to reject overlong forms, surrogates and code
  // points above U+10FFFF; for example, after lead E0 the second byte must lie in A0..BF.
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Continuation bytes 80..BF, the overlong two-byte leads C0 and C1, and F5..FF cannot start a
    // sequence.
    return 0;
  }
  if (s.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

void AppendEscapedByte(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u00";
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 15]);
}

void AppendValue(std::string& out, const std::string& value) { AppendJsonString(out, value); }

void AppendValue(std::string& out, int64_t value) {
  char buf[24];
  // 24 bytes hold any int64_t, which needs at most 19 digits and a sign, so to_chars cannot run
  // out of room here.
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, result.ptr);
}

void AppendValue(std::string& out, const std::vector<std::string>& values) {
  out.push_back('[');
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.push_back(',');
    AppendJsonString(out, values[i]);
  }
  out.push_back(']');
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out.push_back('"');
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<': case '>': case '&': AppendEscapedByte(out, c); break;
        default:
          if (c < 0x20) {
            AppendEscapedByte(out, c);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
      ++i;
      continue;
    }
    // Only non-ASCII bytes reach this point. A valid sequence is copied or escaped whole, and an
    // invalid byte consumes one position, so the scan picks up again at the very next byte.
    const size_t length = Utf8SequenceLength(text.substr(i));
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    const std::string_view sequence = text.substr(i, length);
    // These two sequences are valid UTF-8 but are still escaped, as the header lists.
    if (sequence == "\xE2\x80\xA8") {
      out += "\\u2028";
    } else if (sequence == "\xE2\x80\xA9") {
      out += "\\u2029";
    } else {
      out.append(sequence);
    }
    i += length;
  }
  out.push_back('"');
}

JsonObject& JsonObject::Set(std::string key, std::string value) {
  // Setting an existing key replaces its value, and the key keeps its single place in sorted
  // order.
  fields_.insert_or_assign(std::move(key), std::move(value));
  return *this;
}

JsonObject& JsonObject::Set(std::string key, int64_t value) {
  fields_.insert_or_assign(std::move(key), value);
  return *this;
}

JsonObject& JsonObject::Set(std::string key, std::vector<std::string> value) {
  fields_.insert_or_assign(std::move(key), std::move(value));
  return *this;
}

std::string JsonObject::Write() const {
  std::string out = "{";
  bool first = true;
  // The map iterates keys in ascending order: Set("item", …).Set("status", …) and the reverse
  // order both write "item" first.
  for (const auto& [key, value] : fields_) {
    if (!first) out.push_back(',');
    first = false;
    AppendJsonString(out, key);
    out.push_back(':');
    // visit dispatches on the variant's held type to the matching AppendValue overload.
    std::visit([&out](const auto& v) { AppendValue(out, v); }, value);
  }
  out.push_back('}');
  return out;
}

}  // namespace quorlith::api
