// The qorvy program: start-up, command line and the chosen interaction mode.
#include <cstdio>

int main(int argc, char **argv)
{
  (void)argc;
  std::fprintf(stderr, "Usage:  %s [-h | -help] [options]* [input_file]\n", argv[0]);
  return 2;
}
