// Semantic versions (SemVer 2.0.0) and the package description that carries the
// program's version. The version text is parsed strictly: a text that is not a valid
// version is an error, never a best guess.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // the dot-separated identifiers after "-"
  std::vector<std::string> build;        // the dot-separated identifiers after "+"

  bool operator==(const SemVer&) const = default;
};

// "MAJOR.MINOR.PATCH[-PRE.RELEASE][+BUILD.METADATA]" with no surrounding white space.
// Errors read "INVALID_VERSION: <what is wrong>".
Result<SemVer> parse_semver(std::string_view text);

inline constexpr char kPackageName[] = "Qorvex";
inline constexpr char kPackageAuthors[] = "Qorvex";
// The dash is U+2014 EM DASH: 66 characters, 68 bytes.
inline constexpr char kPackageDescriptionText[] =
    "Qorvex for Windows \xE2\x80\x94 desktop companion for the Qorvex focus device";
inline constexpr char kPackageLowerName[] = "qorvex";

struct PackageDescription {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view packageName;
};

// The program's package description with `version_text` parsed as its version.
Result<PackageDescription> make_package_description(std::string_view version_text);

}  // namespace qorvex
