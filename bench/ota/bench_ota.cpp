// bench_ota: a 256 KiB firmware image streamed to the device emulator the way the
// program does it (the real serial layer on a pseudo-terminal), first at the line's real
// speed of 115,200 baud, then with the emulator unthrottled.
//
//   bench_ota [--kib N] [--stop-and-wait]
//
// --kib sets the image size (256 by default); --stop-and-wait also times 384-byte
// windows on the throttled line (about as long again). Each time includes reading the
// image and proving its digest and signature, which the transfer does before the first
// chunk.
#include "core/dispatch/event_sink.h"
#include "core/crypto/digest.h"
#include "core/firmware/image_record.h"
#include "core/serial/ota_session.h"
#include "core/serial/ota_transfer.h"
#include "core/serial/port_connection.h"
#include "base/base64.h"
#include "device_emulator.h"
#include "platform/linux/serial_tty.h"
#include "test_signing_key.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace qorvex;
using Clock = std::chrono::steady_clock;

class CountingEvents final : public EventSink {
 public:
  void emit_event(const std::string&, const Json&, const std::optional<std::string>&) override { ++count; }
  int count = 0;
};

std::size_t digits(uint64_t n) { return std::to_string(n).size(); }
std::size_t base64_length(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

// What the line must carry for each window when nothing else slows it: the window's chunk
// lines one way, then the acknowledgement of its last chunk the other way (the next
// window waits for it). Acknowledgements of earlier chunks overlap the chunks still
// going out.
struct WireCost {
  uint64_t chunk_bytes = 0;    // every "QORVEX:OTA_CHUNK:<offset>:<base64>\n"
  uint64_t waiting_bytes = 0;  // the last acknowledgement of each window, "QORVEX:OTA_ACK:<end>\r\n"
  uint64_t chunks = 0;
};

WireCost wire_cost(uint64_t image, uint64_t window) {
  WireCost cost;
  for (uint64_t start = 0; start < image; start += window) {
    const uint64_t end = std::min(image, start + window);
    for (uint64_t at = start; at < end; at += kOtaChunkBytes) {
      const uint64_t len = std::min<uint64_t>(kOtaChunkBytes, end - at);
      cost.chunk_bytes += 17 + digits(at) + 1 + base64_length(len) + 1;
      ++cost.chunks;
    }
    cost.waiting_bytes += 15 + digits(end) + 2;
  }
  return cost;
}

struct Run {
  bool ok = false;
  std::string error;
  double seconds = 0;
};

// The image as a download leaves it: the file, the record of its check beside it, and the
// key the transfer proves it with.
struct StoredImage {
  fs::path path;
  ImageSource source;
};

// One transfer of the stored image through a fresh emulator.
Run transfer(const fs::path& dir, const StoredImage& image, uint64_t size, uint64_t window, bool throttle) {
  emulator::Knobs knobs;
  knobs.throttle = throttle;
  knobs.begin_reply = emulator::BeginReply::kReadyAtOnce;
  std::string error;
  auto device = emulator::DeviceEmulator::start(dir / "device", knobs, std::nullopt, &error);
  if (!device) return {false, "emulator: " + error, 0};

  TtySerialPortOpener opener;
  SerialManager manager(opener);
  CountingEvents events;
  auto connected = open_and_identify(manager, device->port_path().string());
  if (!connected) return {false, connected.error(), 0};
  if (auto session = begin_ota_session(manager); !session) return {false, session.error(), 0};
  // The device reads only the size and the release of the begin payload here.
  const std::string payload = R"({"releaseId":"bench","sha256":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",)"
                              R"("signature":"","size":)" + std::to_string(size) + R"(,"version":"9.9.9"})";
  OtaBeginArgs begin{"QORVEX:OTA_BEGIN:" + base64_encode(payload), "ota_1", size, "bench"};
  if (auto prepared = prepare_ota(manager, events, begin); !prepared) return {false, prepared.error(), 0};

  const auto started = Clock::now();
  auto sent = transfer_ota_image(manager, events, {image.path.string(), size, window}, image.source);
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  (void)abort_ota(manager);
  manager.end_ota_session();
  if (!sent) return {false, sent.error(), seconds};
  return {true, {}, seconds};
}

