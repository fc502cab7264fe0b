// Trace storage: the language and its sections, values per step and frame,
// loopbacks, copies, concatenation, comparison and completeness.
#include <string>

#include "trace_fixture.h"

namespace qorvy_test {
namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class TraceTest : public TraceEnv {};

TEST_F(TraceTest, ANewTraceHasOneEmptyUnregisteredStep)
{
  node_ptr x = boolean("x");
  Trace_ptr t = make({x});
  // The length counts transitions, not steps, so a trace with a single step has length 0.
  EXPECT_EQ(Trace_get_length(t), 0u);
  EXPECT_EQ(Trace_get_id(t), -1);
  EXPECT_FALSE(Trace_is_registered(t));
  EXPECT_TRUE(Trace_is_thawed(t));
  EXPECT_EQ(Trace_first_iter(t), Trace_last_iter(t));
  EXPECT_EQ(TraceIter_get_next(Trace_first_iter(t)), TRACE_END_ITER);
  EXPECT_TRUE(Trace_is_empty(t));
  EXPECT_STREQ(Trace_get_desc(t), "test");
  // A null description is allowed and falls back to a generic text.
  Trace_set_desc(t, nullptr);
  EXPECT_STREQ(Trace_get_desc(t), "<generic trace>");
  EXPECT_TRUE(Trace_step_put_value(t, Trace_first_iter(t), x, T()));
  EXPECT_FALSE(Trace_is_empty(t));
  EXPECT_EQ(Trace_step_get_value(t, Trace_first_iter(t), x), T());
}

TEST_F(TraceTest, TypeNames)
{
  const struct {
    TraceType type;
    const char *name;
  } rows[] = {{TRACE_TYPE_UNSPECIFIED, "Unspecified"},
              {TRACE_TYPE_CNTEXAMPLE, "Counterexample"},
              {TRACE_TYPE_SIMULATION, "Simulation"},
              {TRACE_TYPE_EXECUTION, "Execution"}};
  for (const auto &r : rows) EXPECT_STREQ(TraceType_to_string(r.type), r.name);
  // An invalid type ends the process with code 4, so it has to be checked in a child process.
  EXPECT_EXIT(TraceType_to_string(static_cast<TraceType>(7)), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

TEST_F(TraceTest, SymbolsLandInTheSectionsOfTheirCategories)
{
  node_ptr f = frozen("f");
  node_ptr s = boolean("s");
  node_ptr i = input("i");
  node_ptr c = constant("c");
  // The category of a define follows from what its body reads: state variables, inputs, next
  // values or a mix of them. The bodies below cover five such combinations.
  node_ptr ds = define("ds", node(NOT, atom("s")));
  node_ptr di = define("di", node(NOT, atom("i")));
  node_ptr dsi = define("dsi", node(AND, atom("s"), atom("i")));
  node_ptr dn = define("dn", node(NEXT, atom("s")));
  node_ptr dsin = define("dsin", node(AND, node(AND, atom("s"), atom("i")), node(NEXT, atom("s"))));
  // The symbols are passed in roughly the reverse of the section order, so the sections found
  // below cannot come from the order of the list.
  Trace_ptr t = make({dsin, dn, dsi, di, ds, c, i, s, f});
  const struct {
    node_ptr symbol;
    TraceSection section;
    int category;
    const char *name;
  } rows[] = {{f, TRACE_SECTION_FROZEN_VAR, 2, "frozen variable"},
              {s, TRACE_SECTION_STATE_VAR, 3, "state variable"},
              {i, TRACE_SECTION_INPUT_VAR, 4, "input variable"},
              {c, TRACE_SECTION_STATE_DEFINE, 5, "state define"},
              {ds, TRACE_SECTION_STATE_DEFINE, 5, "state define"},
              {di, TRACE_SECTION_INPUT_DEFINE, 6, "input define"},
              {dsi, TRACE_SECTION_STATE_INPUT_DEFINE, 7, "state-input define"},
              {dn, TRACE_SECTION_NEXT_DEFINE, 8, "next define"},
              {dsin, TRACE_SECTION_STATE_INPUT_NEXT_DEFINE, 11, "state-input-next define"}};
  for (const auto &r : rows) {
    EXPECT_EQ(trace_symbol_get_section(t, r.symbol), r.section) << r.name;
    EXPECT_EQ(trace_symbol_get_category(t, r.symbol), r.category) << r.name;
    EXPECT_STREQ(trace_symb_category_to_string(r.category), r.name);
  }
  EXPECT_STREQ(trace_symb_category_to_string(1), "constant");
  EXPECT_EXIT(trace_symb_category_to_string(12), ::testing::ExitedWithCode(4), "reached invalid code");
  // Symbol iteration goes section by section, language order within.
  TraceSymbolIterator it;
  node_ptr sym;
  std::vector<node_ptr> seen;
  Trace_symbols_iter(&it, t, TRACE_ITER_ALL);
  while (Trace_symbols_iter_fetch(&it, &sym)) seen.push_back(sym);
  // Within the state defines ds comes before c, because the list given to make() names ds first.
  const std::vector<node_ptr> expected = {f, s, i, ds, c, di, dsi, dn, dsin};
  EXPECT_EQ(seen, expected);
  // The variable lists follow the table's order.
  EXPECT_EQ(NodeList_get_length(Trace_get_sf_vars(t)), 2u);
  EXPECT_EQ(NodeList_get_elem_at(Trace_get_sf_vars(t), NodeList_get_first_iter(Trace_get_sf_vars(t))), f);
  EXPECT_EQ(NodeList_get_length(Trace_get_s_vars(t)), 1u);
  EXPECT_EQ(NodeList_get_length(Trace_get_i_vars(t)), 1u);
}

TEST_F(TraceTest, ExcludedSymbolsAreOutsideTheLanguage)
{
  node_ptr x = boolean("x");
  node_ptr a = array("a", 0, 1);
  // A single bit of x, declared as a variable in its own right.
  node_ptr b = node(BIT, x, NODE_FROM_INT(0));
  SymbLayer_declare_state_var(model, b, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  node_ptr g = function("g", SYMB_TYPE_BOOLEAN, SYMB_TYPE_BOOLEAN);
  SymbLayer_ptr art = SymbTable_create_layer(table(), "artifacts", SYMB_LAYER_POS_DEFAULT);
  // Membership of this class is what keeps the layer's symbols out of the trace; the variable
  // declared in it is an ordinary boolean.
  SymbTable_layer_add_to_class(table(), "artifacts", "Artifacts Class");
  node_ptr hidden = var("hidden");
  SymbLayer_declare_state_var(art, hidden, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  Trace_ptr t = make({x, a, b, g, hidden});
  // Of the five symbols only x and the function g remain. The array, the bit and the artifact
  // variable are dropped without an error.
  EXPECT_EQ(NodeList_get_length(Trace_get_symbols(t)), 2u);
  for (node_ptr out : {a, b, hidden}) {
    EXPECT_FALSE(Trace_symbol_in_language(t, out));
    EXPECT_FALSE(Trace_step_put_value(t, Trace_first_iter(t), out, T()));
  }
  EXPECT_TRUE(Trace_symbol_in_language(t, g));
  // Being in the language is not enough to accept a value: a plain TRUE for the function symbol is
  // refused.
  EXPECT_FALSE(Trace_step_put_value(t, Trace_first_iter(t), g, T()));
  // Reading is stricter than writing. A put on a foreign symbol merely returns false, while a get
  // is an internal error, as is a get at the end iterator.
  const std::string e = error_of([&] { Trace_step_get_value(t, Trace_first_iter(t), a); });
  EXPECT_NE(e.find(":  symbol not in language (a)."), std::string::npos) << e;
  EXPECT_NE(error_of([&] { Trace_step_get_value(t, TRACE_END_ITER, x); }).find("invalid iterator."), std::string::npos);
  // With bits allowed the bit stays.
  Trace_ptr bits = Trace_create_allow_bits(table(), nullptr, TRACE_TYPE_CNTEXAMPLE, symbols({x, b}), true);
  owned.push_back(bits);
  EXPECT_TRUE(Trace_symbol_in_language(bits, b));
  SymbTable_remove_layer(table(), art);
}

TEST_F(TraceTest, AnUndeclaredSymbolIsAnInternalError)
{
  // var() only makes the name node and declares nothing, so the symbol is unknown to the table
  // when the trace is built.
  const std::string e = error_of([&] { make({var("nowhere")}); });
  EXPECT_NE(e.find("Invalid symbol detected (nowhere)"), std::string::npos) << e;
}

TEST_F(TraceTest, TransitionDefinesLiveInThePreviousStepsFrame)
{
  node_ptr s = boolean("s");
  node_ptr i = input("i");
  node_ptr di = define("di", node(NOT, atom("i")));
  node_ptr ds = define("ds", node(NOT, atom("s")));
  Trace_ptr t = make({s, i, di, ds});
  TraceIter first = Trace_first_iter(t);
  // A symbol of the language without a value reads as null, and the defines are not computed on
  // demand.
  EXPECT_EQ(Trace_step_get_value(t, first, di), nullptr);
  EXPECT_EQ(Trace_step_get_value(t, first, ds), nullptr);
  // No transition leads into the first step: nothing to store there.
  EXPECT_FALSE(Trace_step_put_value(t, first, di, T()));
  TraceIter second = Trace_append_step(t);
  // Callers name the step the transition leads into. Storage in the frame of the step before is
  // hidden from them, so the value is read back through the same step.
  EXPECT_TRUE(Trace_step_put_value(t, second, di, F()));
  EXPECT_EQ(Trace_step_get_value(t, second, di), F());
  // The copy keeps it where it was stored.
  Trace_ptr c = Trace_copy(t, TRACE_END_ITER, true);
  owned.push_back(c);
  EXPECT_EQ(Trace_step_get_value(c, Trace_last_iter(c), di), F());
  // Steps are numbered from 1, and a number past the last step gives the end iterator instead of
  // an error.
  EXPECT_EQ(Trace_ith_iter(t, 2), second);
  EXPECT_EQ(Trace_ith_iter(t, 1), first);
  EXPECT_EQ(Trace_ith_iter(t, 3), TRACE_END_ITER);
}

TEST_F(TraceTest, StepIterationSkipsUnassignedSymbols)
{
  node_ptr f = frozen("f");
  node_ptr a = boolean("a");
  node_ptr b = boolean("b");
  Trace_ptr t = make({f, a, b});
  TraceIter step = Trace_first_iter(t);
  // The values are put in the order b, f, while the iteration below gives f first, since frozen
  // variables come before state variables. The variable a has no value and is passed over.
  Trace_step_put_value(t, step, b, T());
  Trace_step_put_value(t, step, f, F());
  TraceStepIterator it;
  node_ptr sym, val;
  std::vector<std::pair<node_ptr, node_ptr>> got;
  Trace_step_iter(&it, t, step, TRACE_ITER_SF_VARS);
  while (Trace_step_iter_fetch(&it, &sym, &val)) got.emplace_back(sym, val);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::make_pair(f, F()));
  EXPECT_EQ(got[1], std::make_pair(b, T()));
  // The frozen value is the same at every step.
  TraceIter next = Trace_append_step(t);
  EXPECT_EQ(Trace_step_get_value(t, next, f), F());
  // A null iterator simply ends the iteration.
  EXPECT_FALSE(Trace_step_iter_fetch(nullptr, &sym, &val));
}

TEST_F(TraceTest, IllTypedValuesAreStoredButReported)
{
  node_ptr x = range("x", 0, 3);
  Trace_ptr t = make({x});
  // A single number and a set of numbers both fit the range 0 to 3. The boolean after them does
  // not, so the put returns false, yet it still replaces the earlier value. A false result
  // therefore does not prove that nothing was stored.
  EXPECT_TRUE(Trace_step_put_value(t, Trace_first_iter(t), x, num(2)));
  EXPECT_TRUE(Trace_step_put_value(t, Trace_first_iter(t), x, ExprMgr_union(exprs, num(1), num(2))));
  EXPECT_FALSE(Trace_step_put_value(t, Trace_first_iter(t), x, T()));
  EXPECT_EQ(Trace_step_get_value(t, Trace_first_iter(t), x), T());
}

TEST_F(TraceTest, LoopbacksFollowStatesOrForcedMarks)
{
  node_ptr x = range("x", 0, 3);
  Trace_ptr t = make({x});
  // The last state has x = 1. Step 2 has the same value and is a loopback, while steps 1 and 3
  // have x = 0 and are not. The last step equals itself but does not count.
  fill(t, {x}, {{num(0)}, {num(1)}, {num(0)}, {num(1)}});
  TraceIter s1 = Trace_ith_iter(t, 1), s2 = Trace_ith_iter(t, 2), s3 = Trace_ith_iter(t, 3);
  EXPECT_FALSE(Trace_step_is_loopback(t, s1));
  EXPECT_TRUE(Trace_step_is_loopback(t, s2));
  EXPECT_FALSE(Trace_step_is_loopback(t, s3));
  EXPECT_FALSE(Trace_step_is_loopback(t, Trace_last_iter(t)));
  EXPECT_FALSE(Trace_step_is_loopback(t, TRACE_END_ITER));
  Trace_freeze(t);
  // Freezing stops the comparison of states: from here only forced marks count, and none has been
  // set yet.
  EXPECT_FALSE(Trace_step_is_loopback(t, s2));
  const size_t before = err().size();
  // Step 1 has x = 0 and the last state x = 1, so the mark draws a warning, but it is set all the
  // same.
  Trace_step_force_loopback(t, s1);
  EXPECT_NE(err().substr(before).find("WARNING: state not a loopback state\n"), std::string::npos);
  EXPECT_TRUE(Trace_step_is_loopback(t, s1));
  // A copy of a frozen trace keeps the marks.
  Trace_ptr c = Trace_copy(t, TRACE_END_ITER, true);
  owned.push_back(c);
  EXPECT_TRUE(Trace_is_frozen(c));
  EXPECT_TRUE(Trace_step_is_loopback(c, Trace_first_iter(c)));
  EXPECT_TRUE(Trace_equals(t, c));
  Trace_thaw(t);
  // Thawing brings the comparison of states back, so step 2 counts again without any mark.
  EXPECT_TRUE(Trace_step_is_loopback(t, s2));
  Trace_set_type(t, TRACE_TYPE_SIMULATION);
  // The values are unchanged; the type alone decides that this trace no longer reports a loopback.
  EXPECT_FALSE(Trace_step_is_loopback(t, s2));
}

TEST_F(TraceTest, CopyUpToAStep)
{
  node_ptr f = frozen("f");
  node_ptr x = range("x", 0, 3);
  Trace_ptr t = make({f, x}, false);
  fill(t, {f, x}, {{T(), num(0)}, {nullptr, num(1)}, {nullptr, num(2)}});
  // The given step is the last one copied, and its values come along. Copying up to the first step
  // thus gives one step and length 0, with both f and x set.
  Trace_ptr one = Trace_copy(t, Trace_first_iter(t), true);
  owned.push_back(one);
  EXPECT_EQ(Trace_get_length(one), 0u);
  EXPECT_EQ(Trace_step_get_value(one, Trace_first_iter(one), f), T());
  EXPECT_EQ(Trace_step_get_value(one, Trace_first_iter(one), x), num(0));
  // The end iterator as the limit means the whole trace. With false as the last argument the copy
  // is not volatile, so it does not refer to the live symbol table.
  Trace_ptr all = Trace_copy(t, TRACE_END_ITER, false);
  owned.push_back(all);
  EXPECT_EQ(Trace_get_length(all), 2u);
  EXPECT_TRUE(Trace_equals(t, all));
  EXPECT_FALSE(Trace_is_volatile(all));
  EXPECT_NE(Trace_get_symb_table(all), table());
}

TEST_F(TraceTest, TracesOfAnUnchangedTableShareOneCopy)
{
  node_ptr x = range("x", 0, 3);
  const uint64_t before = SymbTable_get_stamp(table());
  // Asking for a trace that is not volatile makes it use a copy of the table. The second one
  // reuses that copy, because the stamp has not moved in between.
  Trace_ptr a = make({x}, false);
  Trace_ptr b = make({x}, false);
  EXPECT_EQ(SymbTable_get_stamp(table()), before);
  EXPECT_NE(Trace_get_symb_table(a), table());
  EXPECT_EQ(Trace_get_symb_table(a), Trace_get_symb_table(b));
  // A copy of a trace shares its table too.
  Trace_ptr c = Trace_copy(a, TRACE_END_ITER, false);
  owned.push_back(c);
  EXPECT_EQ(Trace_get_symb_table(c), Trace_get_symb_table(a));

  // A declaration in between: the next trace knows the new symbol, the
  // earlier ones keep the table of their time.
  node_ptr y = range("y", 0, 1);
  // The declaration moved the stamp, so the shared copy no longer matches the table and the next
  // trace needs a new one.
  EXPECT_NE(SymbTable_get_stamp(table()), before);
  Trace_ptr d = make({x, y}, false);
  EXPECT_NE(Trace_get_symb_table(d), Trace_get_symb_table(a));
  EXPECT_TRUE(SymbTable_is_symbol_declared(Trace_get_symb_table(d), y));
  EXPECT_FALSE(SymbTable_is_symbol_declared(Trace_get_symb_table(a), y));
  EXPECT_TRUE(Trace_symbol_in_language(d, y));

  // The last owner releases the copy: the others still read theirs.
  Trace_destroy(a);
  disown(a);
  EXPECT_TRUE(SymbTable_is_symbol_declared(Trace_get_symb_table(b), x));
  Trace_destroy(b);
  disown(b);
  EXPECT_TRUE(SymbTable_is_symbol_declared(Trace_get_symb_table(c), x));
  // With a and b gone, c is the last of the three holders. Writing a value also checks its type
  // against the table, so this uses the copy and does not merely look up a name.
  fill(c, {x}, {{num(2)}});
  EXPECT_EQ(Trace_step_get_value(c, Trace_first_iter(c), x), num(2));
}

TEST_F(TraceTest, TheStampOfATableChangesWithItsLayersAndSymbols)
{
  uint64_t s = SymbTable_get_stamp(table());
  // Compares the stamp with the last one seen and then remembers the new one, so each call reports
  // only what happened since the call before.
  auto changed = [&] {
    const uint64_t now = SymbTable_get_stamp(table());
    const bool c = now != s;
    s = now;
    return c;
  };
  node_ptr x = range("x", 0, 3);
  EXPECT_TRUE(changed());
  (void)SymbTable_is_symbol_declared(table(), x);
  // A lookup must leave the stamp alone, or traces could not share a copy while the table is
  // merely being read.
  EXPECT_FALSE(changed());
  SymbLayer_ptr extra = SymbTable_create_layer(table(), "extra", SYMB_LAYER_POS_BOTTOM);
  EXPECT_TRUE(changed());
  SymbTable_layer_add_to_class(table(), "extra", "some class");
  EXPECT_TRUE(changed());
  SymbTable_layer_remove_from_class(table(), "extra", "some class");
  EXPECT_TRUE(changed());
  SymbTable_rename_layer(table(), "extra", "extra2");
  EXPECT_TRUE(changed());
  SymbLayer_declare_input_var(extra, var("i"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  EXPECT_TRUE(changed());
  SymbLayer_remove_var(extra, var("i"));
  EXPECT_TRUE(changed());
  SymbTable_remove_layer(table(), extra);
  EXPECT_TRUE(changed());
  // Another table never shows a stamp this one had.
  SymbTable_ptr other = SymbTable_copy(table(), nullptr);
  // The copy has the same content as the table at this moment, and still its stamp differs.
  EXPECT_NE(SymbTable_get_stamp(other), s);
  SymbTable_destroy(other);
}

TEST_F(TraceTest, ConcatenationJoinsAtTheLastStep)
{
  node_ptr f = frozen("f");
  node_ptr x = range("x", 0, 3);
  node_ptr i = input("i");
  Trace_ptr t1 = make({f, x, i});
  Trace_ptr t2 = make({f, x, i});
  fill(t1, {f, x, i}, {{nullptr, num(0), nullptr}, {nullptr, num(1), T()}});
  fill(t2, {f, x, i}, {{F(), num(1), nullptr}, {nullptr, num(2), F()}, {nullptr, num(3), T()}});
  // A successful concatenation consumes the second trace and sets the pointer to null, so the
  // fixture must give it up first.
  disown(t2);
  Trace_ptr joined = Trace_concat(t1, &t2);
  EXPECT_EQ(joined, t1);
  EXPECT_EQ(t2, nullptr);
  // The last step of t1 and the first step of t2 both have x = 1 and become one step. One
  // transition plus two gives length 3, with x running 0, 1, 2, 3.
  EXPECT_EQ(Trace_get_length(t1), 3u);
  // Only t2 had a value for f; after joining it can be read from the first step of t1.
  EXPECT_EQ(Trace_step_get_value(t1, Trace_first_iter(t1), f), F());
  const node_ptr xs[] = {num(0), num(1), num(2), num(3)};
  unsigned k = 1;
  for (node_ptr v : xs) EXPECT_EQ(Trace_step_get_value(t1, Trace_ith_iter(t1, k++), x), v);
  // Step 3 of the result is step 2 of t2, so its input is the FALSE stored there.
  EXPECT_EQ(Trace_step_get_value(t1, Trace_ith_iter(t1, 3), i), F());
  EXPECT_EQ(Trace_ith_iter(t1, 4), Trace_last_iter(t1));

  // A second trace of length 0 only brings its frozen values.
  Trace_ptr a = make({f, x});
  Trace_ptr b = make({f, x});
  fill(b, {f, x}, {{T(), num(3)}});
  disown(b);
  Trace_concat(a, &b);
  EXPECT_EQ(Trace_get_length(a), 0u);
  EXPECT_EQ(Trace_step_get_value(a, Trace_first_iter(a), f), T());
  // The state value x = 3 of the second trace is not taken over, although a had no value for x.
  EXPECT_EQ(Trace_step_get_value(a, Trace_first_iter(a), x), nullptr);
}

TEST_F(TraceTest, ConcatenationRefusesRegisteredOrForeignTraces)
{
  node_ptr x = boolean("x");
  node_ptr y = boolean("y");
  Trace_ptr a = make({x});
  Trace_ptr other = make({x, y});
  // The languages {x} and {x, y} differ, which is an internal error. This trace was not disowned,
  // because a refused concatenation leaves it with the fixture.
  EXPECT_NE(error_of([&] { Trace_concat(a, &other); }).find("Trace languages mismatch detected. [L(t1) != L(t2)]"),
            std::string::npos);
  Trace_ptr same = make({x});
  Trace_register(same, 3);
  EXPECT_NE(error_of([&] { Trace_concat(a, &same); }).find("Cannot concatenate a registered trace"),
            std::string::npos);
  Trace_unregister(same);
  Trace_ptr none = nullptr;
  // A null second trace is no error: the first one is returned.
  EXPECT_EQ(Trace_concat(a, &none), a);
}

TEST_F(TraceTest, EqualityIgnoresDefinesButNotFrozenValues)
{
  node_ptr f = frozen("f");
  node_ptr x = boolean("x");
  node_ptr d = define("d", node(NOT, atom("x")));
  Trace_ptr a = make({f, x, d});
  Trace_ptr b = make({f, x, d});
  // The two traces differ in the define d at both steps: FALSE against TRUE at step 1, TRUE
  // against no value at step 2. They still count as equal.
  fill(a, {f, x, d}, {{T(), T(), F()}, {nullptr, F(), T()}});
  fill(b, {f, x, d}, {{T(), T(), T()}, {nullptr, F(), nullptr}});
  EXPECT_TRUE(Trace_equals(a, b));
  EXPECT_TRUE(Trace_equals(a, a));
  EXPECT_FALSE(Trace_equals(a, nullptr));
  Trace_step_put_value(b, Trace_first_iter(b), f, F());
  EXPECT_FALSE(Trace_equals(a, b));
  // Puts the frozen value back, so that the extra step added next is the only difference left to
  // find.
  Trace_step_put_value(b, Trace_first_iter(b), f, T());
  Trace_append_step(b);
  EXPECT_FALSE(Trace_equals(a, b));
}

TEST_F(TraceTest, CompletenessReportsTheFirstGapOfEachStep)
{
  node_ptr x = boolean("x");
  node_ptr y = boolean("y");
  node_ptr i = input("i");
  node_ptr z = boolean("z");
  Trace_ptr t = make({x, y, i});
  // The input is missing in step 1, which is no gap since no transition leads there. Step 2 lacks
  // y. Step 3 lacks all three values, and only x, the first in the list, is reported.
  fill(t, {x, y, i}, {{T(), T(), nullptr}, {T(), nullptr, T()}, {nullptr, nullptr, nullptr}});
  NodeList_ptr vars = symbols({x, y, i});
  const size_t before = err().size();
  EXPECT_FALSE(Trace_is_complete(t, vars, true));
  const std::string e = err().substr(before);
  EXPECT_EQ(e,
            "Trace is missing a value for variable at step 2 : y\n"
            "Trace is missing a value for variable at step 3 : x\n");
  // z is declared in the table but was not given to this trace, so asking about it makes the check
  // fail with a message of its own.
  EXPECT_FALSE(Trace_is_complete(t, symbols({z}), true));
  EXPECT_NE(err().find("Variable does not belong to trace language : z\n"), std::string::npos);
  Trace_ptr ok = make({x, i});
  fill(ok, {x, i}, {{T(), nullptr}, {F(), T()}});
  // The null input in the first step does not count against completeness, so this trace passes.
  EXPECT_TRUE(Trace_is_complete(ok, symbols({x, i}), true));
}

}  // namespace
}  // namespace qorvy_test
