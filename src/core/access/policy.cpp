/*
 * Builds the policy of one served page and writes policies into HTML. served_policy parses the
 * configured text into directives, swaps nonce placeholders in the page for random numbers, merges
 * those nonces and the given hashes into the script and style directives, and prints the list back
 * as text. insert_policy_meta is a separate step that finds or creates a head. Body and policy of
 * one result belong together, because the same nonces stand in both. Nothing is kept between
 * calls.
 */
#include "core/access/policy.h"

#include "base/system_random.h"
#include "base/utf8.h"

#include <random>

namespace qorvex {
namespace {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Directive names are ASCII case-insensitive for the browser, so they are for us too.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && is_space(text[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !is_space(text[pos])) ++pos;
    if (pos > start) words.push_back(text.substr(start, pos - start));
  }
  return words;
}

// Empty pieces are skipped, and a repeated directive is dropped, as the browser ignores
// everything but its first occurrence.
std::vector<Directive> parse_policy(std::string_view text) {
  std::vector<Directive> directives;
  std::size_t start = 0;
  // `<=` admits start == size, where substr is still valid and gives an empty piece. For "a;b" the
  // rounds start at 0 and 2, then start becomes 4 and the loop ends.
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string_view> words = split_words(text.substr(start, end - start));
    start = end + 1;
    if (words.empty()) continue;
    bool repeated = false;
    for (const Directive& directive : directives) repeated |= same_name(directive.name, words[0]);
    if (repeated) continue;
    Directive& directive = directives.emplace_back();
    directive.name = words[0];
    directive.sources.assign(words.begin() + 1, words.end());
  }
  return directives;
}

std::string write_policy(const std::vector<Directive>& directives) {
  std::string text;
  for (const Directive& directive : directives) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const std::string& source : directive.sources) {
      text += ' ';
      text += source;
    }
  }
  return text;
}

bool may_extend(const PolicyModificationSwitch& frozen, std::string_view directive) {
  if (const bool* all = std::get_if<bool>(&frozen)) return !*all;
  for (const std::string& name : std::get<std::vector<std::string>>(frozen)) {
    if (same_name(name, directive)) return false;
  }
  return true;
}

// Replaces every placeholder, from the start of the page on, with a fresh number.
std::vector<std::string> replace_nonces(std::string& page, std::string_view placeholder,
                                        const RandomU64& random) {
  std::vector<std::string> nonces;
  std::size_t pos = 0;
  while ((pos = page.find(placeholder, pos)) != std::string::npos) {
    std::string nonce = std::to_string(random());
    page.replace(pos, placeholder.size(), nonce);
    // Searching resumes behind the inserted digits. Two placeholders get two separate draws, and
    // the returned list holds them in page order.
    pos += nonce.size();
    nonces.push_back(std::move(nonce));
  }
  return nonces;
}

void extend_directive(std::vector<Directive>& directives, std::string_view name,
                      const std::vector<std::string>& nonces,
                      const std::vector<std::string_view>& hashes) {
  // With nothing to add, the directive is neither touched nor created. A new script-src would
  // replace the default-src fallback, and browsers ignore 'unsafe-inline' in a list that holds a
  // nonce or hash, so inline styles under the default policy work only while style-src gets
  // neither.
  if (nonces.empty() && hashes.empty()) return;
  Directive* target = nullptr;
  for (Directive& directive : directives) {
    if (same_name(directive.name, name)) target = &directive;
  }
  // A created directive no longer falls back to default-src, so 'self' is added below to keep own
  // files loading. "default-src 'self'" with one script hash H becomes "default-src 'self';
  // script-src 'self' H".
  if (target == nullptr) {
    target = &directives.emplace_back();
    target->name = name;
  }
  bool has_self = false;
  for (const std::string& source : target->sources) has_self |= source == "'self'";
  if (!has_self) target->sources.emplace_back("'self'");
  for (const std::string& nonce : nonces) target->sources.push_back("'nonce-" + nonce + "'");
  for (std::string_view hash : hashes) target->sources.emplace_back(hash);
}

void append_attribute_escaped(std::string& out, std::string_view value) {
  // Going character by character keeps the "&" of an earlier replacement from being escaped again.
  // Single quotes pass through, as the attribute is delimited by double quotes.
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

bool starts_with_ci(std::string_view text, std::size_t pos, std::string_view prefix) {
  // `pos` must not exceed text.size(), or the unsigned subtraction wraps and the length test no
  // longer holds.
  return text.size() - pos >= prefix.size() && same_name(text.substr(pos, prefix.size()), prefix);
}

// The position just after the ">" of the tag that starts at `pos`; quoted attribute
// values may hold ">". npos when the tag does not end.
std::size_t tag_end(std::string_view html, std::size_t pos) {
  char quote = 0;
  for (; pos < html.size(); ++pos) {
    const char c = html[pos];
    // Only the quote character that opened a value closes it, so in title="it's > 1" neither the
    // apostrophe nor the ">" counts.
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return pos + 1;
    }
  }
  return std::string_view::npos;
}

