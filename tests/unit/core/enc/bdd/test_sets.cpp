// Sets over the BDD encoding: cubes by kind, masks of valid encodings,
// picking, counting, values read back, printing with its 2^16 limits and
// changes-only mode, transition models, prime implicants and graph dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bdd_env.h"
#include "core/utils/Set.h"
#include "core/utils/WordNumber.h"
#include "core/utils/array.h"
#include "core/utils/ustring.h"

namespace qorvy_test {
namespace {

// Exercises cubes, masks, picking, counting and printing on small models declared in one layer.
// Expected sets are built from expressions with to_bdd and all_of and compared as pointers, which
// is a comparison of functions because equal BDDs of one manager share a node. Printed text goes
// to a temporary stream and is read back with printed(). Variables have to be declared before
// their layer is committed, and the BDDs a test obtains are released with bdd_free before the
// teardown.
class BddEncSets : public BddEncEnv {
 protected:
  void SetUp() override
  {
    BddEncEnv::SetUp();
    // Created but left uncommitted, so that each test can first declare its own variables in it.
    m = layer("m");
    out = OStream_create(std::tmpfile());
  }

  void TearDown() override
  {
    OStream_destroy(out);
    BddEncEnv::TearDown();
  }

  // Tests call this between two prints to the same stream, so reading must leave it fit for
  // further writing.
  std::string printed() { return FrameworkEnv::read_file(OStream_get_stream(out)); }

  bdd_ptr to_bdd(node_ptr e) { return BddEnc_expr_to_bdd(enc, e, nullptr); }

  Set_t set_of(std::initializer_list<node_ptr> items)
  {
    // Set_AddMember returns the set to go on with, so its result has to replace s. The caller
    // releases the final set.
    Set_t s = Set_MakeEmpty();
    for (node_ptr n : items) s = Set_AddMember(s, n);
    return s;
  }

  // The conjunction of the BDDs of the expressions.
  bdd_ptr all_of(std::initializer_list<node_ptr> items)
  {
    // True is neutral for conjunction, so an empty list gives true. Each operand is freed once it
    // is merged in, and the caller owns the result.
    bdd_ptr r = bdd_true(dd);
    for (node_ptr n : items) {
      bdd_ptr b = to_bdd(n);
      bdd_and_accumulate(dd, &r, b);
      bdd_free(dd, b);
    }
    return r;
  }

