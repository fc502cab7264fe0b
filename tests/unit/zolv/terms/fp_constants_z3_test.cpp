// Floating-point constants made from rationals, checked pattern for pattern
// against z3's evaluation of the same to_fp (z3 run as a black box; the test
// skips when it is not installed).
#include <fcntl.h>
#include <gmpxx.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "zolv/terms/termmanager.h"

// Draws random rationals, many near the awkward spots of five floating-point formats, has z3 round
// them under five modes, and expects the term manager's constants to carry the same bit patterns.
// All queries go into one script that is run once through temporary files, so answer line i
// belongs to case i, and the line count is checked before any line is used. A missing z3 skips the
// test, while a run that yields no output fails that count. The environ declared here is handed to
// the spawned process.
extern char** environ;

namespace zolv {
namespace {

std::string find_program(const char* name)
{
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // With <= an empty last entry is still tried; the final pass leaves start at size + 1, which
  // ends the loop.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Runs the program on the script file and returns its standard output lines.
std::vector<std::string> run_script(const std::string& program, const std::string& script)
{
  // mkstemp writes the chosen name over the X's, so these must be writable arrays, not pointers to
  // literals.
  char in_name[] = "/tmp/qorvy_fp_in_XXXXXX";
  char out_name[] = "/tmp/qorvy_fp_out_XXXXXX";
  int in_fd = mkstemp(in_name);
  int out_fd = mkstemp(out_name);
  std::vector<std::string> lines;
  if (in_fd < 0 || out_fd < 0) return lines;
  if (write(in_fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) return lines;
  close(in_fd);
  std::vector<std::string> args = {program, "-smt2", in_name};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must be complete by now and stay unchanged until
  // the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out_fd);
  if (rc == 0) {
    int status;
    // Waiting first ensures the output is read after z3 has finished writing it.
    waitpid(pid, &status, 0);
    std::ifstream out(out_name);
    for (std::string l; std::getline(out, l);) lines.push_back(l);
  }
  unlink(in_name);
  unlink(out_name);
  return lines;
}

std::string smt_real(const mpq_class& q)
{
  // SMT-LIB numerals carry no sign, so the minus goes outside: -3/2 becomes (- (/ 3.0 2.0)).
  std::string body = "(/ " + mpz_class(abs(q.get_num())).get_str() + ".0 " + q.get_den().get_str() + ".0)";
  return sgn(q) < 0 ? "(- " + body + ")" : body;
}

mpz_class pow2(unsigned long n)
{
  mpz_class r;
  mpz_ui_pow_ui(r.get_mpz_t(), 2, n);
  return r;
}

// 2^n for any sign of n.
mpq_class pow2q(long n)
{
  mpq_class r = n >= 0 ? mpq_class(pow2(n)) : mpq_class(mpz_class(1), pow2(-n));
  r.canonicalize();
  return r;
}

TEST(FpConstantsAgainstZ3Test, RationalsUnderEveryMode)
{
  std::string z3 = find_program("z3");
  if (z3.empty()) GTEST_SKIP() << "z3 is not installed";

  struct Format {
    // s leaves out the hidden bit, which z3's to_fp counts, so the script asks for s + 1: (8, 23)
    // is written as 8 24.
    unsigned long e, s;
  } formats[] = {{8, 23}, {11, 52}, {5, 10}, {3, 4}, {15, 112}};
  const char* modes[] = {"RNE", "RTZ", "RTP", "RTN", "RNA"};
  std::mt19937_64 rng(20261215);
  struct Case {
    Format f;
    int mode;
    mpq_class value;
  };
  std::vector<Case> cases;
  for (const Format& f : formats) {
    long emax = (1L << (f.e - 1)) - 1;
    long emin = 1 - emax;
    std::vector<mpq_class> values;
    for (int i = 0; i < 6; ++i) {
      // Small fractions.
      values.emplace_back(mpz_class(static_cast<unsigned long>(rng() % 2000000)) - 1000000,
                          mpz_class(static_cast<unsigned long>(rng() % 999 + 1)));
      // Near the subnormal and overflow ends.
      long tiny = emin - static_cast<long>(f.s) - 2 + static_cast<long>(rng() % (f.s + 6));
      // For (8, 23) tiny runs from -151 to -123 and is scaled by 1/1024 to 1000/1024, so draws can
      // fall on either side of 2^-149, the smallest subnormal.
      values.push_back(mpq_class(static_cast<unsigned long>(rng() % 1000 + 1)) * pow2q(tiny - 10));
      long huge = emax - 3 + static_cast<long>(rng() % 6);
      // For (8, 23) huge runs from 124 to 129 and is scaled by at most 4096/2048 = 2, so values
      // can reach 2^130, past the overflow at 2^128.
      values.push_back(mpq_class(static_cast<unsigned long>(rng() % 4096 + 1)) * pow2q(huge - 11));
      // Exactly between two neighbours: an odd integer of s + 2 bits, scaled.
      mpz_class odd = pow2(f.s + 1) + (mpz_class(static_cast<unsigned long>(rng())) % pow2(f.s + 1)) * 2 + 1;
      long shift = static_cast<long>(rng() % 40) - 20;
      values.push_back(mpq_class(odd) * pow2q(shift));
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      mpq_class v = values[i];
      if (i % 2) v = -v;
      for (int m = 0; m < 5; ++m) cases.push_back({f, m, v});
    }
  }

  std::ostringstream script;
  for (const Case& c : cases)
    script << "(simplify (fp.to_ieee_bv ((_ to_fp " << c.f.e << ' ' << c.f.s + 1 << ") " << modes[c.mode] << ' '
           << smt_real(c.value) << ")))\n";
  std::vector<std::string> lines = run_script(z3, script.str());
  ASSERT_EQ(lines.size(), cases.size()) << "z3 gave " << (lines.empty() ? "nothing" : lines[0]);

  TermManager m;
  // Must keep the order of modes, since c.mode indexes both arrays.
  const Term* rounding[] = {m.make_fprounding_even(), m.make_fprounding_zero(), m.make_fprounding_plus_inf(),
                            m.make_fprounding_minus_inf(), m.make_fprounding_away()};
  int subnormals = 0, infinities = 0, zeros = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string& l = lines[i];
    ASSERT_TRUE(l.size() > 2 && l[0] == '#' && (l[1] == 'x' || l[1] == 'b')) << l;
    mpz_class expected(l.substr(2), l[1] == 'x' ? 16 : 2);
    const Term* t = m.make_fp_rat_number(QNumber(c.value), c.f.e, c.f.s, rounding[c.mode]);
    QNumber bits;
    ASSERT_TRUE(m.is_number(t->symbol, &bits));
    // Comparing patterns instead of values tells -0 from +0: in (8, 23) they are 2^31 and 0.
    EXPECT_EQ(bits.to_mpq().get_num(), expected)
        << "(" << c.f.e << ", " << c.f.s << ") " << modes[c.mode] << " " << c.value.get_str();
    // The name is pattern, e, s: 1 in (8, 23) is 0x3f800000, so it is named 1065353216_8_23.
    EXPECT_EQ(std::string(t->symbol->name),
              expected.get_str() + "_" + std::to_string(c.f.e) + "_" + std::to_string(c.f.s));
    IEEEFloat x = IEEEFloat::from_bits(bits, IEEEFloat::format{c.f.e, c.f.s});
    subnormals += x.is_subnormal();
    infinities += x.is_inf();
    zeros += x.is_zero();
  }
  // The draw reaches both ends of every format.
  EXPECT_GT(subnormals, 20);
  EXPECT_GT(infinities, 10);
  EXPECT_GT(zeros, 5);
}

}  // namespace
}  // namespace zolv
