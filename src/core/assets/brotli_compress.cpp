// The encoder side of the asset streams, apart from the decoder: only the asset generator and
// the tests compress, so the program itself does not load the encoder library.
#include "core/assets/brotli_stream.h"

#include <brotli/encode.h>

#include <cstdint>
#include <memory>

namespace qorvex {

std::optional<std::string> brotli_compress_asset(std::string_view bytes) {
  std::unique_ptr<BrotliEncoderState, decltype(&BrotliEncoderDestroyInstance)> encoder(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr), &BrotliEncoderDestroyInstance);
  if (!encoder) return std::nullopt;
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, kAssetBrotliQuality);
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, kAssetBrotliWindowBits);
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_MODE, BROTLI_MODE_GENERIC);
  // The size hint only lets the encoder size its work memory; the declared window stays 22.
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_SIZE_HINT,
                            bytes.size() > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes.size()));

  std::string out;
  out.resize(BrotliEncoderMaxCompressedSize(bytes.size()) + 64);
  auto next_in = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t avail_in = bytes.size();
  size_t written = 0;
  while (true) {
    if (written == out.size()) out.resize(out.size() * 2);
    auto next_out = reinterpret_cast<uint8_t*>(out.data()) + written;
    size_t avail_out = out.size() - written;
    if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &avail_in, &next_in,
                                     &avail_out, &next_out, nullptr)) {
      return std::nullopt;
    }
    written = out.size() - avail_out;
    if (BrotliEncoderIsFinished(encoder.get())) break;
  }
  out.resize(written);
  return out;
}

}  // namespace qorvex
