// One complete brotli stream (RFC 7932) per asset: the encoder the asset generator uses and
// the decoder the asset table uses, kept together so both sides agree.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

// Every asset stream is compressed with quality 11 and declares a 22-bit window.
inline constexpr int kAssetBrotliQuality = 11;
inline constexpr int kAssetBrotliWindowBits = 22;

// Compresses `bytes` into one complete stream, whatever the kind of data. Returns nothing
// only when the encoder fails (out of memory).
std::optional<std::string> brotli_compress_asset(std::string_view bytes);

// Decodes one whole stream into a new buffer whose initial capacity is the stream's length.
// Absent when the decoder reports an error or the stream ends before the decoder is done.
// Bytes after the end of the stream are ignored.
std::optional<std::string> brotli_decode(std::string_view stream);

}  // namespace qorvex
