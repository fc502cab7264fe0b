// Reads LTL formulas in model syntax, one a line, and prints each one's
// simplification by the PSL add-on's LTL rewriter on a line of its own
// ("ERROR" when the line does not parse; a first line "#enum ..." declares
// enumerative variables), so that scripts can prove the two
// equivalent with the model checker.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "addons/sugar/sugar.h"
#include "addons/sugar/sugarLtl.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/utils/ustring.h"
#include <sstream>
#include <vector>
#include "core/node/printers/MasterPrinter.h"
#include "support/framework_env.h"

namespace {

// The reader writes a V b as !(!a U !b); with -v the driver gives the
// rewriter real V nodes, so that its release rules are reached too.
node_ptr releases(NodeMgr_ptr nm, node_ptr f)
{
  if (f == nullptr) return f;
  const int t = node_get_type(f);
  if (t == ATOM || t == NUMBER || t == DOT || t == ARRAY || t == BIT || t == TRUE || t == FALSE) return f;
  if (t == NOT && node_get_type(car(f)) == U && node_get_type(car(car(f))) == NOT &&
      node_get_type(cdr(car(f))) == NOT)
    return NodeMgr_find_node(nm, V, releases(nm, car(car(car(f)))), releases(nm, car(cdr(car(f)))));
  return NodeMgr_find_node(nm, t, releases(nm, car(f)), releases(nm, cdr(f)));
}

// "#enum n=1,2,3 col=red,green": enumerative variables declared the way the
// flattener declares them (values and constants as atoms or numbers).
void declare(TamrixEnv_ptr env, SymbLayer_ptr layer, const std::string &spec)
{
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  UStringMgr_ptr strings = (UStringMgr_ptr)TamrixEnv_get_value(env, ENV_STRING_MGR);
  auto atom = [&](const std::string &t) {
    return NodeMgr_find_node(nm, ATOM, (node_ptr)UStringMgr_find_string(strings, t.c_str()), nullptr);
  };
  std::istringstream words(spec);
  std::string w;
  words >> w;  // "#enum"
  while (words >> w) {
    const size_t eq = w.find('=');
    std::vector<node_ptr> values;
    std::istringstream vs(w.substr(eq + 1));
    std::string v;
    while (std::getline(vs, v, ',')) {
      if (!v.empty() && std::isdigit((unsigned char)v[0])) {
        values.push_back(NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(std::atoi(v.c_str())), nullptr));
      } else {
        values.push_back(atom(v));
        if (SymbLayer_can_declare_constant(layer, atom(v))) SymbLayer_declare_constant(layer, atom(v));
      }
    }
    node_ptr list = nullptr;
    for (auto it = values.rbegin(); it != values.rend(); ++it) list = NodeMgr_find_node(nm, CONS, *it, list);
    SymbLayer_declare_state_var(layer, NodeMgr_find_node(nm, DOT, nullptr, atom(w.substr(0, eq))),
                                SymbType_create(env, SYMB_TYPE_ENUM, list));
  }
}

}  // namespace

int main(int argc, char **argv)
{
  const bool with_v = argc > 1 && std::string(argv[1]) == "-v";
  qorvy_test::FrameworkEnv fw;
  fw.up<qorvy_test::kReaderLayer>();
  TamrixEnv_ptr env = fw.env();
  SugarTamrix_Init(env);
  fw.push_quit(SugarTamrix_Quit);
  SymbTable_ptr st = SymbTable_create(env);
  MasterPrinter_ptr printer = (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER);
  std::string line;
  SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    if (line.rfind("#enum", 0) == 0) {
      declare(env, layer, line);
      continue;
    }
    node_ptr parsed = nullptr;
    int failed = 1;
    const char *words[2] = {"rewrite", line.c_str()};
    node_ptr g = nullptr;
    const bool ran = ErrorMgr_protect(fw.errmgr(), [&] {
      failed = Parser_ReadCmdFromString(env, 2, words, "LTLWFF ", ";\n", &parsed);
      if (failed == 0 && parsed != nullptr) {
        node_ptr f = car(parsed);
        if (with_v) f = releases((NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR), f);
        // As the compilers do: equalities folded first, then the rewriting.
        g = LTL_rewrite_SB00_EH00(st, LTL_simplify_and_equal(st, f));
      }
    });
    if (!ran || failed != 0 || g == nullptr) {
      std::printf("ERROR\n");
      continue;
    }
    char *t = sprint_node(printer, g);
    std::printf("%s\n", t);
    std::free(t);
    std::fflush(stdout);
  }
  SymbTable_destroy(st);
  fw.down();
  return 0;
}
