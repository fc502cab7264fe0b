// The invariant behind each "is true" of check_invar_ic3 on competition
// files read with read_aiger_model: taken through the witness callback of
// the in-process front end (no preprocessing, so it speaks of the record the
// converter built) and checked on that record by SAT questions this test
// encodes itself — by the built-in solver and, where installed, by cadical
// on DIMACS files written here.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <vector>

#include "../../core/wff/expr_env.h"
#include "addons/aig/Smv2Aig.h"
#include "addons/aig/aig.h"
#include "addons/ic3/ic3.h"
#include "addons/ic3/ic3Pelkor.h"
#include "core/cmd/cmd.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/prop/PropDb.h"
#include "pelkor/pelkor.h"
#include "shell/compile/compileCmd.h"
#include "support/aiger_invariant.h"
#include "support/aiger_vars.h"
#include "support/hwmcc_files.h"

// POSIX leaves the declaration of environ to the program; posix_spawn below takes it, so the
// solver inherits this process's environment.
extern char **environ;

namespace qorvy_test {

// GoogleTest finds this by argument-dependent lookup, which does not look into an unnamed
// namespace. The placeholder record for an empty file list prints as "none".
void PrintTo(const HwmccFile &f, std::ostream *os) { *os << (f.name.empty() ? "none" : f.name); }

namespace {

// The three questions as DIMACS, one copy of the gates per frame.
class Dimacs {
 public:
  explicit Dimacs(const aiger *r) : r_(r), vars_(r) {}
  size_t frame()
  {
    // A frame starts after every variable handed out so far, so two frames, or a frame and a fresh
    // variable, never share a number.
    bases_.push_back(nvars_);
    nvars_ += static_cast<int>(vars_.size());
    // The unit clause pins the frame's first variable to false; lit maps slot 0 to it, so that
    // slot reads as the constant.
    add({-(bases_.back() + 1)});
    // Three clauses make x equal to y & z: x implies each input, and both inputs together imply x.
    for (unsigned i = 0; i < r_->num_ands; i++) {
      const aiger_and &a = r_->ands[i];
      const size_t f = bases_.size() - 1;
      const int x = lit(f, a.lit), y = lit(f, a.in0), z = lit(f, a.in1);
      add({-x, y});
      add({-x, z});
      add({x, -y, -z});
    }
    // Constraints are unit clauses of every frame, which is how C enters all three questions and
    // C' the second one.
    for (unsigned i = 0; i < r_->num_constraints; i++) add({lit(bases_.size() - 1, r_->constraints[i].literal)});
    return bases_.size() - 1;
  }
  // The lowest bit of an AIGER literal is its sign. With a frame base of 5 and slot 2, the even
  // literal gives 5 + 1 + 2 = 8 and the odd one -8. The added 1 keeps 0 out of use, since DIMACS
  // ends a clause with it.
  int lit(size_t f, unsigned l) const
  {
    const int v = bases_[f] + 1 + static_cast<int>(vars_.slot(l >> 1));
    return (l & 1) ? -v : v;
  }
  int fresh() { return ++nvars_; }
  void add(std::vector<int> c) { clauses_.push_back(std::move(c)); }
  void write(const std::string &path) const
  {
    // The header states the totals, so this runs after the last add. An empty clause becomes a
    // lone 0, which no assignment satisfies.
    std::ofstream out(path);
    out << "p cnf " << nvars_ << " " << clauses_.size() << "\n";
    for (const auto &c : clauses_) {
      for (int l : c) out << l << " ";
      out << "0\n";
    }
  }