// The end of the first opening tag named `name` ("head" but not "header"), skipping
// comments; npos when there is none.
std::size_t find_opening_tag_end(std::string_view html, std::string_view name) {
  std::size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    if (html.substr(pos, 4) == "<!--") {
      const std::size_t close = html.find("-->", pos + 4);
      if (close == std::string_view::npos) return std::string_view::npos;
      pos = close + 3;
      continue;
    }
    const std::size_t after_name = pos + 1 + name.size();
    // The prefix test comes first because it proves after_name <= html.size(); the equality check
    // then guards the indexing.
    if (starts_with_ci(html, pos + 1, name) &&
        (after_name == html.size() || is_space(html[after_name]) || html[after_name] == '>' ||
         html[after_name] == '/')) {
      return tag_end(html, pos);
    }
    ++pos;
  }
  return std::string_view::npos;
}

// Where a head of our own may go when the page has none: inside the html element, else
// after the doctype (a head before it would put the page into quirks mode), else first.
std::size_t head_insert_position(std::string_view html) {
  if (const std::size_t end = find_opening_tag_end(html, "html"); end != std::string_view::npos) {
    return end;
  }
  std::size_t pos = 0;
  // Steps over a UTF-8 byte order mark, which is_space does not cover and which would hide the
  // doctype behind it.
  if (html.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  while (pos < html.size() && is_space(html[pos])) ++pos;
  if (starts_with_ci(html, pos, "<!doctype")) {
    if (const std::size_t end = tag_end(html, pos); end != std::string_view::npos) return end;
  }
  return 0;
}

}  // namespace

std::uint64_t system_random_u64() {
  std::uint64_t value = 0;
  if (fill_system_random(&value, sizeof value) == 0) return value;
  // getrandom refused (a kernel without it); random_device still reaches the generator.
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) | device();
}

bool is_page_key(std::string_view served_key) { return served_key.ends_with(".html"); }

ServedPage served_policy(std::string_view served_key, std::string_view page_text,
                         const PolicySettings& settings, std::span<const PolicyHash> hashes,
                         const RandomU64& random) {
  // Repairing UTF-8 would corrupt images and fonts, so other keys leave before it. The suffix test
  // is case-sensitive: "/a.HTML" is not a page.
  if (!is_page_key(served_key)) return ServedPage{std::nullopt, std::string(page_text)};
  ServedPage served{std::nullopt, to_valid_utf8(page_text)};
  if (!settings.policy) return served;

  std::vector<Directive> directives = parse_policy(*settings.policy);
  std::vector<std::string_view> script_hashes;
  std::vector<std::string_view> style_hashes;
  for (const PolicyHash& hash : hashes) {
    (hash.kind == PolicyHash::Kind::Script ? script_hashes : style_hashes).push_back(hash.source);
  }

  // Placeholders are replaced only where the directive may grow; otherwise the page would carry
  // nonces that its policy does not list. A frozen directive gets no hashes either. Script before
  // style fixes the order of the random draws and of created directives.
  if (may_extend(settings.frozen_directives, "script-src")) {
    const auto nonces = replace_nonces(served.body, kScriptNoncePlaceholder, random);
    extend_directive(directives, "script-src", nonces, script_hashes);
  }
  if (may_extend(settings.frozen_directives, "style-src")) {
    const auto nonces = replace_nonces(served.body, kStyleNoncePlaceholder, random);
    extend_directive(directives, "style-src", nonces, style_hashes);
  }
  served.policy = write_policy(directives);
  return served;
}

// Each call adds another meta element. The policy is escaped here, so it must arrive unescaped.
std::string insert_policy_meta(std::string_view html, std::string_view policy) {
  std::string meta = R"(<meta http-equiv="Content-Security-Policy" content=")";
  append_attribute_escaped(meta, policy);
  meta += "\">";

  // A policy in a meta element governs only what follows it, hence the place directly after the
  // head tag. Without a head, a new one is wrapped around the meta element.
  std::size_t pos = find_opening_tag_end(html, "head");
  if (pos == std::string_view::npos) {
    pos = head_insert_position(html);
    meta = "<head>" + meta + "</head>";
  }
  std::string out;
  out.reserve(html.size() + meta.size());
  out.append(html.substr(0, pos));
  out += meta;
  out.append(html.substr(pos));
  return out;
}

}  // namespace qorvex
