/*
 * Turns a version text into numbers and identifier lists. The text is first cut into its core,
 * pre-release and build parts, then each part is split at its dots and every piece is checked
 * before it is accepted. The helpers report a bad piece as an empty optional, and parse_semver
 * turns that into an error that quotes the whole text. The package description is built through
 * the same parser, so a malformed version yields an error instead of a description.
 */
#include "core/context/semver.h"

#include "base/error_codes.h"

#include <limits>
#include <optional>

namespace qorvex {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// True for an empty text as well, which is why parse_number tests for that case itself.
bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

Error invalid(std::string_view what, std::string_view text) {
  std::string detail(what);
  detail += " in \"";
  detail += text;
  detail += '"';
  return make_error(error_code::kInvalidVersion, detail);
}

// A decimal number without leading zeros ("0" itself is fine) that fits 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view digits) {
  if (digits.empty() || !all_digits(digits)) return std::nullopt;
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. The largest value
    // ends in 5: at 1844674407370955161 a further digit 5 gives a limit of 1844674407370955161 and
    // passes, while a 6 lowers the limit to 1844674407370955160 and is refused.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Empty pieces are kept: "1..2" gives three views and an empty text gives one, so the callers can
// refuse stray dots. The views point into `text` and must not outlive it.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Identifiers are non-empty runs of [0-9A-Za-z-]; numeric pre-release identifiers also
// may not have leading zeros (build metadata may).
std::optional<std::vector<std::string>> parse_identifiers(std::string_view text,
                                                          bool numeric_without_leading_zero) {
  std::vector<std::string> identifiers;
  for (std::string_view part : split_dots(text)) {
    if (part.empty()) return std::nullopt;
    for (char c : part) {
      if (!is_identifier_char(c)) return std::nullopt;
    }
    // Refuses "01" but accepts "0", and also "0a", which is not numeric because of its letter.
    if (numeric_without_leading_zero && part.size() > 1 && part.front() == '0' &&
        all_digits(part)) {
      return std::nullopt;
    }
    identifiers.emplace_back(part);
  }
  return identifiers;
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  std::string_view core = text;
  // An empty part differs from an absent one: "1.2.3-" holds one empty identifier and fails, while
  // "1.2.3" skips the identifier check.
  std::optional<std::string_view> pre_release;
  std::optional<std::string_view> build;

  // "+" cannot occur before the build metadata, and "-" may occur inside pre-release and
  // build identifiers, so cut at the first "+" and then at the first "-" before it.
  if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
  }
  if (const std::size_t minus = core.find('-'); minus != std::string_view::npos) {
    pre_release = core.substr(minus + 1);
    core = core.substr(0, minus);
  }

  const std::vector<std::string_view> numbers = split_dots(core);
  if (numbers.size() != 3) return invalid("expected MAJOR.MINOR.PATCH", text);
  SemVer version;
  std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<std::uint64_t> number = parse_number(numbers[i]);
    if (!number) {
      return invalid("version numbers are decimal without leading zeros and fit 64 bits", text);
    }
    *fields[i] = *number;
  }

  if (pre_release) {
    auto identifiers = parse_identifiers(*pre_release, true);
    if (!identifiers) return invalid("bad pre-release identifier", text);
    version.pre_release = std::move(*identifiers);
  }
  if (build) {
    auto identifiers = parse_identifiers(*build, false);
    if (!identifiers) return invalid("bad build metadata identifier", text);
    version.build = std::move(*identifiers);
  }
  return version;
}

// The string_view members point at constants that live as long as the program, so the description
// can be copied and kept freely.
Result<PackageDescription> make_package_description(std::string_view version_text) {
  Result<SemVer> version = parse_semver(version_text);
  if (!version) return version.error_value();
  return PackageDescription{kPackageName, std::move(version).value(), kPackageAuthors,
                            kPackageDescriptionText, kPackageLowerName};
}

}  // namespace qorvex