void print_throttled(const fs::path& dir, const StoredImage& image, uint64_t size, uint64_t window) {
  const WireCost cost = wire_cost(size, window);
  const double line = emulator::kLineBytesPerSecond;
  const double best = size / ((cost.chunk_bytes + cost.waiting_bytes) / line);
  std::printf("  window %llu: %llu chunk lines, %llu bytes on the wire for %llu bytes of payload\n",
              static_cast<unsigned long long>(window), static_cast<unsigned long long>(cost.chunks),
              static_cast<unsigned long long>(cost.chunk_bytes), static_cast<unsigned long long>(size));
  std::printf("    protocol best case    %8.0f payload bytes/s (%.1f%% of the raw line)\n", best, 100 * best / line);
  std::fflush(stdout);
  Run run = transfer(dir, image, size, window, true);
  if (!run.ok) {
    std::printf("    transfer failed: %s\n", run.error.c_str());
    return;
  }
  const double rate = size / run.seconds;
  std::printf("    measured              %8.0f payload bytes/s in %.1f s\n", rate, run.seconds);
  std::printf("    of the raw line       %7.1f%%\n", 100 * rate / line);
  std::printf("    of the best case      %7.1f%%\n", 100 * rate / best);
}

void print_unthrottled(const fs::path& dir, const StoredImage& image, uint64_t size, uint64_t window) {
  constexpr int kRuns = 5;
  std::vector<double> seconds;
  for (int i = 0; i < kRuns; ++i) {
    Run run = transfer(dir, image, size, window, false);
    if (!run.ok) {
      std::printf("  window %llu: transfer failed: %s\n", static_cast<unsigned long long>(window), run.error.c_str());
      return;
    }
    seconds.push_back(run.seconds);
  }
  std::sort(seconds.begin(), seconds.end());
  const double median = seconds[kRuns / 2];
  const auto chunks = wire_cost(size, window).chunks;
  std::printf("  window %4llu: %llu chunks in %.1f ms (median of %d): %.1f us per chunk, %.2f MB/s of payload\n",
              static_cast<unsigned long long>(window), static_cast<unsigned long long>(chunks), median * 1e3, kRuns,
              median * 1e6 / chunks, size / median / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t kib = 256;
  bool stop_and_wait = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--kib" && i + 1 < argc) kib = std::strtoull(argv[++i], nullptr, 10);
    else if (arg == "--stop-and-wait") stop_and_wait = true;
    else {
      std::fprintf(stderr, "usage: bench_ota [--kib N] [--stop-and-wait]\n");
      return 2;
    }
  }
  const uint64_t size = kib * 1024;
  if (size == 0 || size > kMaxOtaImageBytes) {
    std::fprintf(stderr, "bench_ota: the image must hold 1 to 3072 KiB\n");
    return 2;
  }

  std::string pattern = (fs::temp_directory_path() / "qorvex-bench-ota-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  std::string bytes(size, '\0');
  for (uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  const testing::TestSigningKey signer;
  const StoredImage image{dir / "image.bin", {system_file_system(), dir, signer.public_key_base64()}};
  std::ofstream(image.path, std::ios::binary) << bytes;
  if (!write_image_record(system_file_system(), image.path,
                          {sha256_hex(bytes), signer.sign_base64(bytes)}).ok()) return 1;

  std::printf("OTA transfer of a %llu KiB image through the device emulator\n", static_cast<unsigned long long>(kib));
  std::printf("At 115,200 baud (the line's raw rate: %.0f bytes/s):\n", emulator::kLineBytesPerSecond);
  print_throttled(dir, image, size, 1024);
  if (stop_and_wait) print_throttled(dir, image, size, 384);
  std::printf("Unthrottled (the host's own cost):\n");
  print_unthrottled(dir, image, size, 1024);
  print_unthrottled(dir, image, size, 384);

  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
