// Fuzz target of the AIGER reader (ASCII and binary): any input must give
// a record or a message, never a crash, a hang or a leak; a record that is
// read must pass the check, and both writers must give files that read
// back to the same record. Built as a libFuzzer target with clang; with
// QORVY_FUZZ_REPLAY it is a plain program that replays the files of the
// directories named on its command line.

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

#include "fuzz_replay_main.h"
