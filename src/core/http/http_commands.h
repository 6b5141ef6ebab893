// The network command of the front end: http_request, a task on the shared client.
#pragma once

#include "core/dispatch/dispatcher.h"

namespace qorvex {

class HttpClient;

// `client` must outlive the dispatcher.
void register_http_commands(Dispatcher& dispatcher, HttpClient& client);

}  // namespace qorvex
