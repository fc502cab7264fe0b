// The command-line form of the library driver (support/pelkor_driver.h).
#include <iostream>
#include <string>
#include <vector>

#include "support/pelkor_driver.h"

int main(int argc, char **argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  qorvy_test::DriverResult r = qorvy_test::run_pelkor_driver(args, &std::cout);
  if (r.status != 0) std::cerr << "pelkor_driver: " << r.error << "\n";
  return r.status;
}