 private:
  const aiger *r_;
  AigerVars vars_;
  std::vector<int> bases_;
  int nvars_ = 0;
  std::vector<std::vector<int>> clauses_;
};

std::string find_cadical()
{
  for (const char *p : {"/usr/bin/cadical", "/usr/local/bin/cadical"})
    if (access(p, X_OK) == 0) return p;
  return "";
}

// cadical's exit code: 10 sat, 20 unsat.
int run_cadical(const std::string &exe, const std::string &file)
{
  pid_t pid = 0;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {exe, "-q", file};
  std::vector<char *> argv;
  // The pointers refer to the strings in args, which therefore must stay unchanged until the
  // spawn; a null pointer ends the list.
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  // Death by a signal gives -1, as a failed spawn does, so neither can be taken for an answer of
  // 10 or 20.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Empty when cadical finds all three questions unsatisfiable.
std::string cadical_check(const std::string &exe, const aiger *r, const std::vector<std::vector<unsigned>> &inv,
                          const std::string &dir)
{
  unsigned bad = 0;
  if (!aiger_bad_literal(r, 0, &bad)) return "no bad literal";
  // Not Inv means that some clause has all its literals false. Each clause gets a variable s
  // implying just that, and the last clause asks for at least one s. One direction is enough
  // because s is otherwise used only positively. With no clauses Inv is true, and the empty clause
  // added here makes the question unsatisfiable.
  auto negation = [&](Dimacs &d, size_t f) {
    std::vector<int> some;
    for (const auto &c : inv) {
      const int s = d.fresh();
      some.push_back(s);
      for (unsigned l : c) d.add({-s, -d.lit(f, l)});
    }
    d.add(some);
  };
  auto clauses = [&](Dimacs &d, size_t f) {
    for (const auto &c : inv) {
      std::vector<int> cl;
      for (unsigned l : c) cl.push_back(d.lit(f, l));
      d.add(cl);
    }
  };
  std::vector<std::pair<std::string, Dimacs>> qs;
  {
    Dimacs d(r);
    const size_t f = d.frame();
    // A latch whose reset value is neither 0 nor 1 gets no clause and may start either way.
    for (unsigned i = 0; i < r->num_latches; i++) {
      const aiger_symbol &l = r->latches[i];
      if (l.reset_value == 0) d.add({-d.lit(f, l.literal)});
      if (l.reset_value == 1) d.add({d.lit(f, l.literal)});
    }
    negation(d, f);
    qs.emplace_back("Init & C & !Inv", std::move(d));
  }
  {
    Dimacs d(r);
    const size_t f0 = d.frame(), f1 = d.frame();
    // Two clauses per latch equate its value in the second frame with its next-state literal in
    // the first.
    for (unsigned i = 0; i < r->num_latches; i++) {
      const aiger_symbol &l = r->latches[i];
      d.add({-d.lit(f1, l.literal), d.lit(f0, l.next_state)});
      d.add({d.lit(f1, l.literal), -d.lit(f0, l.next_state)});
    }
    clauses(d, f0);
    negation(d, f1);
    qs.emplace_back("Inv & C & T & C' & !Inv'", std::move(d));
  }
  {
    Dimacs d(r);
    const size_t f = d.frame();
    clauses(d, f);
    d.add({d.lit(f, bad)});
    qs.emplace_back("Inv & C & Bad", std::move(d));
  }
  for (auto &[what, d] : qs) {
    const std::string file = dir + "/q.cnf";
    d.write(file);
    const int rc = run_cadical(exe, file);
    std::remove(file.c_str());
    // Only 20 counts as proof. The first question with another answer ends the check, and a solver
    // that breaks down is reported apart from a satisfiable question.
    if (rc != 20) return what + (rc == 10 ? std::string(" is satisfiable") : " : cadical failed");
  }
  return "";
}

// What the callback leaves for the test body. An empty builtin or cadical string means no
// complaint; -3 stays in result if the callback never runs.
struct Seen {
  int result = -3;
  bool invariant = false;
  std::string builtin, cadical;
  std::string cadical_exe, dir;
};

// Records failures instead of asserting them and returns 0 on every path. The witness is parsed
// into vectors of its own before it is freed, and only a parsed invariant reaches the two
// checkers.
int take_witness(Smv2Aig_ptr conv, pelkor_handle **handle, int result, void *user)
{
  Seen *seen = static_cast<Seen *>(user);
  seen->result = result;
  if (result != 0) return 0;
  int32_t *w = pelkor_witness(*handle);
  std::vector<std::vector<unsigned>> inv;
  std::string why;
  seen->invariant = parse_invariant(w, &inv, &why);
  if (w != nullptr) pelkor_free(w);
  if (!seen->invariant) {
    seen->builtin = why;
    return 0;
  }
  const aiger *r = Smv2Aig_get_aiger_manager(conv);
  if (!check_invariant(r, 0, inv, &why)) seen->builtin = why;
  if (!seen->cadical_exe.empty()) seen->cadical = cadical_check(seen->cadical_exe, r, inv, seen->dir);
  return 0;
}

// Small files ABC proves fast; every one of them only in a sweep.
std::vector<HwmccFile> safe_files()
{
  std::vector<HwmccFile> files;
  for (const HwmccFile &f : hwmcc_files())
    if (f.set == "hwmcc08" && f.verdict == "safe" && f.abc_seconds >= 0 && f.abc_seconds < 0.5) files.push_back(f);
  // Without QORVY_SWEEPS in the environment at most the first four matching files are run.
  if (std::getenv("QORVY_SWEEPS") == nullptr && files.size() > 4) files.resize(4);
  if (files.empty()) files.push_back(HwmccFile{});  // reported as skipped
  return files;
}

class Ic3Invariant : public ExprEnv, public ::testing::WithParamInterface<HwmccFile> {
 protected:
  void SetUp() override
  {
    ExprEnv::SetUp();
    output = fw.capture_output();
    Compile_init_cmd(env);
    Aig_init(env);
    Aig_init_cmd(env);
    Ic3_init(env);
    Ic3_init_cmd(env);
  }
  void TearDown() override
  {
    // Shutdown goes in the reverse order of SetUp: IC3 before the AIG package, and the base
    // environment last.
    Ic3_quit_cmd();
    Ic3_quit(env);
    Aig_quit_cmd(env);
    Aig_quit(env);
    ExprEnv::TearDown();
  }
  FILE *output = nullptr;
};

TEST_P(Ic3Invariant, InvariantIsInductive)
{
  const HwmccFile &f = GetParam();
  if (f.path.empty()) GTEST_SKIP() << "competition AIGER files not found under " << shared_data_dir();
  ASSERT_EQ(Cmd_CommandExecute(env, ("read_aiger_model -i " + f.path).c_str()), 0) << err();
  ASSERT_EQ(Cmd_CommandExecute(env, "encode_variables"), 0) << err();
  ASSERT_EQ(Cmd_CommandExecute(env, "build_boolean_model"), 0) << err();
  PropDb_ptr db = PROP_DB(TamrixEnv_get_value(env, ENV_PROP_DB));
  ASSERT_GE(PropDb_get_size(db), 1);
  Prop_ptr prop = PropDb_get_prop_at_index(db, 0);
  ASSERT_EQ(Prop_get_type(prop), Prop_Invar);
  Ic3_pelkor_opts opts;
  Ic3_pelkor_opts_init_invar(&opts, env);
  opts.preproc_level = 0;
  Seen seen;
  seen.cadical_exe = find_cadical();
  if (seen.cadical_exe.empty()) std::printf("cadical not found: the built-in solver checks the invariant alone\n");
  char tmpl[] = "/tmp/qorvy-ic3inv-XXXXXX";
  // mkdtemp fills in the template in place. The rmdir below needs the directory empty, which holds
  // because cadical_check removes its question file after each run.
  seen.dir = mkdtemp(tmpl);
  (void)ic3_aiger_check_property_lib(env, prop, &opts, BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER)), nullptr,
                                     nullptr, take_witness, &seen);
  rmdir(seen.dir.c_str());
  ASSERT_EQ(seen.result, 0) << "expected safe";
  ASSERT_TRUE(seen.invariant) << seen.builtin;
  // An empty cadical string also results when no cadical was found; the built-in check then stands
  // alone.
  EXPECT_EQ(seen.builtin, "");
  EXPECT_EQ(seen.cadical, "");
}

INSTANTIATE_TEST_SUITE_P(Hwmcc08, Ic3Invariant, ::testing::ValuesIn(safe_files()),
                         [](const ::testing::TestParamInfo<HwmccFile> &i) {
                           // GoogleTest accepts only letters, digits and underscores here, so
                           // "a-b.1" becomes "a_b_1". The cast matters because isalnum is
                           // undefined for negative char values.
                           std::string n = i.param.name.empty() ? "none" : i.param.name;
                           for (char &c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

}  // namespace
}  // namespace qorvy_test
