// Large answers kept behind one-time tickets: each is served once, only to the program's own
// front end, and none outlives its time or its page.
#include "core/dispatch/answer_tickets.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace qorvex {
namespace {

using namespace std::chrono_literals;

constexpr char kAppOrigin[] = "qorvex://localhost";

// Joins two 32-bit draws into one 64-bit number. The device is static, so it is opened once and
// shared by the tests.
std::uint64_t os_random() {
  static std::random_device device;
  return (std::uint64_t(device()) << 32) | device();
}

class AnswerTicketsTest : public ::testing::Test {
 protected:
  AnswerTickets tickets_{os_random, 30s, kAppOrigin};
  // Times are handed to put, take and expire as arguments, so the tests move the clock by adding
  // to this start and need no sleeping.
  AnswerTickets::Clock::time_point t0_ = AnswerTickets::Clock::now();
  // Only the addresses of these two members matter: they stand for two distinct pages that own
  // answers.
  int page_ = 0;
  int other_page_ = 0;
};

TEST_F(AnswerTicketsTest, ServesAnAnswerOnceToTheProgramsOwnFrontEnd) {
  const std::string ticket = tickets_.put(&page_, "{\"big\":true}", t0_);
  auto first = tickets_.take(ticket, kAppOrigin, t0_ + 1s);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, "{\"big\":true}");
  auto again = tickets_.take(ticket, kAppOrigin, t0_ + 2s);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "COMMAND_FAILED: no answer is held under that ticket (unknown, read or expired)");
  EXPECT_EQ(tickets_.size(), 0u);
}

TEST_F(AnswerTicketsTest, RefusesWhatItShouldNotServe) {
  struct Case {
    const char* name;
    std::string_view initiator;
    bool known_ticket;
    AnswerTickets::Clock::duration after;
    const char* error;
  };
  const Case cases[] = {
      {"another origin", "https://example.com", true, 1s, "COMMAND_FAILED: an answer was asked for by other content"},
      {"no origin", "", true, 1s, "COMMAND_FAILED: an answer was asked for by other content"},
      {"the ipc origin itself", "ipc://localhost", true, 1s, "COMMAND_FAILED: an answer was asked for by other content"},
      {"an unknown ticket", kAppOrigin, false, 1s,
       "COMMAND_FAILED: no answer is held under that ticket (unknown, read or expired)"},
      {"a ticket past its time", kAppOrigin, true, 30s,
       "COMMAND_FAILED: no answer is held under that ticket (unknown, read or expired)"},
  };
  // Each case puts its own answer, so a refusal is judged against a ticket that was just issued.
  // The same ticket is then taken with the right origin at the same moment. The case at exactly
  // 30s shows that the limit itself already counts as expired.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ticket = tickets_.put(&page_, "answer", t0_);
    auto taken = tickets_.take(c.known_ticket ? ticket : std::string(32, '0'), c.initiator, t0_ + c.after);
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error(), c.error);
    // A refused request reveals nothing and spends nothing: the answer is still there for its page
    // unless its time is up.
    EXPECT_EQ(tickets_.take(ticket, kAppOrigin, t0_ + c.after).ok(), c.after < 30s);
  }
}

TEST_F(AnswerTicketsTest, DropsAnswersNobodyCollects) {
  // This answer is put at t0 and ends at 30s, while the two put at 10s last until 40s. Expiring at
  // 30s therefore removes one and leaves two.
  const std::string late = tickets_.put(&page_, std::string(AnswerTickets::kThreshold, 'x'), t0_);
  const std::string closed = tickets_.put(&page_, "closed page", t0_ + 10s);
  const std::string kept = tickets_.put(&other_page_, "other page", t0_ + 10s);
  tickets_.expire(t0_ + 30s);
  EXPECT_EQ(tickets_.size(), 2u) << "the uncollected answer outlived its time";
  tickets_.drop_owner(&page_);
  EXPECT_EQ(tickets_.size(), 1u) << "the closed page's answer was kept";
  // At 11s this ticket is still within its time, so the refusal can only come from dropping its
  // owner. The other page's ticket, put at the same moment, is still served.
  EXPECT_FALSE(tickets_.take(closed, kAppOrigin, t0_ + 11s).ok());
  auto other = tickets_.take(kept, kAppOrigin, t0_ + 11s);
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(*other, "other page");
}

// Each hex digit carries 4 bits, so 32 digits make 128 bits, which takes two numbers from the
// 64-bit source. The set would shrink below 200 if a ticket came up twice.
TEST_F(AnswerTicketsTest, TicketsAre128RandomBitsInHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string ticket = tickets_.put(&page_, "a", t0_);
    ASSERT_EQ(ticket.size(), 32u);
    EXPECT_EQ(ticket.find_first_not_of("0123456789abcdef"), std::string::npos) << ticket;
    seen.insert(ticket);
  }
  EXPECT_EQ(seen.size(), 200u);
  // Both halves come from the random source: a fixed source gives the digits it was given.
  std::uint64_t next = 0x0123456789abcdefULL;
  // The source returns its number and then adds one, so the draws end in cdef and cdf0. The
  // expected text shows that the first draw fills the left half and that leading zeros are kept.
  AnswerTickets fixed([&next] { return next++; }, 30s, kAppOrigin);
  EXPECT_EQ(fixed.put(&page_, "a", t0_), "0123456789abcdef0123456789abcdf0");
}

}  // namespace
}  // namespace qorvex
