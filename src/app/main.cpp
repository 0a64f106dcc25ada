// The command line: datalog INPUT OUTPUT runs every pass of the database once,
// in order, and exits 0 when the input was read and the output written.

#include <iostream>
#include <string>
#include <vector>

#include "app/run.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return run_program(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
