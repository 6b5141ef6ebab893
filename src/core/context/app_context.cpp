/*
 * Assembles the fixed settings, the asset table, the package description and the permission table
 * into one context. The steps that can fail run one after another, and the first failure ends the
 * build with that step's error, so a caller gets a complete context or none. The development
 * server address goes through a strict parser that splits it into scheme, host, port and path and
 * refuses what it cannot place.
 */
#include "core/context/app_context.h"

#include "build_config.h"

#include <charconv>

namespace qorvex {

Result<DevServerUrl> parse_dev_server_url(std::string_view text) {
  auto fail = [&] { return Error{"invalid development server address \"" + std::string(text) + "\""}; };
  DevServerUrl url;
  auto sep = text.find("://");
  if (sep == std::string_view::npos) return fail();
  url.scheme = std::string(text.substr(0, sep));
  if (url.scheme != "http" && url.scheme != "https") return fail();
  std::string_view rest = text.substr(sep + 3);
  auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  auto colon = authority.rfind(':');
  std::string_view host = authority.substr(0, colon);
  if (host.empty()) return fail();
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return fail();
  }
  url.host = std::string(host);
  url.port = url.scheme == "http" ? 80 : 443;
  if (colon != std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first non-digit, so comparing `end` refuses "80x". Port 0 and 65536
    // fail here too, before the value is narrowed to 16 bits.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
      return fail();
    url.port = static_cast<std::uint16_t>(value);
  }
  for (char c : url.path) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control characters.
    if (static_cast<unsigned char>(c) <= 0x20 || c == '#' || c == '?') return fail();
  }
  return url;
}

Result<AppContext> build_app_context(const AssetTable& assets) {
  AppContext ctx;
  AppSettings& s = ctx.settings;
  s.product_name = build::kProductName;
  s.main_binary_name = build::kProductName;
  s.version = build::kVersion;
  s.identifier = build::kIdentifier;
  s.windows.push_back(main_window_definition());
  s.security = program_policy_settings();
  auto dev = parse_dev_server_url(build::kDevServer);
  if (!dev) return dev.error_value();
  s.dev_server = std::move(dev).value();
  s.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"};

  // Only the address is kept, so the table must outlive the context.
  ctx.assets = &assets;

  auto package = make_package_description(build::kVersion);
  if (!package) return package.error_value();
  ctx.package = std::move(package).value();

  auto permissions = build_permission_table();
  if (!permissions) return permissions.error_value();
  ctx.permissions = std::move(permissions).value();
  return ctx;
}

}  // namespace qorvex
