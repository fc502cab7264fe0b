// The breakpoint construction of Miyano and Hayashi, done symbolically: L holds
// the active nodes of the alternating automaton, R the active non-accepting
// nodes still owing a visit to an accepting node; the product accepts when R
// is empty infinitely often. Also the module writer and abw_psl_to_smv.
#include "addons/sugar/sugarSmv.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "addons/sugar/sugarExpand.h"
#include "addons/sugar/sugarPsl.h"
#include "addons/sugar/sugarTranslate.h"
#include "core/compile/compile.h"
#include "core/compile/dependency/dependency.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslNode.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

// Process-wide: every encoding of a run gets fresh names.
int automata_counter = 0;

NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }

// A null accumulator means nothing gathered yet, so conj and disj need no neutral element and a
// single term stays bare; the caller decides what an empty result means. Results nest to the left:
// a, b, c give AND(AND(a, b), c).
struct Build {
  NodeMgr_ptr nm;
  node_ptr mk(int t, node_ptr l, node_ptr r = nullptr) { return NodeMgr_find_node(nm, t, l, r); }
  node_ptr conj(node_ptr acc, node_ptr t) { return acc == nullptr ? t : mk(AND, acc, t); }
  node_ptr disj(node_ptr acc, node_ptr t) { return acc == nullptr ? t : mk(OR, acc, t); }
  node_ptr truth() { return mk(TRUE, nullptr); }
  node_ptr next(node_ptr x) { return mk(NEXT, x); }
  node_ptr imply(node_ptr a, node_ptr b) { return mk(IMPLIES, a, b); }
  node_ptr neg(node_ptr a) { return mk(NOT, a); }
};

bool is_accepting(Sugar_Automaton_ptr a, const SugarNode *n)
{
  for (SugarNode *x : a->accepting)
    if (x == n) return true;
  return false;
}

// Repeated calls with the same arguments name the same variable, so constraints built in separate
// places refer to one another: qL, 4 and 7 give qL_4_7.
node_ptr var(TamrixEnv_ptr env, const char *prefix, int counter, int id)
{
  // No length limit: the name is built as a string.
  const std::string name = std::string(prefix) + "_" + std::to_string(counter) + "_" + std::to_string(id);
  return sym_intern(env, name.c_str());
}

// Constants keep values, not nodes, in their child words.
bool has_node_children(int t)
{
  return t != NUMBER && t != TRUE && t != FALSE && t != FAILURE && t != BIT &&
         !(t >= NUMBER_UNSIGNED_WORD && t <= NUMBER_EXP);
}

// Whether every identifier of the label formula f resolves in the table.
bool all_declared(SymbTable_ptr st, node_ptr f, node_ptr context)
{
  // An explicit stack keeps deep formulas off the call stack. A DOT, ARRAY or BIT is resolved as a
  // whole and its children are not visited, since its parts need not be names of their own.
  std::vector<node_ptr> stack{f};
  while (!stack.empty()) {
    node_ptr x = stack.back();
    stack.pop_back();
    if (x == nullptr) continue;
    const int t = node_get_type(x);
    if (t == ATOM || t == DOT || t == ARRAY || t == BIT) {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, x, context);
      if (rs == nullptr || ResolveSymbol_is_undefined(rs)) return false;
      continue;
    }
    if (!has_node_children(t)) continue;
    stack.push_back(cdr(x));
    stack.push_back(car(x));
  }
  return true;
}

}  // namespace

// Unlike var, this leaves out the encoding counter: qL and 7 give qL7, so two automata that share
// node ids share these names.
node_ptr build_statevariable(TamrixEnv_ptr env, int id, const char *prefix)
{
  return sym_intern(env, (std::string(prefix) + std::to_string(id)).c_str());
}

Sugar_Automaton_SMV_ptr Sugar_Automaton_SMVCreate(TamrixEnv_ptr env)
{
  Sugar_Automaton_SMV_ptr s = new Sugar_Automaton_SMV();
  s->env = env;
  s->symbols = NodeList_create();
  return s;
}

