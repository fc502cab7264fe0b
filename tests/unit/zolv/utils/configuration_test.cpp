// The solver configuration record: defaults of every field, copies that
// own their strings and point back into themselves.
#include "zolv/utils/configuration.h"

#include <gtest/gtest.h>

#include "config_fields.h"

namespace zolv {
namespace {

using testing_fields::all_fields;
using testing_fields::snapshot;

TEST(ZolvConfiguration, DefaultsOfEveryField)
{
  Configuration c;
  // Compares the printed form of each field, so an unsigned default and a signed one with the same
  // number can be told apart by the text in the table.
  for (const auto& f : all_fields()) EXPECT_EQ(f.get(c), f.def) << f.path;
  EXPECT_EQ(c.debug.log_sections.size(), 1u);
  // The three search sections share a type but not their defaults. The values are exact doubles,
  // unlike those that the configuration setter reads from text.
  EXPECT_EQ(c.dpll.branching_random_frequency, 0.02);
  EXPECT_EQ(c.theory.bv.lazydpll.branching_random_frequency, 0.0);
  EXPECT_EQ(c.theory.fp.bv.lazydpll.branching_random_frequency, 0.01);
}

// The back pointers do not simply follow the nesting. A Dpll section points to the whole record at
// any depth, and its own preprocessor points to that Dpll.
void expect_linked(const Configuration& c)
{
  EXPECT_EQ(c.preprocessor.parent, &c);
  EXPECT_EQ(c.dpll.parent, &c);
  EXPECT_EQ(c.dpll.preprocessor.parent, &c.dpll);
  EXPECT_EQ(c.theory.parent, &c);
  EXPECT_EQ(c.theory.euf.parent, &c.theory);
  EXPECT_EQ(c.theory.la.parent, &c.theory);
  EXPECT_EQ(c.theory.arr.parent, &c.theory);
  EXPECT_EQ(c.theory.bv.parent, &c.theory);
  EXPECT_EQ(c.theory.bv.lazydpll.parent, &c);
  EXPECT_EQ(c.theory.bv.lazydpll.preprocessor.parent, &c.theory.bv.lazydpll);
  EXPECT_EQ(c.theory.fp.parent, &c.theory);
  // The bit-vector section inside fp has the theory section as its parent, not fp, just like the
  // one directly under theory.
  EXPECT_EQ(c.theory.fp.bv.parent, &c.theory);
  EXPECT_EQ(c.theory.fp.bv.lazydpll.parent, &c);
  EXPECT_EQ(c.theory.fp.bv.lazydpll.preprocessor.parent, &c.theory.fp.bv.lazydpll);
}

// Touches top-level, nested and doubly nested sections, strings and the list, so a copy that
// leaves out one of those changed parts shows in the snapshot.
void change_everything(Configuration& a)
{
  a.verbosity = 3;
  a.random_seed = 17;
  a.debug.api_call_trace_filename = "trace.smt2";
  a.debug.log_sections = {"A", "B"};
  a.preprocessor.simplification = 5;
  a.dpll.agility_decay = 0.5;
  a.dpll.preprocessor.mode = 2;
  a.theory.interface_eq_policy = 0;
  a.theory.arr.debug_filename = "arr.log";
  a.theory.la.interpolation_mode = 2;
  a.theory.euf.dyn_ack_limit = 7;
  a.theory.bv.lazydpll.restart_initial = 11;
  a.theory.fp.bv.lazydpll.preprocessor.clause_size_limit = 3;
  a.theory.fp.bv.bit_blast_mode = 1;
  a.printer.fp_number_format = 2;
}

TEST(ZolvConfiguration, CopiesOwnTheirDataAndPointIntoThemselves)
{
  Configuration a;
  expect_linked(a);
  change_everything(a);
  auto want = snapshot(a);

  Configuration b;
  // The three ways of copying must agree: into an existing record, by construction and by
  // assignment. A plain member by member copy would leave the parents pointing into a.
  a.copy_to(&b);
  Configuration copied(a);
  Configuration assigned;
  assigned = a;
  for (const Configuration* c : {&b, &copied, &assigned}) {
    EXPECT_EQ(snapshot(*c), want);
    expect_linked(*c);
  }

  // Changing the source afterwards shows that no copy shares its strings or its list.
  a.debug.api_call_trace_filename = "other";
  a.debug.log_sections.push_back("C");
  a.theory.arr.debug_filename.clear();
  for (const Configuration* c : {&b, &copied, &assigned}) {
    EXPECT_EQ(c->debug.api_call_trace_filename, "trace.smt2");
    EXPECT_EQ(c->debug.log_sections, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(c->theory.arr.debug_filename, "arr.log");
  }
  // Copying a record onto itself must leave its values and links as they were.
  b.copy_to(&b);
  EXPECT_EQ(snapshot(b), want);
  expect_linked(b);
}

TEST(ZolvConfiguration, DpllCopyKeepsTheDestinationsParent)
{
  Configuration a, b;
  a.dpll.restart_strategy = 2;
  a.dpll.reduce_db_factor = 2.5;
  a.dpll.preprocessor.elimination_phase = 4;
  a.dpll.copy_to(&b.theory.bv.lazydpll);
  const Configuration::Dpll& d = b.theory.bv.lazydpll;
  EXPECT_EQ(d.restart_strategy, 2);
  EXPECT_EQ(d.reduce_db_factor, 2.5);
  // This field was not changed in a, so a's default 0.02 replaces the 0.0 that the destination
  // section starts with. The copy takes all values, not just changed ones.
  EXPECT_EQ(d.branching_random_frequency, 0.02);
  EXPECT_EQ(d.preprocessor.elimination_phase, 4);
  EXPECT_EQ(d.parent, &b);
  EXPECT_EQ(d.preprocessor.parent, &d);

  // A free-standing section of an inner engine.
  Configuration::Dpll inner(nullptr);
  a.theory.fp.bv.lazydpll.copy_to(&inner);
  EXPECT_EQ(inner.parent, nullptr);
  EXPECT_EQ(inner.preprocessor.parent, &inner);
  // The 3 is the default of the inner section, not the 2 set on a.dpll above.
  EXPECT_EQ(inner.restart_strategy, 3);
}

}  // namespace
}  // namespace zolv
