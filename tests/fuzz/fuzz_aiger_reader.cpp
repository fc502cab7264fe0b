// Fuzz target of the AIGER reader (ASCII and binary): any input must give
// a record or a message, never a crash, a hang or a leak; a record that is
// read must pass the check, and both writers must give files that read
// back to the same record. Built as a libFuzzer target with clang; with
// QORVY_FUZZ_REPLAY it is a plain program that replays the files of the
// directories named on its command line.
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "aiger/aiger.h"
#include "unit/aiger/aiger_test_util.h"

namespace {

void require(bool ok, const char *what)
{
  if (!ok) {
    std::fprintf(stderr, "fuzz_aiger_reader: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  std::string text(reinterpret_cast<const char *>(data), size);
  std::string msg;
  aiger_test::Record r = aiger_test::read_text(text, &msg);
  if (!msg.empty()) return 0;
  require(aiger_check(r.get()) == nullptr, "a record that was read fails the check");
  int ok = 0;
  std::string ascii = aiger_test::write_text(r.get(), AIGER_MODE_ASCII, &ok);
  require(ok == 1, "the ASCII writer failed");
  aiger_test::Record a = aiger_test::read_text(ascii, &msg);
  require(msg.empty(), "the ASCII output does not read back");
  require(aiger_test::same_record(a.get(), r.get()), "the ASCII output reads back differently");
  std::string binary = aiger_test::write_text(r.get(), AIGER_MODE_BINARY, &ok);
  require(ok == 1, "the binary writer failed");
  aiger_test::Record b = aiger_test::read_text(binary, &msg);
  require(msg.empty(), "the binary output does not read back");
  require(aiger_test::same_record(b.get(), r.get()), "the binary output reads back differently");
  return 0;
}

#ifdef QORVY_FUZZ_REPLAY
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
