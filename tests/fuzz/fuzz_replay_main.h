// The replay program of a fuzz target: each file argument, and each file of
// a directory argument, is fed once to LLVMFuzzerTestOneInput (which the
// including file defines first). Included last by every target.
#pragma once

#ifdef QORVY_FUZZ_REPLAY
#include <dirent.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::string> names;
    if (DIR *d = opendir(argv[i])) {
      while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(std::string(argv[i]) + "/" + e->d_name);
      closedir(d);
    } else {
      names.push_back(argv[i]);
    }
    for (const std::string &name : names) {
      FILE *in = std::fopen(name.c_str(), "rb");
      if (in == nullptr) continue;
      std::vector<uint8_t> data;
      int c;
      while ((c = std::getc(in)) != EOF) data.push_back(static_cast<uint8_t>(c));
      std::fclose(in);
      LLVMFuzzerTestOneInput(data.data(), data.size());
      ++files;
    }
  }
  std::printf("%d passed, 0 failed\n", files);
  return files > 0 ? 0 : 1;
}
#endif