// Must be given the environment whose node manager made the lists. Null is accepted, so a holder
// that has given its record away may still call this.
void Sugar_Automaton_SMVFree(TamrixEnv_ptr env, Sugar_Automaton_SMV_ptr smv)
{
  if (smv == nullptr) return;
  NodeMgr_ptr nm = nodes_of(env);
  NodeList_destroy(smv->symbols);
  free_list(nm, smv->L);
  free_list(nm, smv->R);
  free_list(nm, smv->LR);
  // In the choice form F is a conjunction of formula nodes, not a list, and freeing it as list
  // cells would damage other formulas that use them.
  if (!smv->choice_form) free_list(nm, smv->F);
  delete smv;
}

Sugar_Automaton_SMV_ptr Sugar_AutomatonGetSMV(SymbTable_ptr symb_table, Sugar_Automaton_ptr a, int mode)
{
  return Sugar_AutomatonGetSMVInContext(symb_table, a, mode, nullptr);
}

// The transition relation has three parts: T moves the active nodes along their edges; while
// __Rempty__ holds, the next qR variables are loaded from the next qL ones; otherwise E carries
// the obligations along the edges. Mode 1 puts the not-empty guard on the separate edge
// constraints of E, so next(qR -> qL) holds at every step; other modes guard E as a whole. The
// caller owns the result, and a null automaton gives null.
Sugar_Automaton_SMV_ptr Sugar_AutomatonGetSMVInContext(SymbTable_ptr symb_table, Sugar_Automaton_ptr a, int mode,
                                                       node_ptr context)
{
  if (a == nullptr) return nullptr;
  TamrixEnv_ptr env = SymbTable_get_environment(symb_table);
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
  NodeMgr_ptr nm = nodes_of(env);
  Build b{nm};
  const int N = ++automata_counter;
  // Held until filled: an unknown symbol in a label leaves through the
  // error manager.
  SugarSmvHold hold{env, Sugar_Automaton_SMVCreate(env)};
  Sugar_Automaton_SMV_ptr s = hold.s;

  // Label formulas, one per edge, parsed once.
  std::vector<std::pair<SugarEdge *, node_ptr>> labels;
  for (SugarNode *n : a->nodes)
    for (SugarEdge *e : n->out_edges) {
      node_ptr f = get_formula_from_label(env, e->label);
      if (f == nullptr) f = b.truth();
      labels.emplace_back(e, f);
      // Names the model does not declare (the fresh variables of a SONF
      // text that declares them itself) are symbols as they are written.
      if (!all_declared(symb_table, f, context)) {
        // One undeclared name sends the whole label this way: its declared names are also listed
        // as written instead of through their dependencies. Children are pushed right first, so
        // symbols come out in reading order.
        std::vector<node_ptr> stack{f};
        while (!stack.empty()) {
          node_ptr x = stack.back();
          stack.pop_back();
          if (x == nullptr) continue;
          const int t = node_get_type(x);
          if (t == ATOM || t == DOT || t == ARRAY || t == BIT) {
            if (!NodeList_belongs_to(s->symbols, x)) NodeList_append(s->symbols, x);
          } else if (has_node_children(t)) {
            stack.push_back(cdr(x));
            stack.push_back(car(x));
          }
        }
        continue;
      }
      Set_t deps = Formula_GetDependencies(symb_table, f, context);
      struct SetHold {
        Set_t s;
        ~SetHold() { Set_ReleaseSet(s); }
      } deps_hold{deps};
      for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        node_ptr sym = (node_ptr)Set_GetMember(deps, it);
        if (!NodeList_belongs_to(s->symbols, sym)) NodeList_append(s->symbols, sym);
      }
    }
  // By edge in constant time: a long chain has as many edges as nodes.
  std::unordered_map<const SugarEdge *, node_ptr> label_index(labels.begin(), labels.end());
  std::unordered_set<const SugarNode *> accepting_set(a->accepting.begin(), a->accepting.end());
  auto accepting = [&](const SugarNode *n) { return accepting_set.count(n) != 0; };
  auto label_of = [&](SugarEdge *e) {
    auto it = label_index.find(e);
    return it != label_index.end() ? it->second : b.truth();
  };
  for (SugarNode *f : a->accepting) s->F = NodeMgr_cons(nm, var(env, "qL", N, f->id), s->F);

  node_ptr rempty = nullptr;
  for (SugarNode *n : a->nodes) {
    // Accepting nodes owe nothing, so only the others get a qR. Lists grow at the front: node 1,
    // non-accepting, followed by node 2, accepting, gives LR as qL of 2, qL of 1, qR of 1.
    if (!accepting(n)) {
      node_ptr r = var(env, "qR", N, n->id);
      s->R = NodeMgr_cons(nm, r, s->R);
      s->LR = NodeMgr_cons(nm, r, s->LR);
      rempty = b.conj(rempty, b.neg(r));
    }
    node_ptr l = var(env, "qL", N, n->id);
    s->L = NodeMgr_cons(nm, l, s->L);
    s->LR = NodeMgr_cons(nm, l, s->LR);
  }
  // With no qR variable every state is a breakpoint, and acceptance asks nothing beyond an
  // infinite run.
  if (rempty == nullptr) {
    rempty = b.truth();
    StreamMgr_print_output(streams, "-- Set R is empty!!!!\n");
  }

  node_ptr init = nullptr;
  // Terms are alternatives, and the nodes in a term are active together: {1} and {2, 3} give qL of
  // 1, or both qL of 2 and qL of 3. init stays null when nothing is gathered, which the printer
  // writes as FALSE.
  for (const SugarTerm &t : a->initial) {
    node_ptr c = nullptr;
    for (SugarNode *n : t) c = b.conj(c, var(env, "qL", N, n->id));
    if (c != nullptr) init = b.disj(init, c);
  }

  node_ptr rempty_sym = sym_intern(env, ("__Rempty__" + std::to_string(N)).c_str());
  node_ptr T = nullptr;
  node_ptr C = nullptr;
  node_ptr E = nullptr;
  for (SugarNode *n : a->nodes) {
    node_ptr l = var(env, "qL", N, n->id);
    node_ptr ti;
    if (n->out_edges.empty()) {
      ti = b.neg(l);
    } else {
      node_ptr d = nullptr;
      for (SugarEdge *e : n->out_edges) {
        // One edge activates all its targets at once: label p with targets 3 and 4 gives p &
        // next(qL of 3 & qL of 4). An edge without targets asks only for its label, and nothing is
        // left to follow from it.
        node_ptr tg = nullptr;
        for (SugarNode *t : e->targets) tg = b.conj(tg, var(env, "qL", N, t->id));
        d = b.disj(d, tg == nullptr ? label_of(e) : b.mk(AND, label_of(e), b.next(tg)));
      }
      ti = b.imply(l, d);
    }
    T = b.conj(T, ti);
    if (accepting(n)) continue;
    node_ptr r = var(env, "qR", N, n->id);
    // Kept in current-state form here and wrapped in next once after the loop: at a breakpoint
    // each non-accepting node that becomes active starts to owe.
    C = b.conj(C, b.imply(l, r));
    node_ptr gi;
    if (n->out_edges.empty()) {
      gi = b.neg(r);
    } else {
      node_ptr d = nullptr;
      for (SugarEdge *e : n->out_edges) {
        // An accepting target is written as qL, so the obligation ends on reaching it; other
        // targets carry it on as qR.
        node_ptr tg = nullptr;
        for (SugarNode *t : e->targets)
          tg = b.conj(tg, b.next(accepting(t) ? var(env, "qL", N, t->id) : var(env, "qR", N, t->id)));
        d = b.disj(d, b.mk(AND, label_of(e), tg == nullptr ? b.truth() : tg));
      }
      gi = b.imply(r, d);
      if (mode == 1) gi = b.imply(b.neg(rempty_sym), gi);
    }
    E = b.mk(AND, E == nullptr ? gi : b.mk(AND, E, gi), b.next(b.imply(r, l)));
  }
  if (T == nullptr) T = b.truth();
  node_ptr NC = C == nullptr ? b.truth() : b.next(C);
  if (E == nullptr) E = b.truth();
  // For a single non-accepting node with label p looping to itself, mode 1 gives qL -> (p &
  // next(qL)), Rempty -> next(qL -> qR), !Rempty -> (qR -> (p & next(qR))) and next(qR -> qL).
  // Once qL holds at a breakpoint, qR holds from the next step on, so Rempty does not return and
  // the run is rejected.
  node_ptr tlr = mode == 1 ? b.mk(AND, T, b.mk(AND, b.imply(rempty_sym, NC), E))
                           : b.mk(AND, T, b.mk(AND, b.imply(rempty_sym, NC), b.imply(b.neg(rempty_sym), E)));
  // This only warns; the encoding is still returned. Without accepting nodes, obligations can end
  // only through edges that have no targets.
  if (a->accepting.empty()) {
    for (int i = 0; i < 4; ++i)
      StreamMgr_print_output(streams, "-- WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!!\n");
    for (int i = 0; i < 4; ++i) StreamMgr_print_output(streams, "-- The set of accepting states is empty!!!!!\n");
    for (int i = 0; i < 4; ++i)
      StreamMgr_print_output(streams, "-- WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!!\n");
  }
  s->I = init;
  s->Rempty = rempty;
  s->Rempty_symbol = rempty_sym;
  s->T = T;
  s->TLR = tlr;
  hold.s = nullptr;
  return s;
}

