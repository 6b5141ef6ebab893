// The manager's two promises to the main thread: the status answers at once while an
// exchange holds the port, and the release at quit waits for the port only as long as it
// is told to.
#include "core/serial/line_exchange.h"
#include "core/serial/serial_manager.h"
#include "scripted_port.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace qorvex {
namespace {

using namespace std::chrono_literals;
using testing::FakeClock;
using testing::ScriptedOpener;

// Another thread holding the port, as a request waiting for its reply or an OTA
// transfer does, until it is told to let go. `during` runs on that thread with the
// record in hand once the lock is held.
class PortHolder {
 public:
  explicit PortHolder(SerialManager& manager, std::function<void(PortState&)> during = {})
      : thread_([this, &manager, during = std::move(during)] {
          auto held = manager.lock_port();
          if (during) during(*held);
          holding_.set_value();
          release_.get_future().wait();
        }) {
    holding_.get_future().wait();
  }
  ~PortHolder() { let_go(); }
  void let_go() {
    if (!thread_.joinable()) return;
    release_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> holding_;
  std::promise<void> release_;
  std::thread thread_;
};

// Runs `call` on its own thread and says whether it came back within `limit` while
// `holder` kept the port. A call that waits for the port fails the test: the holder then
// lets go, so the test ends instead of hanging.
template <class Call>
bool returns_within(std::chrono::milliseconds limit, PortHolder& holder, Call call) {
  auto done = std::async(std::launch::async, call);
  const bool in_time = done.wait_for(limit) == std::future_status::ready;
  if (!in_time) holder.let_go();
  return in_time;
}

class SerialManagerTest : public ::testing::Test {
 protected:
  void open_port(const std::string& name = "/dev/ttyACM0") {
    auto held = manager.lock_port();
    auto opened = opener.open(name);
    manager.note_opened(*held);
    held->open_port = std::move(opened.port);
    held->port_name = name;
    held->verified = true;
    manager.update_evidence(*held);
  }

  FakeClock clock;
  ScriptedOpener opener{clock};
  SerialManager manager{opener, clock};
};

TEST_F(SerialManagerTest, StatusAnswersAtOnceWhileAnotherThreadHoldsThePort) {
  open_port();
  PortHolder exchange(manager);
  SerialStatus status;
  ASSERT_TRUE(returns_within(2s, exchange, [&] { status = manager.status_snapshot(); }))
      << "the status waited for the port";
  EXPECT_TRUE(status.connected);
  EXPECT_EQ(status.path, "/dev/ttyACM0");
  EXPECT_EQ(status.connection_id, 1u);
  EXPECT_EQ(status.evidence, "port=/dev/ttyACM0; connection=1; exclusive=true; verified=true");
  // A session that ends meanwhile shows at once too.
  manager.swap_ota_active();
  EXPECT_TRUE(manager.status_snapshot().ota_active);
  manager.end_ota_session();
  EXPECT_FALSE(manager.status_snapshot().ota_active);
}

TEST_F(SerialManagerTest, LinkLostInsideALongHoldShowsBeforeTheHoldEnds) {
  open_port();
  auto device = opener.script;
  device->read_error = "Input/output error (os error 5)";
  // A request that runs into the lost link and then keeps the port (a caller holding it).
  PortHolder request(manager, [&](PortState& state) {
    (void)send_line_and_wait(manager, state, LineRequest{"QORVEX:INFO?", {"QORVEX:INFO:"}, 100ms, false, {}});
  });
  SerialStatus status;
  ASSERT_TRUE(returns_within(2s, request, [&] { status = manager.status_snapshot(); }));
  EXPECT_FALSE(status.connected);
  EXPECT_EQ(status.path, std::nullopt);
  EXPECT_EQ(status.connection_id, 1u);
  EXPECT_EQ(status.evidence, "port=none; connection=1; exclusive=false; verified=false");
}

TEST_F(SerialManagerTest, RecordChangedWithoutEvidenceIsPublishedWhenThePortIsReleased) {
  {
    auto held = manager.lock_port();
    auto opened = opener.open("/dev/ttyUSB0");
    manager.note_opened(*held);
    held->open_port = std::move(opened.port);
    held->port_name = "/dev/ttyUSB0";
  }
  auto status = manager.status_snapshot();
  EXPECT_TRUE(status.connected);
  EXPECT_EQ(status.path, "/dev/ttyUSB0");
  EXPECT_EQ(status.evidence, "port=/dev/ttyUSB0; connection=1; exclusive=true; verified=false");
}

TEST_F(SerialManagerTest, TryDisconnectGivesUpOnAHeldPortAndLeavesItOpen) {
  open_port();
  PortHolder transfer(manager);
  bool closed = true;
  ASSERT_TRUE(returns_within(2s, transfer, [&] { closed = manager.try_disconnect_port(30ms); }));
  EXPECT_FALSE(closed);
  EXPECT_TRUE(manager.status_snapshot().connected);
  EXPECT_FALSE(opener.script->closed);

  transfer.let_go();
  EXPECT_TRUE(manager.try_disconnect_port(0ms));
  EXPECT_TRUE(opener.script->closed);
  auto status = manager.status_snapshot();
  EXPECT_FALSE(status.connected);
  EXPECT_EQ(status.evidence, "port=none; connection=1; exclusive=false; verified=false");
  // Closing a closed port again is harmless, as the second release at quit does.
  EXPECT_TRUE(manager.try_disconnect_port(0ms));
  EXPECT_EQ(manager.status_snapshot().evidence, "port=none; connection=1; exclusive=false; verified=false");
}

TEST_F(SerialManagerTest, TryDisconnectTakesThePortOnceTheHolderLetsGoWithinTheWait) {
  open_port();
  std::optional<PortHolder> exchange(std::in_place, manager);
  std::thread finish([&] {
    std::this_thread::sleep_for(20ms);  // the exchange ends shortly
    exchange.reset();
  });
  EXPECT_TRUE(manager.try_disconnect_port(10s));
  finish.join();
  EXPECT_FALSE(manager.status_snapshot().connected);
  // The lock is free again for whoever comes next.
  auto held = manager.lock_port();
  EXPECT_FALSE(held->open_port);
}

}  // namespace
}  // namespace qorvex
