/*
 * Exercises decode_json, which returns either a decoded value with a list of its repeated members
 * or a refusal reason. The tests compare accepted texts with the standard parser, then pin the
 * refusal of malformed input, the reporting of duplicates and the exact edges of the depth and
 * size limits.
 */
#include "base/bounded_json.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

// The integer 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value, so it would not
// survive a signed or floating-point path. The members z, a, m are out of alphabetical order to
// reveal any sorting.
TEST(BoundedJsonTest, DecodesWhatTheStandardParserDecodes) {
  for (const char* text : {R"({"a":[1,-2,3.5,true,null,"x\u00e9"],"b":{"c":{}},"d":18446744073709551615})",
                           R"(  [ ]  )", "\"text\"", "0", R"({"z":1,"a":2,"m":3})"}) {
    auto decoded = decode_json(text);
    ASSERT_TRUE(std::holds_alternative<DecodedJson>(decoded)) << text;
    const Json& value = std::get<DecodedJson>(decoded).value;
    EXPECT_EQ(value, Json::parse(text)) << text;
    EXPECT_EQ(value.dump(), Json::parse(text).dump()) << "same member order and number types: " << text;
  }
}

// Covers trailing text after a complete value, a trailing comma, single quotes, a byte that is not
// UTF-8 and a cut-off literal. All of them share one reason, NotJson.
TEST(BoundedJsonTest, RefusesTextsThatAreNotOneJsonValue) {
  for (const char* text : {"", "{", "{\"a\":1}x", "[1,]", "{'a':1}", "\"\xff\"", "[1] [2]", "nul"}) {
    auto decoded = decode_json(text);
    ASSERT_TRUE(std::holds_alternative<JsonRefusal>(decoded)) << text;
    EXPECT_EQ(std::get<JsonRefusal>(decoded), JsonRefusal::NotJson) << text;
  }
}

// Reports come in the order the repeats are met: the inner k, then x/y, then a. In a pointer the
// slash inside a name is written ~1. The first report stays although the array it points into is
// later replaced by 0.
TEST(BoundedJsonTest, ReportsRepeatedMembersByPointer) {
  auto decoded = std::get<DecodedJson>(decode_json(R"({"a":1,"b":{"x/y":[{"k":1,"k":2}],"x/y":0},"a":3})"));
  ASSERT_EQ(decoded.repeated.size(), 3u);
  EXPECT_EQ(decoded.repeated[0].pointer, "/b/x~1y/0/k");
  EXPECT_EQ(decoded.repeated[1].pointer, "/b/x~1y");
  EXPECT_EQ(decoded.repeated[2].pointer, "/a");
  EXPECT_EQ(decoded.repeated[2].key, "a");
  EXPECT_EQ(decoded.value.dump(), R"({"a":3,"b":{"x/y":0}})") << "first position, last value";

  JsonLimits keep;
  // With this flag both members named a remain in the value, and the repeat is still reported
  // once.
  keep.keep_repeated_members = true;
  auto kept = std::get<DecodedJson>(decode_json(R"({"a":1,"b":2,"a":3})", keep));
  EXPECT_EQ(kept.value.dump(), R"({"a":1,"b":2,"a":3})") << "passed on as it came";
  EXPECT_EQ(kept.repeated.size(), 1u);
}

TEST(BoundedJsonTest, TheBoundsAreInclusive) {
  JsonLimits limits;
  // Only containers count: [[[1]]] is three deep and its number adds no level, while the object
  // text below is four deep although its innermost object is empty.
  limits.max_depth = 3;
  EXPECT_TRUE(std::holds_alternative<DecodedJson>(decode_json("[[[1]]]", limits)));
  EXPECT_EQ(std::get<JsonRefusal>(decode_json("[[[[1]]]]", limits)), JsonRefusal::TooDeep);
  EXPECT_EQ(std::get<JsonRefusal>(decode_json("{\"a\":{\"b\":{\"c\":{}}}}", limits)), JsonRefusal::TooDeep);

  // Room for one value plus ten string bytes, so ten characters pass and eleven do not. The
  // escaped text takes 40 characters between its quotes but stands for ten bytes. [1] is short yet
  // holds two values, an array and its element.
  limits.max_bytes = sizeof(Json) + 10;
  EXPECT_TRUE(std::holds_alternative<DecodedJson>(decode_json("\"0123456789\"", limits)));
  EXPECT_EQ(std::get<JsonRefusal>(decode_json("\"0123456789a\"", limits)), JsonRefusal::TooLarge);
  EXPECT_TRUE(std::holds_alternative<DecodedJson>(decode_json(R"("\n\n\n\n\n\u0001\u0001\u0001\u0001\u0001")", limits)))
      << "escapes count as the bytes they stand for";
  EXPECT_EQ(std::get<JsonRefusal>(decode_json("[1]", limits)), JsonRefusal::TooLarge);
}

TEST(BoundedJsonTest, AValueAtTheDepthBoundCopiesAndPrints) {
  // Copies and printing recurse once per level: the bound is what keeps them shallow.
  std::string text = std::string(256, '[') + std::string(256, ']');
  // No limits are passed, so this also shows that the default ones accept 256 nested arrays.
  auto decoded = std::get<DecodedJson>(decode_json(text));
  Json copy = decoded.value;
  EXPECT_EQ(copy.dump(), text);
}

}  // namespace
}  // namespace qorvex
