// The test drivers' one-process mode for the checkers: with -b each line
// of the standard input is the arguments of one run, separated by tabs; its
// output ends with a line break and "done STATUS". A checker starts one
// process for many runs: a sanitized start costs more than most runs.
#pragma once

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

template <typename Run>
int batch_or_run(int argc, char** argv, Run run)
{
  if (argc == 2 && std::string(argv[1]) == "-b") {
    for (std::string line; std::getline(std::cin, line);) {
      std::vector<std::string> args;
      for (std::size_t start = 0;;) {
        std::size_t tab = line.find('\t', start);
        args.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      int rc = run(args);
      std::printf("\ndone %d\n", rc);
      std::fflush(stdout);
    }
    return 0;
  }
  return run(std::vector<std::string>(argv + 1, argv + argc));
}
