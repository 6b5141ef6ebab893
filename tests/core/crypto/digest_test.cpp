#include "core/crypto/crypto_commands.h"
#include "core/crypto/digest.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

TEST(Sha256Hex, MatchesKnownDigestsOfUtf8Bytes) {
  struct Case {
    std::string text;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"\xc3\xa9", "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c"},
  };
  for (const auto& c : cases) EXPECT_EQ(sha256_hex(c.text), c.hex) << c.text;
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
