#include "core/crypto/crypto_commands.h"
#include "core/crypto/digest.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace qorvex {
namespace {

// The two message vectors of 448 and 896 bits that FIPS 180-4's examples hash.
constexpr std::string_view k448Bits = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
constexpr const char* k448BitsHex = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
constexpr std::string_view k896Bits =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
constexpr const char* k896BitsHex = "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1";

// The ways of hashing blocks this processor can run: each must give the same digests.
std::vector<Sha256Blocks> runnable_ways() {
  std::vector<Sha256Blocks> ways;
  for (Sha256Blocks way : {Sha256Blocks::kPortable, Sha256Blocks::kShaExtensions}) {
    if (can_hash_sha256_blocks(way)) ways.push_back(way);
  }
  return ways;
}

const char* name_of(Sha256Blocks way) { return way == Sha256Blocks::kPortable ? "portable" : "SHA extensions"; }

TEST(Sha256Hex, MatchesKnownDigestsOfUtf8Bytes) {
  struct Case {
    std::string text;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"\xc3\xa9", "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c"},
      {std::string(k448Bits), k448BitsHex},
      {std::string(k896Bits), k896BitsHex},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // Lengths about the block's end, where the padding and the length need a block of
      // their own or share the last one.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(57, 'a'), "f13b2d724659eb3bf47f2dd6af1accc87b81f09f59f2b75e5c0bed6589dfe8c6"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
      {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
      {std::string(128, 'a'), "6836cf13bac400e9105071cd6af47084dfacad4e5e302c94bfed24e013afb73e"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha256_hex(c.text), c.hex) << c.text.size() << " bytes";
    const Sha256 digest = sha256(c.text);
    EXPECT_EQ(lower_hex(digest.data(), digest.size()), c.hex) << c.text.size() << " bytes";
    for (Sha256Blocks way : runnable_ways()) {
      Sha256Digester digester(way);
      digester.add(c.text);
      EXPECT_EQ(digester.finish_hex(), c.hex) << c.text.size() << " bytes, " << name_of(way);
    }
  }
}

TEST(Sha256Digester, PiecesAndCopiesGiveTheDigestOfTheirBytesJoined) {
  const struct {
    std::vector<std::string_view> pieces;
    const char* hex;
  } cases[] = {
      {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {{"", "a", "", "bc"}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {{"\xc3", "\xa9"}, "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c"},
  };
  for (const auto& c : cases) {
    Sha256Digester digester;
    for (std::string_view piece : c.pieces) digester.add(piece);
    EXPECT_EQ(digester.finish_hex(), c.hex) << c.pieces.size();
  }

  // Two texts that begin alike: the copy goes on from the common beginning alone.
  Sha256Digester common;
  common.add("ab");
  Sha256Digester other(common);
  common.add("c");
  other.add("x");
  EXPECT_EQ(common.finish_hex(), sha256_hex("abc"));
  EXPECT_EQ(other.finish_hex(), sha256_hex("abx"));
}

// Every way of cutting the vectors in two and in three: each piece may fill, straddle or
// stop short of a block. The copy taken at the first cut goes on with the same bytes, and a
// second copy at the same place with other bytes, which must not disturb either.
TEST(Sha256Digester, AnyCutsAndCopiesGiveTheVectorsDigests) {
  const struct {
    std::string_view text;
    const char* hex;
  } vectors[] = {{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                 {k448Bits, k448BitsHex},
                 {k896Bits, k896BitsHex}};
  for (Sha256Blocks way : runnable_ways()) {
    for (const auto& v : vectors) {
      for (std::size_t first = 0; first <= v.text.size(); ++first) {
        for (std::size_t second = first; second <= v.text.size(); ++second) {
          Sha256Digester digester(way);
          digester.add(v.text.substr(0, first));
          Sha256Digester copy(digester);
          Sha256Digester diverging(digester);
          diverging.add("x");
          digester.add(v.text.substr(first, second - first));
          digester.add(v.text.substr(second));
          copy.add(v.text.substr(first));
          EXPECT_EQ(digester.finish_hex(), v.hex) << v.text.size() << " cut at " << first << ", " << second << ", "
                                                  << name_of(way);
          EXPECT_EQ(copy.finish_hex(), v.hex) << v.text.size() << " copied at " << first << ", " << name_of(way);
          EXPECT_EQ(diverging.finish_hex(), sha256_hex(std::string(v.text.substr(0, first)) + "x"))
              << v.text.size() << " copied at " << first << ", " << name_of(way);
        }
      }
    }
  }
}

TEST(Sha256HexCommand, AnswersOnTheCallingThread) {
  TaskPool pool(1);
  Dispatcher dispatcher(pool);
  register_crypto_commands(dispatcher);
  std::optional<CommandResult> answer;
  dispatcher.dispatch("sha256_hex", R"({"text":"abc"})", CallContext{"main"}, [&](CommandResult r) { answer = r; });
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->value(), Json("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  dispatcher.dispatch("sha256_hex", R"({})", CallContext{"main"}, [&](CommandResult r) { answer = r; });
  EXPECT_EQ(answer->error(), "invalid args `text` for command `sha256_hex`: command sha256_hex missing required key text");
}

}  // namespace
}  // namespace qorvex
