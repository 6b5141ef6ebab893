/*
 * Keeps byte strings in a map under random tickets until they are read, expire or lose their
 * owner. put and take first sweep out expired entries using the caller's time, so no timer is
 * needed for correctness. One mutex guards the map, and the caller's random source is also called
 * under it.
 */
#include "core/dispatch/answer_tickets.h"

#include "base/error_codes.h"

#include <iterator>

namespace qorvex {

namespace {

void append_hex(std::string& out, std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Leading zeros are kept, so each value gives 16 digits: 0x2a ends in "2a" after fourteen zeros.
  for (int shift = 60; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xf];
}

}  // namespace

std::string AnswerTickets::put(const void* owner, std::string bytes, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  expire_locked(now);
  std::string ticket;
  // A repeat of a held ticket is as unlikely as guessing one; asking again keeps both answers.
  do {
    ticket.clear();
    append_hex(ticket, random_());
    append_hex(ticket, random_());
  } while (held_.count(ticket));
  held_.emplace(ticket, Held{owner, std::move(bytes), now + lifetime_});
  return ticket;
}

Result<std::string> AnswerTickets::take(std::string_view ticket, std::string_view initiator, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  expire_locked(now);
  // Tested before the lookup, so a refused request neither uses up the answer nor reveals whether
  // the ticket exists.
  if (initiator != own_origin_) return make_error(error_code::kCommandFailed, "an answer was asked for by other content");
  auto found = held_.find(std::string(ticket));
  if (found == held_.end())
    return make_error(error_code::kCommandFailed, "no answer is held under that ticket (unknown, read or expired)");
  std::string bytes = std::move(found->second.bytes);
  held_.erase(found);
  return bytes;
}

void AnswerTickets::drop_owner(const void* owner) {
  std::lock_guard lock(mutex_);
  std::erase_if(held_, [owner](const auto& entry) { return entry.second.owner == owner; });
}

void AnswerTickets::expire(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  expire_locked(now);
}

void AnswerTickets::expire_locked(Clock::time_point now) {
  // The end is exclusive: with a lifetime of 30 s, an entry put at 0 s is gone at exactly 30 s.
  std::erase_if(held_, [now](const auto& entry) { return entry.second.until <= now; });
}

std::size_t AnswerTickets::size() const {
  std::lock_guard lock(mutex_);
  return held_.size();
}

}  // namespace qorvex
