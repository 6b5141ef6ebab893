// Letter case of protocol text (methods, header names): only A-Z and a-z change, every
// other byte, UTF-8 included, stays as it is.
#pragma once

#include <string>

namespace qorvex {

inline std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

inline std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace qorvex
