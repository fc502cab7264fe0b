// Helpers of the AIGER tests: records read from and written to memory,
// record comparison, and running a program by argument vector.
#ifndef QORVY_TESTS_UNIT_AIGER_UTIL_H
#define QORVY_TESTS_UNIT_AIGER_UTIL_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "aiger/aiger.h"

namespace aiger_test {

// Pairs aiger_reset with the aiger_init in new_record, so a test that leaves early through an
// ASSERT still releases its record.
struct RecordDeleter {
  void operator()(aiger *r) const { aiger_reset(r); }
};
// Sole owner of a record. The library calls take the raw pointer from get(), which stays valid
// only while the Record lives.
typedef std::unique_ptr<aiger, RecordDeleter> Record;

inline Record new_record() { return Record(aiger_init()); }

// Reads text into a new record; the message (empty on success) in *msg.
inline Record read_text(const std::string &text, std::string *msg)
{
  // The record is returned even when reading fails, so callers must look at *msg before relying on
  // its fields.
  Record r = new_record();
  // fmemopen may refuse a size of zero, so empty text is read from /dev/null, which gives end of
  // file at once. The explicit size lets binary text contain NUL bytes.
  FILE *f = text.empty() ? std::fopen("/dev/null", "rb")
                         : fmemopen(const_cast<char *>(text.data()), text.size(), "rb");
  const char *m = aiger_read_from_file(r.get(), f);
  std::fclose(f);
  *msg = m != nullptr ? m : "";
  return r;
}

// The bytes aiger_write_to_file gives (empty on failure).
inline std::string write_text(aiger *r, int mode, int *ok = nullptr)
{
  // The mode matters to the caller: a binary write renumbers r in place, so take any dump of the
  // old numbering first.
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  int res = aiger_write_to_file(r, mode, f);
  // buf and len are final only once the stream is flushed or closed, so closing must come before
  // they are used.
  std::fclose(f);
  std::string out(buf, len);
  std::free(buf);
  if (ok != nullptr) *ok = res;
  // Bytes produced before a failure are dropped, so a partial file cannot be mistaken for a
  // result.
  return res ? out : std::string();
}

inline std::string sym_str(const aiger_symbol &s)
{
  std::ostringstream o;
  o << s.literal << "/" << s.next_state << "/" << s.reset_value << "/[";
  for (unsigned i = 0; i < s.num_lits; i++) o << s.lits[i] << ",";
  o << "]/" << (s.name ? s.name : "<none>");
  return o.str();
}

// The whole record as text, for comparisons with readable differences.
inline std::string dump(const aiger *r)
{
  std::ostringstream o;
  o << "M" << r->max_var;
  // Appends one line per group with its size first, so a difference in counts is visible even
  // before the items differ.
  auto group = [&](const char *tag, const aiger_symbol *a, unsigned n) {
    o << "\n" << tag << n << ":";
    for (unsigned i = 0; i < n; i++) o << " " << sym_str(a[i]);
  };
  group("I", r->inputs, r->num_inputs);
  group("L", r->latches, r->num_latches);
  group("O", r->outputs, r->num_outputs);
  group("B", r->bad, r->num_bad);
  group("C", r->constraints, r->num_constraints);
  group("J", r->justice, r->num_justice);
  group("F", r->fairness, r->num_fairness);
  o << "\nA" << r->num_ands << ":";
  for (unsigned i = 0; i < r->num_ands; i++)
    o << " " << r->ands[i].lit << "=" << r->ands[i].in0 << "&" << r->ands[i].in1;
  o << "\nc" << r->num_comments << ":";
  for (unsigned i = 0; i < r->num_comments; i++) o << " [" << r->comments[i] << "]";
  return o.str();
}

inline bool same_symbol(const aiger_symbol &a, const aiger_symbol &b)
{
  // The literal counts must match before the loop, which indexes both arrays by the count of a.
  if (a.literal != b.literal || a.next_state != b.next_state || a.reset_value != b.reset_value ||
      a.num_lits != b.num_lits)
    return false;
  for (unsigned i = 0; i < a.num_lits; i++)
    if (a.lits[i] != b.lits[i]) return false;
  // A missing name equals only another missing name; strcmp is reached only with two real strings.
  if ((a.name == nullptr) != (b.name == nullptr)) return false;
  return a.name == nullptr || std::strcmp(a.name, b.name) == 0;
}

// Field-by-field equality (cheaper than comparing dumps on big records).
inline bool same_record(const aiger *a, const aiger *b)
{
  auto group = [](const aiger_symbol *x, unsigned nx, const aiger_symbol *y, unsigned ny) {
    if (nx != ny) return false;
    for (unsigned i = 0; i < nx; i++)
      if (!same_symbol(x[i], y[i])) return false;
    return true;
  };
  // These counts guard the gate and comment loops at the end, which index b by the counts of a.
  if (a->max_var != b->max_var || a->num_ands != b->num_ands || a->num_comments != b->num_comments) return false;
  if (!group(a->inputs, a->num_inputs, b->inputs, b->num_inputs) ||
      !group(a->latches, a->num_latches, b->latches, b->num_latches) ||
      !group(a->outputs, a->num_outputs, b->outputs, b->num_outputs) || !group(a->bad, a->num_bad, b->bad, b->num_bad) ||
      !group(a->constraints, a->num_constraints, b->constraints, b->num_constraints) ||
      !group(a->justice, a->num_justice, b->justice, b->num_justice) ||
      !group(a->fairness, a->num_fairness, b->fairness, b->num_fairness))
    return false;
  for (unsigned i = 0; i < a->num_ands; i++)
    if (a->ands[i].lit != b->ands[i].lit || a->ands[i].in0 != b->ands[i].in0 || a->ands[i].in1 != b->ands[i].in1)
      return false;
  for (unsigned i = 0; i < a->num_comments; i++)
    if (std::strcmp(a->comments[i], b->comments[i]) != 0) return false;
  return true;
}

// Runs argv[0] (searched in PATH) with the arguments; its exit status, or
// -1 when it could not run normally.
inline int run_program(const std::vector<std::string> &args, const std::string &out_file = "")
{
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!out_file.empty()) {
      FILE *f = std::freopen(out_file.c_str(), "wb", stdout);
      // _exit skips the exit handlers and buffered output that the child inherited from the test
      // process, which would otherwise run or appear twice.
      if (f == nullptr) _exit(126);
    }
    std::vector<char *> argv;
    // The pointers refer into args, which stays alive until execvp replaces the process. No shell
    // is involved, so blanks and quotes in an argument stay literal.
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails, so a missing program shows up as status 127.
    _exit(127);
  }
  int status = 0;
  // Waits for exactly this child, leaving nothing behind for expect_no_children to find.
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Looks for an executable of that name in each PATH directory without starting it. An unset PATH
// gives false, so tests that need the program are skipped.
inline bool have_program(const char *name)
{
  const char *path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  std::stringstream ss(dirs);
  std::string d;
  while (std::getline(ss, d, ':'))
    if (access((d + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace aiger_test

#endif
