/*
 * Decodes a brotli stream held whole in memory, enlarging the output buffer until the decoder
 * reports success or the stream proves unusable.
 */
#include "core/assets/brotli_stream.h"

#include <brotli/decode.h>

#include <cstdint>
#include <memory>

namespace qorvex {

std::optional<std::string> brotli_decode(std::string_view stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::string out;
  // The size must not start at zero, since doubling zero would never make room. A 100-byte stream
  // that decodes to 350 bytes goes through sizes 100, 200 and 400 and is then trimmed to 350.
  out.resize(stream.empty() ? 16 : stream.size());
  auto next_in = reinterpret_cast<const uint8_t*>(stream.data());
  size_t avail_in = stream.size();
  size_t written = 0;
  while (true) {
    // Recomputed on each pass because a resize may move the buffer.
    auto next_out = reinterpret_cast<uint8_t*>(out.data()) + written;
    size_t avail_out = out.size() - written;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    written = out.size() - avail_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream ends before the decoder is done
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

}  // namespace qorvex
