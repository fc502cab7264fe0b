// The two predicates comparing a declared contract type with an SMV
// symbol's type, on a table of symbols of every kind; the answers worked
// out by hand from the symbols' kinds and value sets.
#include <string>
#include <vector>

#include "../../../core/compile/compile_fixture.h"
#include "addons/kesto/kestoImplementation.h"
#include "addons/virelda/hreltl/hreltl.h"

namespace qorvy_test {
namespace {

class KestoTypePredicates : public CompileEnv {
 protected:
  void SetUp() override
  {
    CompileEnv::SetUp();
    for (const char *c : {"a", "b"}) constant(c);
    i = input("i");
    s = boolean("s");
    f = frozen("f");
    n = integer("n");
    e_sym = declare("e_sym", SYMB_TYPE_ENUM, list({atom("a"), atom("b")}));
    e_mix = declare("e_mix", SYMB_TYPE_ENUM, list({atom("a"), num(1)}));
    e_int = declare("e_int", SYMB_TYPE_ENUM, list({num(1), num(2)}));
    d_in = define("d_in", node(NOT, i));
    d_next = define("d_next", node(NEXT, s));
    d_state = define("d_state", node(NOT, s));
    p_in = var("p_in");
    // Actuals as the reader gives them, flattened on demand.
    SymbLayer_declare_parameter(model, p_in, nullptr, atom("i"));
    p_state = var("p_state");
    SymbLayer_declare_parameter(model, p_state, nullptr, atom("s"));
  }
  node_ptr i, s, f, n, e_sym, e_mix, e_int, d_in, d_next, d_state, p_in, p_state;
};

struct Row {
  const char *what;
  bool parameter;
  int dk, ds;  // indices into the type nodes below
  int symbol;  // index into the symbols
  int expected;
};

TEST_F(KestoTypePredicates, AnswersOnEveryKindOfSymbol)
{
  node_ptr boolean_t = node(BOOLEAN, nullptr);
  node_ptr event_t = Hreltl_find_event_type(env);
  node_ptr integer_t = node(INTEGER, nullptr);
  node_ptr sym_t = node(SCALAR, list({atom("a"), atom("b")}));
  node_ptr mix_t = node(SCALAR, list({atom("a"), num(1)}));
  node_ptr int_t = node(SCALAR, list({num(1), num(2)}));
  node_ptr range_t = node(TWODOTS, num(0), num(3));
  // An SMV enumeration type node other than the declared ones.
  node_ptr smv_enum = NodeMgr_new_node(nodes, SCALAR, list({atom("b"), atom("a")}), nullptr);
  const std::vector<node_ptr> types = {boolean_t, event_t, integer_t, sym_t, mix_t, int_t, range_t, smv_enum};
  enum { B, EV, INT, SYM, MIX, IENUM, RANGE, SMVENUM };
  const std::vector<node_ptr> syms = {i, s, f, n, e_sym, e_mix, e_int, d_in, d_next, d_state, p_in, p_state};
  enum { I, S, F, N, ESYM, EMIX, EINT, DIN, DNEXT, DSTATE, PIN, PSTATE };
  const std::vector<Row> rows = {
      // The same node: the kind of symbol decides.
      {"parameter by a frozen variable", true, B, B, F, 0},
      {"parameter by a module parameter", true, B, B, PIN, 0},
      {"parameter by a state variable", true, B, B, S, 1},
      {"port by a state variable", false, B, B, S, 0},
      {"port by a define", false, B, B, DSTATE, 0},
      {"port by a module parameter", false, B, B, PSTATE, 0},
      {"port by an input variable", false, B, B, I, 1},
      {"port by a frozen variable", false, B, B, F, 1},
      // Event ports: inputs, and what depends on inputs or next values.
      {"event by an input", false, EV, B, I, 0},
      {"event by a define of an input", false, EV, B, DIN, 0},
      {"event by a define of a next value", false, EV, B, DNEXT, 0},
      {"event by a define of the state", false, EV, B, DSTATE, 1},
      {"event by a state variable", false, EV, B, S, 1},
      {"event by a parameter given an input", false, EV, B, PIN, 0},
      {"event by a parameter given a state variable", false, EV, B, PSTATE, 1},
      {"event by a non-Boolean", false, EV, INT, I, 1},
      // Neither integer nor enumeration on the SMV side.
      {"range by a Boolean", false, RANGE, B, S, 2},
      {"enumeration parameter by a Boolean", true, SYM, B, F, 2},
      // Enumerations by class, integers by integer types.
      {"symbolic by symbolic", false, SYM, SMVENUM, ESYM, 0},
      {"symbolic by integers", false, SYM, SMVENUM, EINT, 1},
      {"symbolic by mixed", false, SYM, SMVENUM, EMIX, 1},
      {"mixed by mixed", false, MIX, SMVENUM, EMIX, 0},
      {"mixed by symbolic", false, MIX, SMVENUM, ESYM, 1},
      {"integer enumeration by integers", false, IENUM, SMVENUM, EINT, 0},
      {"integer enumeration by an integer", false, IENUM, INT, N, 0},
      {"integer enumeration by symbolic", false, IENUM, SMVENUM, ESYM, 1},
      {"range by integers", true, RANGE, SMVENUM, EINT, 0},
      {"range by an integer", false, RANGE, INT, N, 0},
      {"range by symbolic", false, RANGE, SMVENUM, ESYM, 1},
      {"Boolean by an enumeration", false, B, SMVENUM, ESYM, 1},
  };
  for (const Row &r : rows) {
    auto fn = r.parameter ? Kesto_is_kesto_parameter_compatible_with_smv_var : Kesto_is_kesto_port_compatible_with_smv_var;
    EXPECT_EQ(fn(types[r.dk], syms[r.symbol], types[r.ds], table()), r.expected) << r.what;
  }
}

}  // namespace
}  // namespace qorvy_test
