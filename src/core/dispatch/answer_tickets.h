// Large command answers held for the page to read once from the program's IPC scheme instead
// of riding as a string inside a web-channel message, where the page would pay for parsing them
// twice. The reply over the channel then carries only the ticket: 128 bits from the operating
// system's random source, written as 32 lowercase hex digits. A ticket is served once, only to
// a request that the program's own front end made, and is dropped when it was not collected
// in time or the page it was made for went away; none of this keeps any answer after that.
// Every member may be called from any thread.
#pragma once

#include "base/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qorvex {

class AnswerTickets {
 public:
  using Clock = std::chrono::steady_clock;
  using Random = std::function<std::uint64_t()>;
  // Answers of at least this many bytes go behind a ticket when the caller can collect them.
  static constexpr std::size_t kThreshold = 256 * 1024;

  // `own_origin`: the serialized origin of the program's own front end, the only content
  // that may read an answer.
  AnswerTickets(Random random, Clock::duration lifetime, std::string own_origin)
      : random_(std::move(random)), lifetime_(lifetime), own_origin_(std::move(own_origin)) {}
  AnswerTickets(const AnswerTickets&) = delete;
  AnswerTickets& operator=(const AnswerTickets&) = delete;

  // Keeps `bytes` for `owner` (an identity only, never read) and returns the new ticket.
  std::string put(const void* owner, std::string bytes, Clock::time_point now);
  // Hands out the answer behind `ticket` and forgets it, when `initiator` (the serialized
  // origin of the requesting content) is the program's own front end's. A refusal names no ticket, so it
  // can be logged.
  Result<std::string> take(std::string_view ticket, std::string_view initiator, Clock::time_point now);
  // Drops every answer kept for `owner`.
  void drop_owner(const void* owner);
  // Drops every answer not collected within the lifetime.
  void expire(Clock::time_point now);
  std::size_t size() const;
  Clock::duration lifetime() const { return lifetime_; }

 private:
  struct Held {
    const void* owner;
    std::string bytes;
    Clock::time_point until;
  };
  void expire_locked(Clock::time_point now);

  Random random_;
  Clock::duration lifetime_;
  std::string own_origin_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Held> held_;
};

}  // namespace qorvex