namespace {

// Process-wide, like the encoding counter: choice variables never repeat.
int psl_index = 0;

// Compares literal by literal in order, so a & b and b & a count as different and land in
// different groups. Atoms are compared by text, and two null atoms match when their signs do.
bool same_label(SugarCube x, SugarCube y)
{
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i].negated != y[i].negated) return false;
    if ((x[i].atom == nullptr) != (y[i].atom == nullptr)) return false;
    if (x[i].atom != nullptr && std::strcmp(x[i].atom, y[i].atom) != 0) return false;
  }
  return true;
}

}  // namespace

// There are no obligation variables here: a node with two or more edges gets a choice variable
// whose value selects the edge. The fields are filled differently from the counter form: R lists
// only the choice declarations, LR mixes them with the node variables, F is a conjunction, TLR
// covers all nodes and T only the accepting ones.
Sugar_Automaton_SMV_ptr Sugar_AutomatonGetSMVD(TamrixEnv_ptr env, Sugar_Automaton_ptr a)
{
  if (a == nullptr) return nullptr;
  NodeMgr_ptr nm = nodes_of(env);
  Build b{nm};
  SugarSmvHold hold{env, Sugar_Automaton_SMVCreate(env)};
  Sugar_Automaton_SMV_ptr s = hold.s;
  s->choice_form = true;
  auto loc = [&](const SugarNode *n) { return build_statevariable(env, n->id, "qL"); };

  for (SugarNode *n : a->nodes) s->L = NodeMgr_cons(nm, loc(n), s->L);
  node_ptr F = nullptr;
  for (SugarNode *f : a->accepting) F = F == nullptr ? loc(f) : b.mk(AND, loc(f), F);
  s->F = F;
  node_ptr rempty = nullptr;
  // Here the conjunction negates the qL of the accepting nodes, where the other encoding negates
  // the qR of the non-accepting ones.
  for (SugarNode *n : a->nodes)
    if (is_accepting(a, n)) rempty = b.conj(rempty, b.neg(loc(n)));
  s->Rempty = rempty != nullptr ? rempty : b.truth();
  node_ptr init = nullptr;
  for (const SugarTerm &t : a->initial) {
    node_ptr c = nullptr;
    for (SugarNode *n : t) c = b.conj(c, loc(n));
    if (c != nullptr) init = b.disj(init, c);
  }
  s->I = init;

  node_ptr tlr = nullptr, t_acc = nullptr;
  for (SugarNode *n : a->nodes) {
    // Groups of equal labels in order of first appearance, each group's
    // edges in reverse out_edges order.
    std::vector<std::vector<SugarEdge *>> groups;
    for (SugarEdge *e : n->out_edges) {
      bool placed = false;
      for (auto &g : groups)
        if (same_label(g.front()->label, e->label)) {
          g.insert(g.begin(), e);
          placed = true;
          break;
        }
      if (!placed) groups.push_back({e});
    }
    const int n_edges = (int)n->out_edges.size();
    node_ptr choice = nullptr;
    s->LR = NodeMgr_cons(nm, loc(n), s->LR);
    if (n_edges >= 2) {
      choice = sym_intern(env, ("_psldet_psl_" + std::to_string(psl_index++)).c_str());
      node_ptr decl = b.mk(COLON, choice, b.mk(NUMBER, NODE_FROM_INT(n_edges)));
      s->R = NodeMgr_cons(nm, decl, s->R);
      s->LR = NodeMgr_cons(nm, decl, s->LR);
    }
    // The disjunction starts from FALSE, so a node without edges yields qL -> FALSE and cannot be
    // active.
    node_ptr d = b.mk(FALSE, nullptr);
    // Numbers run down from the edge count across the groups. Edges labelled a, b, a form the
    // groups {third, first} and {second}, so the third edge gets 3, the first 2 and the second 1.
    int m = n_edges;
    for (const auto &g : groups)
      for (SugarEdge *e : g) {
        node_ptr label = get_formula_from_label(env, e->label);
        if (label == nullptr) label = b.truth();
        if (choice != nullptr) label = b.mk(AND, label, b.mk(EQUAL, choice, b.mk(NUMBER, NODE_FROM_INT(m--))));
        node_ptr tg = nullptr;
        for (SugarNode *t : e->targets) tg = b.conj(tg, loc(t));
        d = b.mk(OR, d, tg == nullptr ? label : b.mk(AND, label, b.next(tg)));
      }
    node_ptr ti = b.imply(loc(n), d);
    tlr = b.conj(tlr, ti);
    if (is_accepting(a, n)) t_acc = b.conj(t_acc, ti);
  }
  s->TLR = tlr != nullptr ? tlr : b.truth();
  s->T = t_acc != nullptr ? t_acc : b.truth();
  hold.s = nullptr;
  return s;
}

