/*
 * Registers two commands, each with a handler and a second callback that gives an empty result of
 * the same JSON kind. The handlers capture the services by reference, so that object must outlive
 * every call to them.
 */
#include "core/guard/guard_commands.h"

#include "core/guard/focus_guard.h"
#include "core/guard/running_browsers.h"
#include "core/dispatch/with_args.h"

namespace qorvex {

void register_guard_commands(Dispatcher& d, GuardServices& s) {
  d.add({"guard_sample", RunOn::Task,
         [&s](const ArgReader& a, const CallContext&) -> CommandResult {
           return with_args(
               [&s](const std::vector<std::string>& enabled) -> CommandResult {
                 // Can hold this task for about 2.5 seconds, the guard's answer limit.
                 return to_json(s.guard.request_sample(enabled));
               },
               a.text_list("enabled"));
         },
         [](const std::string&) -> CommandResult { return to_json(GuardSample{}); }});
  d.add({"guard_running_browsers", RunOn::Task,
         [&s](const ArgReader&, const CallContext&) -> CommandResult {
           Json ids = Json::array();
           for (auto& id : list_running_browsers(s.processes)) ids.push_back(std::move(id));
           return ids;
         },
         [](const std::string&) -> CommandResult { return Json::array(); }});
}

}  // namespace qorvex
