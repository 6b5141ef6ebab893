// Process start-up: run modes, the application context, the engine switches, the
// application object and its windows.
#pragma once

namespace qorvex::shell {

int run(int argc, char** argv);

}  // namespace qorvex::shell
