// qorvex-device-emulator: a Qorvex device on a pseudo-terminal, for demos and tests of
// the real program. Prints "READY <port path>" once the port exists and serves until
// SIGINT or SIGTERM. See README.md for the knobs.
#include "device_emulator.h"

#include "base/result.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

using namespace qorvex::emulator;

namespace {

// Exits with status 2, while a device that fails to start makes main return 1, so a caller can
// tell a bad command line from a failed start. Since it never returns, the parsers below need no
// fallback value after calling it.
[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "qorvex-device-emulator: " << problem << "\n"
            << "usage: qorvex-device-emulator [--link PATH] [--record FILE] [--ports-file FILE] [knobs]\n"
            << "see tests/tools/device-emulator/README.md\n";
  std::exit(2);
}

// Also reads the plain counts, such as sizes, build numbers and chunk numbers, whose callers take
// count() of the result. Zero is accepted; a negative number ends the program through usage().
milliseconds ms_value(const std::string& text) {
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  // The end pointer must have reached the terminator, so "150ms" is refused at the "m". Empty text
  // needs its own test, because strtoll stops at the terminator there too and would pass it as 0.
  if (text.empty() || *end != '\0' || v < 0) usage("not a number of milliseconds: " + text);
  return milliseconds(v);
}

// "kind" or "kind:CODE", with an optional "@N" after either.
struct FaultSpec {
  std::string kind;
  std::string code;
  // Stays 0 without an "@N", which for an acknowledgement fault means the first chunk.
  std::size_t at = 0;
};

// For "error:WRITE@3" the "@3" goes first, giving at = 3, and the remaining "error:WRITE" splits
// into kind "error" and code "WRITE". Cutting in the other order would leave "WRITE@3" as the
// code. The number must therefore come last: "error@3:WRITE" is refused, since "3:WRITE" is not a
// number.
FaultSpec fault_spec(std::string text) {
  FaultSpec fault;
  if (auto at = text.find('@'); at != std::string::npos) {
    fault.at = static_cast<std::size_t>(ms_value(text.substr(at + 1)).count());
    text.erase(at);
  }
  if (auto colon = text.find(':'); colon != std::string::npos) {
    // Only the first colon separates, so a code may contain further ones.
    fault.code = text.substr(colon + 1);
    text.erase(colon);
  }
  fault.kind = text;
  return fault;
}

void apply_begin(Knobs& k, const std::string& value) {
  static const std::map<std::string, BeginReply> kinds = {
      {"preparing", BeginReply::kPreparing},         {"ready", BeginReply::kReadyAtOnce},
      {"preparing-silent", BeginReply::kPreparingThenSilent}, {"wrong-slot", BeginReply::kWrongSlot},
      {"wrong-size", BeginReply::kWrongSize},         {"wrong-release", BeginReply::kWrongRelease},
      {"small-partition", BeginReply::kSmallPartition}, {"malformed", BeginReply::kMalformed},
      {"error", BeginReply::kError},                  {"silent", BeginReply::kSilent}};
  FaultSpec fault = fault_spec(value);
  auto it = kinds.find(fault.kind);
  if (it == kinds.end()) usage("unknown --begin: " + value);
  k.begin_reply = it->second;
  // Without a code the knob keeps its default, so a bare "error" answers with "STATE".
  if (!fault.code.empty()) k.begin_error_code = fault.code;
}

void apply_ack_fault(Knobs& k, const std::string& value) {
  // There is no word for kNone: leaving the option out is what selects it.
  static const std::map<std::string, AckFault> kinds = {
      {"silent", AckFault::kSilent},        {"repeat", AckFault::kRepeat},   {"leading-zero", AckFault::kLeadingZero},
      {"eight-digits", AckFault::kEightDigits}, {"garbage", AckFault::kGarbage}, {"error", AckFault::kError},
      {"hangup", AckFault::kHangUp},        {"log-line", AckFault::kLogLine}};
  FaultSpec fault = fault_spec(value);
  auto it = kinds.find(fault.kind);
  if (it == kinds.end()) usage("unknown --ack-fault: " + value);
  k.ack_fault = it->second;
  k.ack_fault_chunk = fault.at;
  if (!fault.code.empty()) k.ack_error_code = fault.code;
}

void apply_end(Knobs& k, const std::string& value) {
  FaultSpec fault = fault_spec(value);
  if (fault.kind == "verify") k.end_reply = EndReply::kVerify;
  else if (fault.kind == "error") k.end_reply = EndReply::kError;
  else if (fault.kind == "silent") k.end_reply = EndReply::kSilent;
  else usage("unknown --end: " + value);
  if (!fault.code.empty()) k.end_error_code = fault.code;
}

// Takes the whole value as one word, without the code or "@N" that fault_spec splits off for the
// other options.
void apply_reboot(Knobs& k, const std::string& value) {
  if (value == "comes-back") k.reboot = RebootOutcome::kComesBack;
  else if (value == "rolls-back") k.reboot = RebootOutcome::kRollsBack;
  else if (value == "never") k.reboot = RebootOutcome::kNeverReturns;
  else usage("unknown --reboot: " + value);
}

// The entry carries the link path, the same one the READY line prints, and the device id from the
// knobs, so --device-id shows up as the serial number. The stream closes on return, which writes
// out its buffer before main goes on.
void write_ports_file(const std::filesystem::path& file, const std::filesystem::path& link, const Knobs& k) {
  qorvex::Json entry = qorvex::Json::object();
  entry["path"] = link.string();
  entry["vid"] = "303A";
  entry["pid"] = "1001";
  entry["serialNumber"] = k.device_id;
  entry["manufacturer"] = "Qorvex";
  entry["product"] = "Qorvex Focus (emulated)";
  std::ofstream out(file, std::ios::trunc);
  // The single entry is wrapped in an array, so a reader finds a list here just as in the "[]"
  // left after shutdown.
  out << qorvex::Json::array({entry}).dump(2) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Runs without --link all use this one path, so emulators running side by side need a --link
  // each.
  std::filesystem::path link = std::filesystem::temp_directory_path() / "qorvex-device";
  std::optional<std::filesystem::path> record;
  std::optional<std::filesystem::path> ports_file;
  Knobs k;

  // Options apply from left to right, and a later one overwrites the knobs an earlier one set. A
  // bad option ends the program here, before any device exists.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    // Splits at the first "=" only, so a base64 key that ends in "=" survives:
    // "--signing-key=AAA=" gives the value "AAA=".
    if (auto eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.erase(eq);
    }
    // Accepts both "--link=PATH" and "--link PATH". The second form advances i, so the loop does
    // not read the value as an option. An empty value after "=" counts as none, and the next
    // argument is taken.
    auto need = [&]() -> std::string {
      if (!value.empty()) return value;
      if (i + 1 >= argc) usage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--link") link = need();
    else if (arg == "--record") record = need();
    else if (arg == "--ports-file") ports_file = need();
    else if (arg == "--firmware") k.firmware_version = need();
    else if (arg == "--device-id") k.device_id = need();
    else if (arg == "--capabilities") k.capabilities = need();
    else if (arg == "--ota-space") k.ota_space = static_cast<uint64_t>(ms_value(need()).count());
    else if (arg == "--protocol") k.protocol_version = static_cast<uint64_t>(ms_value(need()).count());
    else if (arg == "--ota-state-upper") k.ota_state_upper = true;
    else if (arg == "--silent") k.silent = true;
    else if (arg == "--delay-ms") k.reply_delay = ms_value(need());
    else if (arg == "--malformed") k.malformed = true;
    else if (arg == "--noise") k.noise = true;
    else if (arg == "--split-writes") k.split_writes = true;
    else if (arg == "--throttle") k.throttle = true;
    else if (arg == "--focus-active") k.focus_active = true;
    else if (arg == "--queue-full") k.animation_queue_full = true;
    else if (arg == "--begin") apply_begin(k, need());
    else if (arg == "--prepare-ms") k.prepare_time = ms_value(need());
    else if (arg == "--ack-fault") apply_ack_fault(k, need());
    else if (arg == "--end") apply_end(k, need());
    else if (arg == "--signing-key") k.signing_key = need();
    else if (arg == "--reboot") apply_reboot(k, need());
    else if (arg == "--reboot-ms") k.reboot_time = ms_value(need());
    else if (arg == "--update-build") k.update_build_number = static_cast<uint64_t>(ms_value(need()).count());
    else if (arg == "--pending-reads") k.pending_boot_reads = static_cast<int>(ms_value(need()).count());
    else if (arg == "--info-failures") k.info_failures_after_restart = static_cast<int>(ms_value(need()).count());
    else usage("unknown option " + arg);
  }

  // The signals are taken by sigwait below, not by a handler on some thread.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  // Must come before the device starts: threads inherit the mask of the thread that creates them,
  // and one with these signals unblocked could receive them and end the process. A signal that
  // arrives during startup stays pending until sigwait takes it.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  std::string error;
  auto device = DeviceEmulator::start(link, k, record, &error);
  if (!device) {
    std::cerr << "qorvex-device-emulator: " << error << "\n";
    return 1;
  }
  // Written before READY, so whoever waits for that line can read the list at once.
  if (ports_file) write_ports_file(*ports_file, link, k);
  // std::endl flushes; into a pipe the line could otherwise sit in the buffer while main waits
  // below.
  std::cout << "READY " << link.string() << std::endl;

  int signal = 0;
  sigwait(&stop, &signal);
  // The device is destroyed before the list is emptied.
  device.reset();
  // A device that leaves the bus leaves the system's port list with it.
  if (ports_file) std::ofstream(*ports_file, std::ios::trunc) << "[]\n";
  return 0;
}
