#include "core/store/text_edits.h"

#include "core/dispatch/args.h"
#include "base/utf8.h"

#include <bit>
#include <cstring>
#include <limits>
#include <optional>

namespace qorvex {
namespace {

constexpr std::string_view kTriple = "[at, remove, insert]";

std::string edit_name(std::size_t index) { return "edit " + std::to_string(index) + ": "; }

// Walks a UTF-8 text forward, counting UTF-16 code units along the way.
class Utf16Cursor {
 public:
  explicit Utf16Cursor(std::string_view text) : text_(text) {}

  enum class Stop { kReached, kInsidePair, kPastEnd };

  // Moves to code unit `target`, which must not be behind the cursor.
  Stop seek(std::uint64_t target) {
    while (unit_ < target && byte_ < text_.size()) {
      // Most of a document lies between edits: it is crossed a block at a time.
      if (const std::uint64_t units = block_units(); units != 0 && units <= target - unit_) {
        byte_ += kBlock;
        unit_ += units;
        continue;
      }
      const std::size_t length = utf8_sequence_length(static_cast<unsigned char>(text_[byte_]));
      // Code points beyond U+FFFF, the four-byte sequences, are two code units in UTF-16.
      const unsigned units = length == 4 ? 2 : 1;
      if (target - unit_ < units) return Stop::kInsidePair;
      byte_ += length;
      unit_ += units;
    }
    return unit_ == target ? Stop::kReached : Stop::kPastEnd;
  }

  std::size_t byte() const { return byte_; }
  // The text's length in code units, once a seek has run past the end.
  std::uint64_t unit() const { return unit_; }

 private:
  static constexpr std::size_t kBlock = 8;

  // The code units of the kBlock bytes at the cursor when they hold whole sequences, or 0.
  // Every byte but a continuation byte starts a code point, and a four-byte lead starts
  // two code units.
  std::uint64_t block_units() const {
    if (text_.size() - byte_ < kBlock) return 0;
    if (text_.size() - byte_ > kBlock && (static_cast<unsigned char>(text_[byte_ + kBlock]) & 0xC0) == 0x80) return 0;
    std::uint64_t word = 0;
    std::memcpy(&word, text_.data() + byte_, kBlock);
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    const std::uint64_t continuations = word & ~(word << 1) & kHighBits;       // 10xxxxxx
    const std::uint64_t four_byte_leads = word & (word << 1) & (word << 2) & (word << 3) & kHighBits;  // 11110xxx
    return kBlock - std::popcount(continuations) + std::popcount(four_byte_leads);
  }

  std::string_view text_;
  std::size_t byte_ = 0;
  std::uint64_t unit_ = 0;
};

std::optional<std::string> seek_fault(Utf16Cursor& cursor, std::uint64_t target, const std::string& what) {
  switch (cursor.seek(target)) {
    case Utf16Cursor::Stop::kReached:
      return std::nullopt;
    case Utf16Cursor::Stop::kInsidePair:
      return what + " falls inside a surrogate pair";
    case Utf16Cursor::Stop::kPastEnd:
      return what + " is past the end of the text (" + std::to_string(cursor.unit()) + " UTF-16 code units)";
  }
  return std::nullopt;
}

}  // namespace

Result<std::vector<TextEdit>> decode_text_edits(const Json& edits) {
  if (!edits.is_array()) return Error{"invalid type: " + describe_json(edits) + ", expected a sequence"};
  std::vector<TextEdit> decoded;
  decoded.reserve(edits.size());
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const Json& edit = edits[i];
    if (!edit.is_array()) {
      return Error{edit_name(i) + "invalid type: " + describe_json(edit) + ", expected " + std::string(kTriple)};
    }
    if (edit.size() != 3) {
      return Error{edit_name(i) + "invalid length " + std::to_string(edit.size()) + ", expected " + std::string(kTriple)};
    }
    for (const auto& [position, name] : {std::pair{0, "at"}, std::pair{1, "remove"}}) {
      if (!edit[position].is_number_unsigned()) {
        return Error{edit_name(i) + name + ": invalid type: " + describe_json(edit[position]) + ", expected u64"};
      }
    }
    if (!edit[2].is_string()) {
      return Error{edit_name(i) + "insert: invalid type: " + describe_json(edit[2]) + ", expected a string"};
    }
    decoded.push_back({edit[0].get<std::uint64_t>(), edit[1].get<std::uint64_t>(), edit[2].get<std::string>()});
  }
  return decoded;
}

Result<std::vector<std::string_view>> apply_text_edits(std::string_view text, std::span<const TextEdit> edits) {
  std::vector<std::string_view> result;
  result.reserve(2 * edits.size() + 1);

  Utf16Cursor cursor(text);
  std::uint64_t previous_end = 0;
  std::size_t kept_until = 0;  // bytes of `text` before this are in `result` or removed
  for (std::size_t i = 0; i < edits.size(); ++i) {
    const TextEdit& edit = edits[i];
    const std::string at = "at " + std::to_string(edit.at);
    if (i > 0 && edit.at < previous_end) {
      return Error{edit_name(i) + at + " is before the end of edit " + std::to_string(i - 1) + " (" +
                   std::to_string(previous_end) + "): edits must be in ascending order and must not overlap"};
    }
    if (auto fault = seek_fault(cursor, edit.at, at)) return Error{edit_name(i) + *fault};
    result.push_back(text.substr(kept_until, cursor.byte() - kept_until));
    result.push_back(edit.insert);

    // An end beyond any count is past the end of every text.
    constexpr auto kLast = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t end = edit.remove > kLast - edit.at ? kLast : edit.at + edit.remove;
    if (auto fault = seek_fault(cursor, end, at + " + remove " + std::to_string(edit.remove))) {
      return Error{edit_name(i) + *fault};
    }
    kept_until = cursor.byte();
    previous_end = end;
  }
  result.push_back(text.substr(kept_until));
  return result;
}

}  // namespace qorvex