// Gives each gathered symbol a boolean declaration, whatever type the model has for it, for output
// that must stand on its own.
void Sugar_Automaton_SMVPrintMainHeader(FILE *file, MasterPrinter_ptr printer, Sugar_Automaton_SMV_ptr smv)
{
  std::fprintf(file, "MODULE main \n\n");
  std::fprintf(file, "--variables for symbols: \n");
  for (ListIter_ptr it = NodeList_get_first_iter(smv->symbols); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    std::fprintf(file, "VAR ");
    print_node(printer, file, NodeList_get_elem_at(smv->symbols, it));
    std::fprintf(file, " : boolean;\n");
  }
}

// Expects a record in the counter form: the entries of LR are printed as boolean variables, while
// the choice form's LR also holds declarations with a count.
void Sugar_Automaton_SMVPrintModule(FILE *file, MasterPrinter_ptr printer, Sugar_Automaton_SMV_ptr smv, int ltl,
                                    int header)
{
  if (smv == nullptr) return;
  auto pr = [&](node_ptr n) { print_node(printer, file, n); };
  if (header == 1) Sugar_Automaton_SMVPrintMainHeader(file, printer, smv);
  std::fprintf(file, "\n--variables for L and R: \n");
  for (node_ptr l = smv->LR; l != nullptr; l = cdr(l)) {
    std::fprintf(file, "VAR ");
    pr(car(l));
    std::fprintf(file, " : boolean;\n");
  }
  std::fprintf(file, "\n\n");
  if (smv->Rempty_symbol != nullptr) {
    std::fprintf(file, "DEFINE ");
    pr(smv->Rempty_symbol);
    std::fprintf(file, ":= (");
    pr(smv->Rempty);
    std::fprintf(file, ");\n\n");
  }
  std::fprintf(file, "TRANS ");
  pr(smv->TLR);
  std::fprintf(file, "\n\nINIT ");
  if (smv->I != nullptr) pr(smv->I);
  else std::fprintf(file, "FALSE");
  std::fprintf(file, "\n\n");
  if (smv->Rempty_symbol != nullptr) {
    // Nothing is owed in the first state, so the first step loads qR from the successors of the
    // initial nodes.
    std::fprintf(file, "INIT ");
    pr(smv->Rempty_symbol);
    std::fprintf(file, "\n\n");
    // Both forms make a counterexample stand for an accepted word: here the negated specification
    // fails on a run with infinitely many breakpoints; below, FAIRNESS limits the runs and F FALSE
    // fails on each one left.
    if (ltl == 1) {
      std::fprintf(file, "LTLSPEC ! G F (");
      pr(smv->Rempty_symbol);
      std::fprintf(file, ") \n\n");
    } else {
      std::fprintf(file, "FAIRNESS ");
      pr(smv->Rempty_symbol);
      std::fprintf(file, " \n\nLTLSPEC F FALSE  \n\n");
    }
  }
}

