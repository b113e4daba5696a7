/*
 * Checks Error's value rules: the default value is none, equality is by identity rather than by
 * text, and Wrap substitutes the cause's message for %w while keeping the cause reachable through
 * Unwrap and Is.
 */
#include "quorlith/error.h"

#include <gtest/gtest.h>

namespace quorlith {
namespace {

TEST(ErrorTest, NoneIsFalseAndEmpty) {
  const Error none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.Message(), "");
  EXPECT_FALSE(none.Unwrap());
  EXPECT_EQ(none, Error());
}

TEST(ErrorTest, IdentityNotText) {
  const Error a = Error::New("boom");
  const Error copy = a;
  const Error b = Error::New("boom");
  EXPECT_TRUE(a);
  EXPECT_EQ(a, copy);
  EXPECT_NE(a, b);  // same text, different error
}

TEST(ErrorTest, WrapKeepsCauseAndFormats) {
  const Error cause = Error::New("exit status 1");
  const Error wrapped = Error::Wrap("ffmpeg error: %w", cause);
  EXPECT_EQ(wrapped.Message(), "ffmpeg error: exit status 1");
  EXPECT_EQ(wrapped.Unwrap(), cause);
  EXPECT_NE(wrapped, cause);
  EXPECT_TRUE(Is(wrapped, cause));
  EXPECT_FALSE(Is(cause, wrapped));

  const Error twice = Error::Wrap("outer (%w) end", wrapped);
  EXPECT_EQ(twice.Message(), "outer (ffmpeg error: exit status 1) end");
  EXPECT_TRUE(Is(twice, cause));
  // Is follows the chain to the very cause object; a fresh error with the same text does not
  // match.
  EXPECT_FALSE(Is(twice, Error::New("exit status 1")));

  // Without %w the cause's message is appended to the format text.
  EXPECT_EQ(Error::Wrap("no verb: ", cause).Message(), "no verb: exit status 1");
}

}  // namespace
}  // namespace quorlith
