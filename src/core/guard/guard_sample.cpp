/*
 * Writes a sample as a JSON object whose six keys are present every time; without a browser, that
 * key holds null.
 */
#include "core/guard/guard_sample.h"

namespace qorvex {

Json to_json(const GuardSample& sample) {
  Json out = Json::object();
  out["browser"] = sample.browser ? Json(*sample.browser) : Json(nullptr);
  out["instagram"] = sample.instagram;
  out["privateWindow"] = sample.private_window;
  out["idleSeconds"] = sample.idle_seconds;
  out["readable"] = sample.readable;
  out["foregroundPid"] = sample.foreground_pid;
  return out;
}

}  // namespace qorvex
