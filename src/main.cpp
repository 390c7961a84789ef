/*
 * Passes the command line to run, whose result becomes the exit status.
 */
#include "lib/entry.h"

int main(int argc, char** argv) { return tessalock::run(argc, argv); }