namespace {

int psl_to_smv_usage(StreamMgr_ptr s)
{
  static const char *const lines[] = {
      "\nUsage: abw_psl_to_smv [-h | -n idx | -b | -s | -l | -o | -p \"prop\"]\n",
      "  -h \t\tPrints the command usage.\n",
      "  -b generate non-deterministic automaton\n",
      "  -p \"prop\" defines the PSL property as prop\n",
      "  -n i defines the PSL property as the i^th prop in the current model\n",
      "  -o file_name file to dump the problem\n",
      "  -l dumps LTL file problem\n",
      "  -s split TR_Rnonempty, irrelevant if -n is given\n",
  };
  for (const char *l : lines) StreamMgr_print_error(s, "%s", l);
  return 1;
}

struct FileHold {
  FILE *f = nullptr;
  ~FileHold()
  {
    if (f != nullptr) std::fclose(f);
  }
};

struct AutHold {
  Sugar_Automaton_ptr a = nullptr;
  ~AutHold()
  {
    if (a != nullptr) Sugar_AutomatonFree(a);
  }
};

struct SmvHold {
  TamrixEnv_ptr env;
  Sugar_Automaton_SMV_ptr s = nullptr;
  ~SmvHold() { Sugar_Automaton_SMVFree(env, s); }
};

}  // namespace

