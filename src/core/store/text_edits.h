// Edits of a stored text as the page sends them. The page works in JavaScript strings, so
// offsets and lengths count UTF-16 code units of the text the edits apply to; the store
// keeps UTF-8 and maps them to bytes here.
#pragma once

#include "base/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

// Replaces `remove` code units at `at` with `insert`.
struct TextEdit {
  std::uint64_t at = 0;
  std::uint64_t remove = 0;
  std::string insert;
};

// Decodes the page's list of [at, remove, insert] triples. The error text is the reason
// alone ("edit 1: at: invalid type: integer `-1`, expected u64"), for the caller's
// argument error.
Result<std::vector<TextEdit>> decode_text_edits(const Json& edits);

// `text` (valid UTF-8) with `edits` applied, in one pass over the text, as the pieces that
// make it one after the other: parts of `text` and the edits' inserts, which must outlive
// the pieces. Nothing is copied, so a multi-megabyte document costs no second copy. The
// first piece is the part of `text` before the first edit (all of it when there is none).
// The edits must come in ascending order without overlapping (each `at` at or after the
// previous edit's end), and each must start and end at a code point of `text` (never
// between the two halves of a surrogate pair) and within it; otherwise the error text is
// the reason alone.
Result<std::vector<std::string_view>> apply_text_edits(std::string_view text, std::span<const TextEdit> edits);

}  // namespace qorvex
