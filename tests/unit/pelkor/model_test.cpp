// The AIG model: the loading table, relations, copying, moving, the dump,
// and the models of the competition files.
#include "pelkor/model.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "pelkor_test_util.h"
#include "support/aiger_sim.h"
#include "support/hwmcc_files.h"

using namespace pelkor;
using pelkor_test::Record;

namespace {

// The parameter is a plain function pointer, so only lambdas without captures fit; each works on
// the record it is handed.
Record build(void (*f)(aiger *))
{
  Record r(aiger_init());
  f(r.get());
  return r;
}

struct Shape {
  size_t inputs, latches, props;
  int next_var_index;
};

Shape shape(const Model &m)
{
  return {m.inputs().size(), m.statevars().size(), m.properties().size(), m.next_var_index};
}

bool operator==(const Shape &a, const Shape &b)
{
  return a.inputs == b.inputs && a.latches == b.latches && a.props == b.props &&
         a.next_var_index == b.next_var_index;
}

// gtest prints both shapes through this operator when a comparison fails; without it the message
// would show raw bytes.
std::ostream &operator<<(std::ostream &o, const Shape &s)
{
  return o << "{inputs " << s.inputs << ", latches " << s.latches << ", props " << s.props
           << ", next_var_index " << s.next_var_index << "}";
}

TEST(ModelLoading, PropertiesAndMonitorsFromTheRecord)
{
  // Each row pairs a record with the sizes and property kinds expected of its model. With M = 4
  // and one latch, the latch's next-state copy takes index 5, so next_var_index is 6 unless a
  // monitor adds variables.
  struct Case {
    const char *name;
    void (*build)(aiger *);
    Shape shape;
    std::vector<Property::kind> kinds;
  };
  // Common base: inputs 2, 4, a latch 6 with next 8 = 2 AND 4 (M = 4).
  auto base = [](aiger *r) {
    aiger_add_input(r, 2, nullptr);
    aiger_add_input(r, 4, nullptr);
    aiger_add_latch(r, 6, 8, nullptr);
    aiger_add_and(r, 8, 2, 4);
  };
  // Static storage lets the lambdas in the table call it without a capture, which they need in
  // order to convert to the function pointer in Case.
  static auto s_base = base;
  const Case cases[] = {
      {"one output", [](aiger *r) { s_base(r), aiger_add_output(r, 8, nullptr); }, {2, 1, 1, 6}, {Property::SAFETY}},
      {"two outputs, no bad",
       [](aiger *r) { s_base(r), aiger_add_output(r, 8, nullptr), aiger_add_output(r, 6, nullptr); },
       {2, 1, 0, 6},
       {}},
      {"one output and one bad",
       [](aiger *r) { s_base(r), aiger_add_output(r, 8, nullptr), aiger_add_bad(r, 7, nullptr); },
       {2, 1, 1, 6},
       {Property::SAFETY}},
      {"two bad", [](aiger *r) { s_base(r), aiger_add_bad(r, 7, nullptr), aiger_add_bad(r, 9, nullptr); },
       {2, 1, 2, 6},
       {Property::SAFETY, Property::SAFETY}},
      {"justice of one literal",
       [](aiger *r) {
         // A single justice literal without fairness needs no monitor, so the sizes stay those of
         // the plain record.
         s_base(r);
         unsigned l[] = {6};
         aiger_add_justice(r, 1, l, nullptr);
       },
       {2, 1, 1, 6},
       {Property::LIVENESS}},
      {"justice of two literals",
       [](aiger *r) {
         // Two literals bring in a monitor: flags 6 and 7, a free input 8 and the flags'
         // next-state copies 9 and 10. That leaves 11 as the next index, with three inputs and
         // three latches.
         s_base(r);
         unsigned l[] = {6, 9};
         aiger_add_justice(r, 2, l, nullptr);
       },
       {3, 3, 1, 6 + 2 + 1 + 2},
       {Property::LIVENESS}},
      {"justice of no literal", [](aiger *r) { s_base(r), aiger_add_justice(r, 0, nullptr, nullptr); }, {3, 1, 1, 7},
       {Property::LIVENESS}},
      {"fairness without justice", [](aiger *r) { s_base(r), aiger_add_fairness(r, 6, nullptr); }, {2, 1, 0, 6}, {}},
      {"justice of one literal with one fairness",
       [](aiger *r) {
         // The fairness literal counts like a further justice literal, so the sizes equal those of
         // the row with two justice literals.
         s_base(r);
         unsigned l[] = {6};
         aiger_add_justice(r, 1, l, nullptr);
         aiger_add_fairness(r, 3, nullptr);
       },
       {3, 3, 1, 6 + 2 + 1 + 2},
       {Property::LIVENESS}},
      {"bad then justice",
       [](aiger *r) {
         s_base(r);
         // The empty justice adds only a free input at index 6, which gives 7 as the next index;
         // the safety property stays ahead of the liveness one.
         aiger_add_bad(r, 8, nullptr);
         aiger_add_justice(r, 0, nullptr, nullptr);
       },
       {3, 1, 2, 7},
       {Property::SAFETY, Property::LIVENESS}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Record r = build(c.build);
    Model m;
    ASSERT_TRUE(m.init_from_aiger(r.get()));
    EXPECT_EQ(shape(m), c.shape);
    // The maximum stays at the record's own M even in the rows where a monitor adds variables
    // above it.
    EXPECT_EQ(m.aiger_maxvar, 4);
    std::vector<Property::kind> kinds;
    for (const Property &p : m.properties()) {
      kinds.push_back(p.type);
      EXPECT_EQ(p.status, 2);
    }
    EXPECT_EQ(kinds, c.kinds);
  }
}

TEST(ModelLoading, LiteralsOfProperties)
{
  AigManager *a;
  {
    Record r = build([](aiger *r) {
      aiger_add_input(r, 2, nullptr);
      aiger_add_input(r, 4, nullptr);
      aiger_add_and(r, 6, 2, 5);
      aiger_add_output(r, 6, nullptr);
    });
    Model m;
    ASSERT_TRUE(m.init_from_aiger(r.get()));
    a = m.aig_manager;
    AigLit x = a->aig_var(1), y = a->aig_var(2);
    // A property is the condition that must hold, so it is the negation of the output taken as
    // bad. Comparing literals works because building the same AND again in the same manager gives
    // the same literal.
    EXPECT_EQ(m.properties()[0].lit, aig_not(a->aig_and(x, aig_not(y))));
    EXPECT_EQ(m.inputs(), (AigList{x, y}));
    EXPECT_TRUE(m.is_inputvar(x));
    // Only the positive literal counts as the variable.
    EXPECT_FALSE(m.is_inputvar(aig_not(x)));
    EXPECT_EQ(m.constraint(), a->aig_true());
  }
  {
    // The output is ignored beside a bad literal; constraints conjoined.
    Record r = build([](aiger *r) {
      aiger_add_input(r, 2, nullptr);
      aiger_add_input(r, 4, nullptr);
      aiger_add_output(r, 2, nullptr);
      aiger_add_bad(r, 5, nullptr);
      aiger_add_constraint(r, 2, nullptr);
      aiger_add_constraint(r, 5, nullptr);
    });
    Model m;
    ASSERT_TRUE(m.init_from_aiger(r.get()));
    a = m.aig_manager;
    AigLit x = a->aig_var(1), y = a->aig_var(2);
    ASSERT_EQ(m.properties().size(), 1u);
    // Bad literal 5 is the negation of variable 2, so the property is plain y.
    EXPECT_EQ(m.properties()[0].lit, y);
    EXPECT_EQ(m.constraint(), a->aig_and(x, aig_not(y)));
  }
  {
    // Justice of no literal: the property is false; of one literal: its
    // negation is the bad condition.
    Record r = build([](aiger *r) {
      aiger_add_input(r, 2, nullptr);
      unsigned l[] = {3};
      aiger_add_justice(r, 0, nullptr, nullptr);
      aiger_add_justice(r, 1, l, nullptr);
    });
    Model m;
    ASSERT_TRUE(m.init_from_aiger(r.get()));
    a = m.aig_manager;
    EXPECT_EQ(m.properties()[0].lit, a->aig_false());
    // Justice literal 3 is the negation of variable 1, so its own negation is the plain variable,
    // and this property adds no monitor variables.
    EXPECT_EQ(m.properties()[1].lit, a->aig_var(1));
    // The free input of the first monitor got index M + 1.
    EXPECT_EQ(m.inputs().back(), a->aig_var(2));
    EXPECT_EQ(m.next_var_index, 3);
  }
}

TEST(ModelLoading, LatchesAndNumbering)
{
  Record r = build([](aiger *r) {
    aiger_add_input(r, 2, nullptr);
    aiger_add_latch(r, 4, 2, nullptr);   // reset 0
    aiger_add_latch(r, 6, 5, nullptr);
    aiger_add_reset(r, 6, 1);
    aiger_add_latch(r, 8, 9, nullptr);
    aiger_add_reset(r, 8, 8);  // uninitialised
    unsigned l[] = {4, 6};
    aiger_add_justice(r, 2, l, nullptr);
  });
  Model m;
  ASSERT_TRUE(m.init_from_aiger(r.get()));
  AigManager &a = *m.aig_manager;
  AigLit l1 = a.aig_var(2), l2 = a.aig_var(3), l3 = a.aig_var(4);
  EXPECT_EQ(m.init_value(l1), a.aig_false());
  EXPECT_EQ(m.init_value(l2), a.aig_true());
  EXPECT_EQ(m.init_value(l3), l3);
  EXPECT_EQ(m.next_value(l2), aig_not(l1));
  // Variable 1 is an input and has no initial value; the answer is the null literal 0, which is
  // different from aig_false().
  EXPECT_EQ(m.init_value(a.aig_var(1)), 0u);
  // Copies of the record's latches: 5, 6, 7; monitor flags 8, 9; free
  // input 10; copies of the flags 11, 12.
  EXPECT_EQ(m.next(l1), a.aig_var(5));
  EXPECT_EQ(m.next(l3), a.aig_var(7));
  // cur() undoes next(): index 6 is the next-state copy of l2, and it is not itself listed among
  // the state variables.
  EXPECT_EQ(m.cur(a.aig_var(6)), l2);
  EXPECT_TRUE(m.is_nextstatevar(a.aig_var(6)));
  EXPECT_FALSE(m.is_statevar(a.aig_var(6)));
  // The record's latches come first in their own order, then the monitor's flags; the inputs
  // likewise end with the monitor's free input.
  EXPECT_EQ(m.statevars(), (AigList{l1, l2, l3, a.aig_var(8), a.aig_var(9)}));
  EXPECT_EQ(m.inputs(), (AigList{a.aig_var(1), a.aig_var(10)}));
  EXPECT_EQ(m.next(a.aig_var(9)), a.aig_var(12));
  EXPECT_EQ(m.next_var_index, 13);
  EXPECT_EQ(m.init_value(a.aig_var(8)), a.aig_false());
  // The uninitialised latch's conjunct of the initial states is a
  // tautology.
  EXPECT_EQ(m.init_formula(l3), a.aig_true());
  EXPECT_EQ(m.init_formula(a.aig_var(1)), 0u);
}

TEST(ModelLoading, RecordsWithUndefinedLiteralsAreRefused)
{
  const std::vector<void (*)(aiger *)> bad = {
      [](aiger *r) {
        aiger_add_input(r, 2, nullptr);
        aiger_add_and(r, 6, 2, 4);  // 4 is nothing
        aiger_add_output(r, 6, nullptr);
      },
      [](aiger *r) { aiger_add_latch(r, 2, 10, nullptr); },
      [](aiger *r) {
        // Literal 8 stands for variable 4, and this record defines no variable at all.
        unsigned l[] = {8};
        aiger_add_justice(r, 1, l, nullptr);
      },
      [](aiger *r) {
        // Both gates are defined, but each reads the other, so neither can be built first.
        aiger_add_and(r, 2, 4, 4);
        aiger_add_and(r, 4, 2, 2);
        aiger_add_bad(r, 2, nullptr);
      },
  };
  for (auto f : bad) {
    Record r = build(f);
    Model m;
    EXPECT_FALSE(m.init_from_aiger(r.get()));
    // A refused record must leave nothing behind, not even input 2 of the first record, which is
    // valid by itself.
    EXPECT_TRUE(m.inputs().empty());
    EXPECT_TRUE(m.properties().empty());
    EXPECT_EQ(m.next_var_index, 0);
  }
  Model m;
  // The cast selects the overload that takes a record; a bare nullptr would fit the one that takes
  // a file name as well.
  EXPECT_FALSE(m.init_from_aiger(static_cast<aiger *>(nullptr)));
  EXPECT_FALSE(m.init_from_aiger("/nonexistent/file.aag"));
}

TEST(ModelRelations, TransitionRelationAgainstTheRecord)
{
  // Latches 6 and 8 over inputs 2 and 4, a constraint over the state and
  // input 4 (13), or over the state alone (15).
  for (bool over_input : {true, false}) {
    SCOPED_TRACE(over_input);
    // In both records latch 6 starts at 0 and takes gate 12 (8 AND NOT 4), while latch 8 starts at
    // 1 and takes the negation of gate 10 (6 AND 2). They differ in the constraint and in gate 14,
    // which the second uses to conjoin the two latches.
    Record r = pelkor_test::read_text(over_input
                                          ? "aag 7 2 2 0 3 1 1\n2\n4\n6 12\n8 11 1\n14\n13\n10 6 2\n12 8 5\n14 10 12\n"
                                          : "aag 7 2 2 0 3 1 1\n2\n4\n6 12\n8 11 1\n14\n15\n10 6 2\n12 8 5\n14 6 8\n");
    ASSERT_TRUE(r);
    Model m;
    ASSERT_TRUE(m.init_from_aiger(r.get()));
    AigLit t = m.trans_relation();
    AigLit init = m.init_relation();
    // Enumerate every current state, input and next state.
    for (unsigned bits = 0; bits < 64; bits++) {
      bool x = bits & 1, y = bits & 2, s0 = bits & 4, s1 = bits & 8, n0 = bits & 16, n1 = bits & 32;
      // The evaluator asks for values by variable index. Next-state copies are recognised through
      // next(), so the test does not depend on which indices they were given.
      auto val = [&](int idx) {
        switch (idx) {
          case 1: return x;
          case 2: return y;
          case 3: return s0;
          case 4: return s1;
          default:
            if (m.aig_manager->aig_var(idx) == m.next(m.aig_manager->aig_var(3))) return n0;
            if (m.aig_manager->aig_var(idx) == m.next(m.aig_manager->aig_var(4))) return n1;
            return false;
        }
      };
      bool g10 = s0 && x, g12 = s1 && !y;
      bool next0 = g12, next1 = !g10;
      bool cons = over_input ? !g12 : !(s0 && s1);
      // Over the state alone the constraint holds in the next state too; one
      // that reads inputs is left to the next step, whose inputs are free.
      bool cons_next = over_input ? true : !(n0 && n1);
      // For example, bits 42 (y, s1, n1) is a valid step under both constraints. Bits 32 (only n1)
      // is valid with the constraint over input 4, although reading that constraint in the next
      // state under the current y = 0 would reject it. Bits 56 (s1, n0, n1) with the constraint
      // over the state matches both next functions and is rejected only because the next state
      // violates the constraint.
      bool expect_t = cons && cons_next && n0 == next0 && n1 == next1;
      EXPECT_EQ(pelkor_test::eval(t, val), expect_t) << bits;
      // Initial states must satisfy the constraint as well as the reset values: with the
      // constraint over input 4, s1 = 1 and y = 0 is excluded.
      bool expect_init = cons && !s0 && s1;
      EXPECT_EQ(pelkor_test::eval(init, val), expect_init) << bits;
    }
  }
  // Without constraint and latches the relation is true.
  Model empty;
  // Index 0 belongs to the constant, so variables start at 1; a model that was never loaded has
  // its counter at 0.
  empty.next_var_index = 1;
  EXPECT_EQ(empty.trans_relation(), empty.aig_manager->aig_true());
  EXPECT_EQ(empty.init_relation(), empty.aig_manager->aig_true());
}

TEST(ModelCopies, CopyKeepsIndicesAndMakesNewCopies)
{
  Record r = pelkor_test::read_text("aag 5 2 1 0 2 1 1\n2\n4\n6 10 6\n8\n3\n8 6 2\n10 8 5\n");
  ASSERT_TRUE(r);
  Model src;
  ASSERT_TRUE(src.init_from_aiger(r.get()));
  // A status and a witness are set on the source so that the checks below can tell a reset
  // property from a copied one.
  src.properties()[0].status = 1;
  src.properties()[0].set_witness({{src.aig_manager->aig_var(1)}});
  AigLit engine_var = src.fresh_var();  // an engine's variable: not copied
  src.aig_manager->aig_and(engine_var, src.aig_manager->aig_var(1));
  Model dst;
  src.copy_to(dst);
  EXPECT_NE(dst.aig_manager, src.aig_manager);
  EXPECT_EQ(dst.aiger_maxvar, 5);
  ASSERT_EQ(dst.inputs().size(), 2u);
  EXPECT_EQ(aig_var_index(dst.inputs()[1]), 2);
  ASSERT_EQ(dst.statevars().size(), 1u);
  AigLit sv = dst.statevars()[0];
  EXPECT_EQ(aig_var_index(sv), 3);
  EXPECT_EQ(dst.init_value(sv), sv);  // uninitialised stays so
  // New next-state copy above the source's counter.
  EXPECT_EQ(aig_var_index(dst.next(sv)), src.next_var_index);
  // Worked through: the source's latch copy is 6 and the engine's variable 7, so its counter
  // stands at 8. The target's latch copy takes 8 and its counter moves to 9, which keeps it clear
  // of every index the source has used.
  EXPECT_EQ(dst.next_var_index, src.next_var_index + 1);
  ASSERT_EQ(dst.properties().size(), 1u);
  // The copy is a fresh problem: the answer and the witness stay with the source.
  EXPECT_EQ(dst.properties()[0].status, 2);
  EXPECT_EQ(dst.properties()[0].witness, nullptr);
  // Same functions over the same indices.
  std::mt19937 rng(1);
  for (int k = 0; k < 32; k++) {
    // Literals of two managers cannot be compared directly, so the functions are evaluated under
    // the same random values. Sixteen entries are enough because the indices in use stay below 9.
    std::vector<bool> v(16);
    for (auto &&b : v) b = rng() & 1;
    auto val = [&](int i) { return bool(v[i]); };
    AigLit s_sv = src.statevars()[0];
    EXPECT_EQ(pelkor_test::eval(dst.next_value(sv), val), pelkor_test::eval(src.next_value(s_sv), val));
    EXPECT_EQ(pelkor_test::eval(dst.properties()[0].lit, val), pelkor_test::eval(src.properties()[0].lit, val));
    EXPECT_EQ(pelkor_test::eval(dst.constraint(), val), pelkor_test::eval(src.constraint(), val));
  }
}

TEST(ModelCopies, TransferKeepsTheTargetsMaxVar)
{
  Record r = pelkor_test::read_text("aag 3 1 1 1 1\n2\n4 6\n6\n6 2 4\n");
  ASSERT_TRUE(r);
  Model loaded;
  ASSERT_TRUE(loaded.init_from_aiger(r.get()));
  Model simplified;
  loaded.copy_to(simplified);
  // A deliberately wrong maximum: if the transfer carried it over, the target would no longer show
  // the 3 of its own record.
  simplified.aiger_maxvar = 99;
  AigLit extra = simplified.fresh_var();
  simplified.add_aiger_input(extra);
  // The pointer is saved first because the transfer leaves the source without a manager.
  AigManager *moved = simplified.aig_manager;
  simplified.transfer_to(loaded);
  EXPECT_EQ(loaded.aig_manager, moved);
  EXPECT_EQ(simplified.aig_manager, nullptr);
  EXPECT_EQ(loaded.aiger_maxvar, 3);
  EXPECT_EQ(loaded.inputs().size(), 2u);
  // The record's latch copy is 4, the copied model's is 5 and the extra input is 6, so the counter
  // taken over is 7.
  EXPECT_EQ(loaded.next_var_index, 7);
  EXPECT_TRUE(loaded.is_inputvar(extra));
  EXPECT_EQ(simplified.inputs().size(), 1u);  // the former contents
}

TEST(ModelCopies, PropertyCopiesAreDeep)
{
  Property p(2, Property::LIVENESS);
  p.set_witness({{4, 6}, {}});
  Property q(p);
  ASSERT_NE(q.witness, nullptr);
  EXPECT_NE(q.witness.get(), p.witness.get());
  EXPECT_EQ(*q.witness, *p.witness);
  Property none(8, Property::SAFETY);
  // Assigning a property without a witness must also drop the one that q already had.
  q = none;
  EXPECT_EQ(q.witness, nullptr);
  EXPECT_EQ(q.lit, 8u);
  // Setting a witness replaces the former one of two steps; appending would give three.
  p.set_witness({{10}});
  EXPECT_EQ(p.witness->size(), 1u);
}

TEST(ModelDump, Layout)
{
  Record r = pelkor_test::read_text("aag 3 1 1 0 1 1\n2\n4 6\n7\n6 2 4\n");
  ASSERT_TRUE(r);
  Model m;
  ASSERT_TRUE(m.init_from_aiger(r.get()));
  // The dump goes to standard output, so each layout is captured separately; with true it ends
  // after the two variable lists.
  testing::internal::CaptureStdout();
  m.debug_dump(true);
  std::string brief = testing::internal::GetCapturedStdout();
  EXPECT_EQ(brief, "BEGIN MODEL DUMP\nINPUTS 1\nv1\n\nSTATEVARS 1\nv2\nEND MODEL DUMP\n");
  testing::internal::CaptureStdout();
  m.debug_dump(false);
  std::string full = testing::internal::GetCapturedStdout();
  // The bad literal is 7, so the property is gate 6 itself, which is also the latch's next
  // function; that is why both print the same text. The constraint is the constant true, as the
  // record has none.
  EXPECT_EQ(full,
            "BEGIN MODEL DUMP\nINPUTS 1\nv1\n\nSTATEVARS 1\nv2\n"
            "\nLATCHES\n-- 0 --\nINIT\naag 1 1 0 1 0\n2\n3\nNEXT\naag 3 2 0 1 1\n2\n4\n6\n6 4 2\n"
            "\nCONSTRAINT\naag 1 1 0 1 0\n2\n2\n"
            "\nPROPERTIES\n-- 0 --\naag 3 2 0 1 1\n2\n4\n6\n6 4 2\n"
            "END MODEL DUMP\n");
}

TEST(ModelHwmcc, EveryFileGivesOneSafetyProperty)
{
  std::vector<qorvy_test::HwmccFile> files = qorvy_test::hwmcc_files();
  if (files.empty()) GTEST_SKIP() << "no competition files under " << qorvy_test::shared_data_dir();
  int with_constraint = 0;
  for (const qorvy_test::HwmccFile &f : files) {
    SCOPED_TRACE(f.path);
    Record r(aiger_init());
    // The reader returns null on success and an error message otherwise.
    ASSERT_EQ(aiger_open_and_read_from_file(r.get(), f.path.c_str()), nullptr);
    Model m;
    ASSERT_TRUE(m.init_from_aiger(r.get()));
    ASSERT_EQ(m.properties().size(), 1u);
    EXPECT_EQ(m.properties()[0].type, Property::SAFETY);
    // A safety property needs no monitor, so the only variables above the record's maximum are the
    // next-state copies, one for each latch.
    EXPECT_EQ(m.next_var_index, static_cast<int>(r->max_var + 1 + r->num_latches));
    EXPECT_EQ(m.inputs().size(), r->num_inputs);
    EXPECT_EQ(m.statevars().size(), r->num_latches);
    if (m.constraint() != m.aig_manager->aig_true()) with_constraint++;
    for (unsigned i = 0; i < r->num_latches; i++) {
      AigLit sv = m.statevars()[i];
      // State variables keep the order of the record's latches, and their index is the literal
      // without its sign bit.
      EXPECT_EQ(aig_var_index(sv), static_cast<int>(r->latches[i].literal >> 1));
      if (r->latches[i].reset_value == r->latches[i].literal) {
        EXPECT_EQ(m.init_value(sv), sv);
      }
    }
  }
  // The count belongs to the set of files found, so adding or removing files with constraints
  // changes it.
  EXPECT_EQ(with_constraint, 18);
}

TEST(ModelFiles, LoadingByName)
{
  char path[] = "/tmp/qorvy_model_XXXXXX.aag";
  // The 4 is the length of the suffix ".aag". The call fills in the X characters in place, so the
  // path must be a writable array.
  int fd = mkstemps(path, 4);
  ASSERT_GE(fd, 0);
  const char text[] = "aag 3 2 0 1 1\n2\n4\n6\n6 2 4\n";
  ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
  close(fd);
  Model m;
  EXPECT_TRUE(m.init_from_aiger(path));
  EXPECT_EQ(m.properties().size(), 1u);
  // The same file is cut down to an incomplete header, so the name still opens and the refusal
  // comes from the content.
  fd = open(path, O_WRONLY | O_TRUNC);
  ASSERT_EQ(write(fd, "aag 1 1", 7), 7);
  close(fd);
  Model bad;
  EXPECT_FALSE(bad.init_from_aiger(path));
  EXPECT_TRUE(bad.inputs().empty());
  unlink(path);
}

}  // namespace
