/*
 * Passes the program's arguments to run and returns its result as the exit code.
 */
#include "shell/startup.h"

int main(int argc, char** argv) { return qorvex::shell::run(argc, argv); }
