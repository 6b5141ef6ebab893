/*
 * Checks the parser for the development server's address and the builder that makes the
 * application context from an asset table. The parser runs through a table of texts, while the
 * context is built once from an empty table and read field by field. The expected settings are
 * written out here, so a changed setting needs the same change in this test.
 */
#include "core/context/app_context.h"
#include "core/assets/asset_builder.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

TEST(DevServerUrl, ParsesStrictly) {
  // Without a port the scheme decides: 443 for https, 80 for http. Port 0 and 70000, which is
  // above the 16-bit limit of 65535, are refused. The 0 in refused rows is a filler that is not
  // compared.
  struct Case {
    const char* text;
    bool ok;
    uint16_t port;
  } cases[] = {
      {"http://localhost:1420/", true, 1420}, {"http://127.0.0.1:1420/", true, 1420},
      {"https://example.test/", true, 443},   {"http://localhost", true, 80},
      {"http://localhost:0/", false, 0},      {"http://localhost:70000/", false, 0},
      {"http://:1420/", false, 0},            {"ftp://localhost/", false, 0},
      {"localhost:1420", false, 0},           {"http://local host/", false, 0},
      {"http://localhost:14a0/", false, 0},   {"http://localhost/a b", false, 0},
  };
  for (const auto& c : cases) {
    auto url = parse_dev_server_url(c.text);
    EXPECT_EQ(url.ok(), c.ok) << c.text;
    if (url.ok()) {
      EXPECT_EQ(url->port, c.port) << c.text;
    }
  }
}

TEST(AppContext, HoldsTheProgramsSettings) {
  AssetTable assets{};
  auto ctx = build_app_context(assets);
  ASSERT_TRUE(ctx.ok()) << ctx.error();
  EXPECT_EQ(ctx->settings.product_name, "Qorvex");
  EXPECT_EQ(ctx->settings.version, "1.1.4");
  EXPECT_EQ(ctx->settings.identifier, "uz.qorvex.companion");
  EXPECT_EQ(ctx->settings.identifier.size(), 19u);
  // Stops the test on a wrong count, since windows[0] is read next.
  ASSERT_EQ(ctx->settings.windows.size(), 1u) << "the quick note is made at run time";
  const auto& main = ctx->settings.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.width, 1220);
  EXPECT_EQ(main.height, 800);
  EXPECT_EQ(main.min_width, 980);
  EXPECT_EQ(main.min_height, 640);
  EXPECT_FALSE(main.visible);
  EXPECT_FALSE(main.decorations);
  EXPECT_TRUE(main.transparent);
  EXPECT_TRUE(main.centred);
  EXPECT_EQ(main.browser_arguments->size(), 174u);
  EXPECT_EQ(ctx->settings.dev_server.port, 1420);
  EXPECT_EQ(ctx->package.version.major, 1u);
  EXPECT_EQ(ctx->package.version.patch, 4u);
  EXPECT_TRUE(ctx->warnings.empty());
  EXPECT_EQ(ctx->settings.icons.size(), 4u);
}

}  // namespace
}  // namespace qorvex