// The property comes from either -n or -p, not both. -c adds the main header but only without -b,
// and -s is accepted and changes nothing. The output file is opened only after the formula has
// been obtained, so a property that cannot be read creates no file.
int ABW_CommandPSLToSMV(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
  PropDb_ptr db = (PropDb_ptr)TamrixEnv_get_value(env, ENV_PROP_DB);
  int prop_index = -1;
  std::string text;
  bool have_text = false, have_index = false, ltl = false, header = false, buchi = false;
  std::string out_name;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hcblsn:p:o:")) != EOF) {
    switch (c) {
      case 'h': return psl_to_smv_usage(streams);
      case 'n':
        if (have_index || have_text) return psl_to_smv_usage(streams);
        prop_index = PropDb_get_prop_index_from_string(db, util_optarg);
        if (prop_index == -1) return 1;
        have_index = true;
        break;
      case 'p':
        if (have_index || have_text) return psl_to_smv_usage(streams);
        text = util_optarg;
        have_text = true;
        break;
      case 'o':
        out_name = util_optarg;
        StreamMgr_print_output(streams, "Output to file: %s\n", util_optarg);
        break;
      case 'b': buchi = true; break;
      case 'l': ltl = true; break;
      case 'c': header = true; break;
      case 's': break;
      default: return 0;
    }
  }
  if (argc != util_optind) {
    StreamMgr_print_error(streams, "You specified one or more invalid options.\n\n");
    return 0;
  }
  node_ptr formula = nullptr;
  if (have_text) {
    formula = psl_get_formula_from_string(env, text.c_str());
  } else if (have_index) {
    Prop_ptr p = PropDb_get_prop_at_index(db, prop_index);
    // Only PSL properties have a PSL tree to translate.
    if (Prop_check_type(p, Prop_Psl) != 0) return 1;
    formula = Prop_get_expr(p);
  }
  // Also reached when neither -n nor -p was given.
  if (formula == nullptr) return 1;
  if (formula->type == CONTEXT) formula = formula->right;
  formula = PslNode_remove_forall_replicators(env, formula);

  FileHold file;
  FILE *out = StreamMgr_get_output_stream(streams);
  if (!out_name.empty()) {
    // Opened for appending, so earlier content stays and successive encodings follow each other.
    file.f = std::fopen(out_name.c_str(), "a");
    if (file.f == nullptr) {
      StreamMgr_print_error(streams, "Unable to open file %s\n", out_name.c_str());
      return 1;
    }
    out = file.f;
  }
  AutHold aut;
  aut.a = Sugar_TamrixAutomatonGenerate(env, formula);
  if (buchi) {
    // The old automaton stays in its holder until the expanded one exists, so an early exit in
    // between still frees it.
    Sugar_Automaton_ptr x = Sugar_AutomatonExpand(aut.a);
    Sugar_AutomatonFree(aut.a);
    aut.a = x;
  }
  SmvHold smv{env};
  smv.s = Sugar_AutomatonGetSMV((SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE), aut.a, 1);
  // The record was filled with formula nodes, not automaton pointers, so the automaton can go
  // before printing. The pointer is cleared because the holder would otherwise free it a second
  // time.
  Sugar_AutomatonFree(aut.a);
  aut.a = nullptr;
  MasterPrinter_ptr printer = (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER);
  if (buchi) Sugar_Automaton_SMVPrintModuleBuchi(out, printer, smv.s, ltl ? 1 : 0);
  else Sugar_Automaton_SMVPrintModule(out, printer, smv.s, ltl ? 1 : 0, header ? 1 : 0);
  std::fflush(out);
  return 0;
}
