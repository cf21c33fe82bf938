// The program.
#include "main/client.hpp"

// Passes the command line on and returns run_program's status as the exit code.
int main(int argc, char** argv) { return velmorin::run_program(argc, argv); }