  SymbLayer_ptr m = nullptr;
  OStream_ptr out = nullptr;
};

TEST_F(BddEncSets, CubesSelectVariablesByKind)
{
  node_ptr s = var("s"), i = var("i"), f = var("f"), w = var("w");
  SymbLayer_declare_state_var(m, s, bool_type());
  SymbLayer_declare_input_var(m, i, bool_type());
  SymbLayer_declare_frozen_var(m, f, bool_type());
  SymbLayer_declare_state_var(m, w, word_type(2));
  commit("m");
  Set_t ss = set_of({s});
  // The flags combine as bits: 1 gives s, 2 gives next(s) and 3 gives both. 4 selects nothing from
  // a set holding only s, and a cube of no variables is the constant true.
  struct Row {
    int flags;
    std::vector<node_ptr> vars;
  } rows[] = {{1, {s}}, {3, {s, next(s)}}, {4, {}}, {2, {next(s)}}};
  for (const Row &r : rows) {
    bdd_ptr cube = BddEnc_get_vars_cube(enc, ss, r.flags);
    bdd_ptr expected = bdd_true(dd);
    for (node_ptr v : r.vars) {
      bdd_ptr b = to_bdd(v);
      bdd_and_accumulate(dd, &expected, b);
      bdd_free(dd, b);
    }
    EXPECT_EQ(cube, expected) << "flags " << r.flags;
    bdd_free(dd, cube);
    bdd_free(dd, expected);
  }
  Set_ReleaseSet(ss);

  Set_t mixed = set_of({next(s), i});
  // Takes no flags: the members enter the cube as they stand, next(s) as a next variable and i as
  // an input.
  bdd_ptr unfiltered = BddEnc_get_unfiltered_vars_cube(enc, mixed);
  bdd_ptr expected = all_of({next(s), i});
  EXPECT_EQ(unfiltered, expected);
  Set_ReleaseSet(mixed);
  bdd_free(dd, unfiltered);
  bdd_free(dd, expected);

  // The kind cubes and their combinations.
  bdd_ptr state = BddEnc_get_state_vars_cube(enc);
  // A word enters a cube by its bits, so w of width 2 adds two variables.
  bdd_ptr expected_state = all_of({s, bit(w, 1), bit(w, 0)});
  EXPECT_EQ(state, expected_state);
  bdd_ptr sf = BddEnc_get_state_frozen_vars_cube(enc);
  bdd_ptr expected_sf = all_of({s, bit(w, 1), bit(w, 0), f});
  EXPECT_EQ(sf, expected_sf);
  bdd_ptr input = BddEnc_get_input_vars_cube(enc);
  bdd_ptr expected_input = to_bdd(i);
  EXPECT_EQ(input, expected_input);
  bdd_ptr all = BddEnc_get_state_next_state_frozen_vars_cube(enc);
  // The input i stays out, and the frozen f has no next variable to add.
  bdd_ptr expected_all = all_of({s, bit(w, 1), bit(w, 0), f, next(s), next(bit(w, 1)), next(bit(w, 0))});
  EXPECT_EQ(all, expected_all);
  // The kinds are joined with a bitwise or. s and w are in the same layer but are state variables,
  // so they are left out.
  bdd_ptr layer_cube = BddEnc_get_layer_vars_cube(enc, m, BDD_ENC_INPUT_VARS | BDD_ENC_FROZEN_VARS);
  bdd_ptr expected_layer = all_of({i, f});
  EXPECT_EQ(layer_cube, expected_layer);
  for (bdd_ptr b : {state, expected_state, sf, expected_sf, input, expected_input, all, expected_all, layer_cube,
                    expected_layer})
    bdd_free(dd, b);

  // The names whose variables a cube holds.
  bdd_ptr cube = all_of({next(s), bit(w, 0), i});
  NodeList_ptr names_list = NodeList_create();
  for (node_ptr n : {s, i, f, w}) NodeList_append(names_list, n);
  // The result follows names_list, not the variable order. s is reported as next(s) because only
  // its next variable is in the cube, one bit is enough to report w by its name, and f drops out.
  EXPECT_EQ(names(BddEnc_get_vars_in_cube(enc, cube, names_list, true)), (std::vector<std::string>{"next(s)", "i", "w"}));
  BddEnc_print_vars_in_cube(enc, cube, names_list, out);
  EXPECT_EQ(printed(), "Current VARS:\ni w \nNext VARS:\nnext(s) \n");
  NodeList_destroy(names_list);
  // The membership test takes an ADD, so the cube is converted first and the copy is freed on its
  // own.
  add_ptr acube = bdd_to_add(dd, cube);
  EXPECT_TRUE(BddEnc_is_var_in_cube(enc, w, acube));
  EXPECT_FALSE(BddEnc_is_var_in_cube(enc, f, acube));
  add_free(dd, acube);
  bdd_free(dd, cube);
}

TEST_F(BddEncSets, MasksExcludeEncodingsOfNoValue)
{
  node_ptr e = var("e"), j = var("j");
  // Three values need two bits, which leaves one of the four encodings spare; the five values of j
  // need three bits and leave three of eight. Without the masks those spare encodings would be
  // counted too.
  SymbLayer_declare_state_var(m, e, enum_type(list({atom("p"), atom("q"), atom("r")})));
  SymbLayer_declare_input_var(m, j, enum_type(list({num(0), num(1), num(2), num(3), num(4)})));
  commit("m");
  bdd_ptr sf = BddEnc_get_state_frozen_vars_mask_bdd(enc);
  bdd_ptr in = BddEnc_get_input_vars_mask_bdd(enc);
  bdd_ptr both = BddEnc_get_state_frozen_input_vars_mask_bdd(enc);
  EXPECT_EQ(BddEnc_count_states_of_bdd(enc, sf), 3.0);
  EXPECT_EQ(BddEnc_count_inputs_of_bdd(enc, in), 5.0);
  // Each of the 3 states goes with each of the 5 inputs, 3 * 5 = 15.
  EXPECT_EQ(BddEnc_count_states_inputs_of_bdd(enc, both), 15.0);
  EXPECT_EQ(BddEnc_get_minterms_of_bdd(enc, both), 15.0);
  bdd_ptr again = BddEnc_get_state_frozen_vars_mask_bdd(enc);
  EXPECT_EQ(again, sf) << "cached";
  bdd_ptr one = bdd_true(dd);
  // Applying the mask is a conjunction, so applied to true it yields the mask itself.
  bdd_ptr applied = BddEnc_apply_state_frozen_vars_mask_bdd(enc, one);
  EXPECT_EQ(applied, sf);
  add_ptr var_mask = BddEnc_get_var_mask(enc, e);
  EXPECT_EQ(BddEnc_count_states_of_add(enc, var_mask), 3.0);
  for (bdd_ptr b : {sf, in, both, again, one, applied}) bdd_free(dd, b);
  add_free(dd, var_mask);

  // A variable of a new layer drops the cached masks.
  node_ptr g = var("g");
  SymbLayer_declare_state_var(layer("n"), g, enum_type(list({atom("u"), atom("v"), atom("x")})));
  commit("n");
  bdd_ptr grown = BddEnc_get_state_frozen_vars_mask_bdd(enc);
  // Three values of e times three of g. A mask left over from before g would not restrict its two
  // bits and would count 3 * 4 = 12.
  EXPECT_EQ(BddEnc_count_states_of_bdd(enc, grown), 9.0);
  bdd_free(dd, grown);
}

TEST_F(BddEncSets, PickingWithoutVariablesOfTheKind)
{
  node_ptr i = var("i");
  SymbLayer_declare_input_var(m, i, bool_type());
  commit("m");
  bdd_ptr one = bdd_true(dd);
  bdd_ptr terms[2] = {nullptr, nullptr};
  // False is the result when the terms were filled in. With no state variable there is nothing to
  // tell states apart, so both terms are the constant true, and each is still a reference to free.
  EXPECT_FALSE(BddEnc_pick_all_terms_states(enc, one, terms, 2));
  EXPECT_TRUE(bdd_is_true(dd, terms[0]) && bdd_is_true(dd, terms[1]));
  for (bdd_ptr t : terms) bdd_free(dd, t);
  EXPECT_FALSE(BddEnc_pick_all_terms_inputs(enc, one, terms, 2));
  for (bdd_ptr t : terms) bdd_free(dd, t);
  bdd_free(dd, one);

  // Starts over with an encoder that is not given m, so it knows the state variable s and no
  // input.
  make_enc(nullptr);
  node_ptr s = var("s");
  SymbLayer_declare_state_var(layer("n"), s, bool_type());
  commit("n");
  bdd_ptr any = bdd_true(dd);
  // Inputs differ from states here: without an input variable the call answers true. The entries
  // of terms are not read after this.
  EXPECT_TRUE(BddEnc_pick_all_terms_inputs(enc, any, terms, 2));
  // True leaves s open and so holds two states; the pick must narrow it to one.
  bdd_ptr picked = BddEnc_pick_one_state(enc, any);
  EXPECT_EQ(BddEnc_count_states_of_bdd(enc, picked), 1.0);
  bdd_ptr none = bdd_false(dd);
  // Picking from the empty set gives the empty set back as a BDD, which still has to be freed.
  bdd_ptr from_none = BddEnc_pick_one_state_rand(enc, none);
  EXPECT_TRUE(bdd_is_false(dd, from_none));
  for (bdd_ptr b : {any, picked, none, from_none}) bdd_free(dd, b);
}

TEST_F(BddEncSets, WordValuesAreReadFromTheirBits)
{
  node_ptr w = var("w"), v = var("v");
  SymbLayer_declare_state_var(m, w, word_type(3));
  SymbLayer_declare_state_var(m, v, word_type(2, true));
  commit("m");
  // Every bit of both words is fixed: w reads 101, which is 5, and v reads 11, which is 3.
  bdd_ptr bits = all_of({bit(w, 2), neg(bit(w, 1)), bit(w, 0), bit(v, 1), bit(v, 0)});
  NodeList_ptr symbols = NodeList_create();
  NodeList_append(symbols, w);
  NodeList_append(symbols, v);
  bdd_ptr conj = nullptr;
  // The chain is a list of EQUAL nodes, symbol on the left and value on the right, in the order of
  // symbols. The same assignments come back through conj as one BDD that the caller frees.
  node_ptr chain = BddEnc_assign_symbols(enc, bits, symbols, false, &conj);
  ASSERT_NE(chain, nullptr);
  node_ptr first = car(chain), second = car(cdr(chain));
  EXPECT_EQ(cdr(cdr(chain)), nullptr);
  EXPECT_EQ(node_get_type(first), EQUAL);
  EXPECT_EQ(car(first), w);
  // Compared as pointers, so the value read back has to be the very node that word() gives for 5
  // in width 3.
  EXPECT_EQ(cdr(first), word(5, 3));
  EXPECT_EQ(cdr(second), word(3, 2, true)) << show(cdr(second));
  // Equal because bits already fixes every bit of w and v; with an open bit, the conjunction would
  // be a smaller set.
  EXPECT_EQ(conj, bits);
  free_list(nodes, chain);
  NodeList_destroy(symbols);
  bdd_free(dd, conj);
  bdd_free(dd, bits);
}

TEST_F(BddEncSets, PrintingStatesListsEveryOneWithinTheLimit)
{
  // Two variables of 256 values each and a Boolean: few symbols a state.
  node_ptr x = var("x"), y = var("y"), z = var("z");
  node_ptr values = nullptr;
  // Prepends from 255 down to 0, so the finished list reads upwards from 0.
  for (int k = 256; k-- > 0;) values = node(CONS, num(k), values);
  SymbLayer_declare_state_var(m, x, enum_type(values));
  SymbLayer_declare_frozen_var(m, y, enum_type(values));
  SymbLayer_declare_state_var(m, z, bool_type());
  commit("m");
  struct Seen {
    int values = 0;
    std::map<std::pair<node_ptr, node_ptr>, int> pairs;  // (x, y) values
    node_ptr last_x = nullptr;
  } seen;
  // Called once for each symbol of each state. The value of x is held until the next numeric
  // value, taken as that of y, so the pairing relies on x coming before y.
  auto record = [](BddEnc_ptr, OStream_ptr, node_ptr symbol, node_ptr value, void *arg) {
    Seen *s = static_cast<Seen *>(arg);
    s->values += 1;
    if (node_get_type(symbol) == DOT && std::string(UStringMgr_get_string_text(
                                            reinterpret_cast<string_ptr>(car(cdr(symbol))))) == "x") {
      s->last_x = value;
    } else if (s->last_x != nullptr && node_get_type(value) == NUMBER) {
      s->pairs[{s->last_x, value}] += 1;
      // Cleared after a pair is stored, so a value that comes later in the same state cannot be
      // paired with this x again.
      s->last_x = nullptr;
    }
  };
  // 2^16 states: every (x, y) with z false.
  bdd_ptr exactly = to_bdd(neg(z));
  // x and y have 256 values each and z is fixed, so there are 256 * 256 = 65536 states, exactly
  // the limit and still printed.
  ASSERT_EQ(BddEnc_count_states_of_bdd(enc, exactly), 65536.0);
  BddEnc_print_set_of_states(enc, exactly, false, false, record, out, &seen);
  // Three symbols are reported for each state: x, y and z.
  EXPECT_EQ(seen.values, 65536 * 3);
  // A state printed twice, with another missing, would keep the count above but leave fewer
  // distinct pairs.
  EXPECT_EQ(seen.pairs.size(), 65536u) << "each state once";
  const std::string text = printed();
  // The number is padded to four places; 65536 needs five and is printed in full.
  EXPECT_NE(text.find("  ------- State    1 ------\n"), std::string::npos);
  EXPECT_NE(text.find("  ------- State 65536 ------\n"), std::string::npos);
  EXPECT_NE(text.find("  -------------------------\n"), std::string::npos);
  bdd_free(dd, exactly);

  // One state more: z, or x = 3 and y = 4 with z false.
  bdd_ptr more = to_bdd(node(OR, node(AND, neg(z), node(AND, node(EQUAL, x, num(3)), node(EQUAL, y, num(4)))), z));
  bdd_ptr masked = BddEnc_apply_state_frozen_vars_mask_bdd(enc, more);
  ASSERT_EQ(BddEnc_count_states_of_bdd(enc, masked), 65537.0);
  // Reset so that 0 afterwards shows the callback was not called at all: above the limit nothing
  // is listed, not even the first states.
  seen.values = 0;
  BddEnc_print_set_of_states(enc, masked, false, false, record, out, &seen);
  EXPECT_EQ(seen.values, 0);
  EXPECT_NE(err().find("\nwarning: the states are more than 2^16: they will not be printed\n"), std::string::npos)
      << err();
  bdd_free(dd, more);
  bdd_free(dd, masked);
}

TEST_F(BddEncSets, PrintingInputsHasTheSameLimit)
{
  std::vector<node_ptr> is;
  for (int k = 0; k < 40; ++k) {
    is.push_back(var(("i" + std::to_string(k)).c_str()));
    SymbLayer_declare_input_var(m, is.back(), bool_type());
  }
  commit("m");
  bdd_ptr any = bdd_true(dd);
  // True over 40 Booleans holds 2^40 inputs. The warning goes to the error stream, so out stays
  // empty.
  BddEnc_print_set_of_inputs(enc, any, false, nullptr, out, nullptr);
  EXPECT_EQ(printed(), "");
  EXPECT_NE(err().find("\nwarning: the inputs are more than 2^16: they will not be printed\n"), std::string::npos)
      << err();
  bdd_free(dd, any);

  bdd_ptr two = all_of({is[0], is[1], is[2], is[3], is[4], is[5], is[6], is[7], is[8], is[9]});
  bdd_ptr rest = bdd_true(dd);
  // Starts at 11: with i0 to i9 true and i11 to i39 false, only i10 is open, which makes two
  // inputs.
  for (int k = 11; k < 40; ++k) {
    bdd_ptr n = to_bdd(neg(is[k]));
    bdd_and_accumulate(dd, &rest, n);
    bdd_free(dd, n);
  }
  bdd_and_accumulate(dd, &two, rest);
  // With a null callback the values are printed as lines of name and value.
  BddEnc_print_set_of_inputs(enc, two, false, nullptr, out, nullptr);
  const std::string text = printed();
  EXPECT_NE(text.find("------- Input    1 ------\n"), std::string::npos) << text.substr(0, 200);
  EXPECT_NE(text.find("------- Input    2 ------\n"), std::string::npos);
  EXPECT_EQ(text.find("------- Input    3"), std::string::npos);
  EXPECT_NE(text.find("i10 = FALSE\n"), std::string::npos);
  EXPECT_NE(text.find("i10 = TRUE\n"), std::string::npos);
  bdd_free(dd, two);
  bdd_free(dd, rest);
}

TEST_F(BddEncSets, ChangesOnlyPrintsWhatChanged)
{
  node_ptr a = var("a"), b = var("b");
  SymbLayer_declare_state_var(m, a, bool_type());
  SymbLayer_declare_state_var(m, b, bool_type());
  commit("m");
  NodeList_ptr symbols = NodeList_create();
  NodeList_append(symbols, a);
  NodeList_append(symbols, b);
  bdd_ptr s1 = all_of({a, b});
  bdd_ptr s2 = all_of({a, neg(b)});
  // The false BDD is no state at all, and is used below to see how both printing calls treat it.
  bdd_ptr none = bdd_false(dd);
  // The mode and the symbols hold until BddEnc_print_bdd_end, so the list is destroyed only after
  // that.
  BddEnc_print_bdd_begin(enc, symbols, true);
  // The result is the number of symbols printed. The first state has nothing to differ from and
  // prints both, the second prints only b, and the false BDD prints the line FALSE but counts 0.
  EXPECT_EQ(BddEnc_print_bdd(enc, s1, nullptr, out, nullptr), 2);
  EXPECT_EQ(BddEnc_print_bdd(enc, s2, nullptr, out, nullptr), 1);
  EXPECT_EQ(BddEnc_print_bdd(enc, none, nullptr, out, nullptr), 0);
  BddEnc_print_bdd_end(enc);
  EXPECT_EQ(printed(), "a = TRUE\nb = TRUE\nb = FALSE\nFALSE\n");
  BddEnc_print_set_of_trans_models(enc, none, out);
  EXPECT_NE(printed().find("-- The BDD is the constant 0\n"), std::string::npos);
  for (bdd_ptr f : {s1, s2, none}) bdd_free(dd, f);
  NodeList_destroy(symbols);
}

TEST_F(BddEncSets, TransitionModelsCoverTheRelation)
{
  node_ptr s = var("s");
  SymbLayer_declare_state_var(m, s, bool_type());
  commit("m");
  SymbTable_set_default_layers_class_name(st, "Model Class");
  // The default class has its name by now; the layer is added with a null class name, before
  // anything is printed.
  SymbTable_layer_add_to_class(st, "m", nullptr);
  // Of the four pairs of s and next(s), two satisfy the relation: both true or both false.
  bdd_ptr trans = to_bdd(node(IFF, s, next(s)));
  BddEnc_print_set_of_trans_models(enc, trans, out);
  const std::string text = printed();
  EXPECT_NE(text.find("s = TRUE\tnext(s) = TRUE\t\n"), std::string::npos) << text;
  EXPECT_NE(text.find("s = FALSE\tnext(s) = FALSE\t\n"), std::string::npos) << text;
  // Each model takes one line, so two line ends rule out a repeated model or a pair where s
  // changes.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  bdd_free(dd, trans);
}

TEST_F(BddEncSets, PrimeImplicantsListSymbolValuesInReverseOrder)
{
  node_ptr a = var("a"), b = var("b"), w = var("w");
  SymbLayer_declare_state_var(m, a, bool_type());
  SymbLayer_declare_state_var(m, b, bool_type());
  commit("m");
  array_t *layers = array_do_alloc(sizeof(const char *), 1);
  array_insert_last(const char *, layers, "m");
  // The conjunction of two literals is its own only prime implicant, hence one entry in the array.
  bdd_ptr f = all_of({a, b});
  array_t *primes = BddEnc_ComputePrimeImplicants(enc, layers, f);
  ASSERT_EQ(array_size(primes), 1);
  node_ptr l = array_fetch(node_ptr, primes, 0);
  std::vector<std::string> pairs;
  // Each element is a pair of symbol and value. They are copied to strings here because the list
  // is freed below.
  for (node_ptr p = l; p != nullptr; p = cdr(p)) pairs.push_back(show(car(car(p))) + "=" + show(cdr(car(p))));
  // Variables are listed once with all variables and once with the state
  // variables.
  EXPECT_EQ(pairs, (std::vector<std::string>{"b=TRUE", "a=TRUE", "b=TRUE", "a=TRUE"}));
  free_list(nodes, l);
  array_free(primes);
  bdd_free(dd, f);

  SymbLayer_declare_state_var(layer("n"), w, word_type(2));
  commit("n");
  // w is looked at only through its layer, so "n" joins the array before the call that has to
  // fail.
  array_insert_last(const char *, layers, "n");
  bdd_ptr g = to_bdd(node(EQUAL, w, word(1, 2)));
  EXPECT_TRUE(fails([&] { (void)BddEnc_ComputePrimeImplicants(enc, layers, g); }));
  EXPECT_NE(err().find("BddEnc_ComputePrimeImplicants: words not yet handled\n"), std::string::npos) << err();
  bdd_free(dd, g);
  array_free(layers);
}

TEST_F(BddEncSets, DumpsLabelEachGraphOfAWord)
{
  node_ptr w = var("w"), b = var("b");
  // Width 12 makes the indices run from 0 to 11, so labels with one and with two digits are both
  // covered.
  SymbLayer_declare_state_var(m, w, word_type(12));
  SymbLayer_declare_state_var(m, b, bool_type());
  commit("m");
  FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(BddEnc_dump_expr(enc, w, "w", 1, f), 0);
  const std::string dot = FrameworkEnv::read_file(f);
  for (int i : {0, 9, 10, 11}) EXPECT_NE(dot.find("w[" + std::to_string(i) + "]"), std::string::npos) << i;
  // Index 0 is written without padding, and the labels stop at 11, one short of the width.
  EXPECT_EQ(dot.find("w[00]"), std::string::npos);
  EXPECT_EQ(dot.find("w[12]"), std::string::npos);
  EXPECT_NE(dot.find("w.11"), std::string::npos) << "inputs named by their variables";
  std::fclose(f);

  f = std::tmpfile();
  EXPECT_EQ(BddEnc_dump_expr(enc, b, "b", 2, f), 0);
  EXPECT_NE(FrameworkEnv::read_file(f).find("b"), std::string::npos);
  std::fclose(f);
  // An ill-typed expression is refused.
  f = std::tmpfile();
  // Adding a Boolean to a word has no type, so the call returns 1 rather than 0 and reports the
  // reason on the error stream.
  EXPECT_EQ(BddEnc_dump_expr(enc, node(PLUS, b, w), "x", 1, f), 1);
  EXPECT_NE(err().find("Type of expression is not correct\n"), std::string::npos) << err();
  std::fclose(f);
}

}  // namespace
}  // namespace qorvy_test
