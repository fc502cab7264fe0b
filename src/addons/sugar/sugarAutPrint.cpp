// The automaton of a PSL property as text: the compact form
// (abw_psl_to_aut) and the block-structured aba form of weak alternating
// automata (abw_psl_to_waba), where an edge leads to the conjunction of its
// targets and the edges of one node are alternatives.
#include "addons/sugar/sugarAutPrint.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "addons/sugar/sugarAutomaton.h"
#include "addons/sugar/sugarExpand.h"
#include "addons/sugar/sugarPsl.h"
#include "addons/sugar/sugarTranslate.h"
#include "core/node/node.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslNode.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

// Translates a PSL property into an automaton and writes it as text. Both commands share one
// routine that reads the options, takes the formula from the property database or from the command
// line, generates the automaton and picks a printer. The aba printer below only reads the
// automaton: it groups the edges by source first, because an aba state block has to list its edges
// together. Automata and the output file sit in small holders, so an early return releases them
// too.
void Sugar_AutomatonTamrixPrintWABA(TamrixEnv_ptr env, FILE *file, Sugar_Automaton_ptr a)
{
  (void)env;
  if (a == nullptr) return;
  std::map<int, std::vector<const SugarEdge *>> by_source;
  for (const SugarEdge *e : a->edges) by_source[e->source->id].push_back(e);
  std::fprintf(file, "\naba {\n");
  for (const SugarNode *n : a->nodes) {
    std::fprintf(file, "  state $s%d", n->id);
    bool accepting = false;
    for (const SugarNode *f : a->accepting) accepting = accepting || f->id == n->id;
    auto it = by_source.find(n->id);
    // A node without outgoing edges has no entry in the map and takes the other branch, which
    // gives it itself as its single successor.
    if (it != by_source.end() && !it->second.empty()) {
      std::fprintf(file, accepting ? " accepting {" : " {");
      bool first = true;
      for (const SugarEdge *e : it->second) {
        // A label is a conjunction, so one FALSE literal makes the edge impossible to take.
        // Leaving it out before the separator is written keeps the commas right; if that drops
        // every edge, the block stays empty.
        bool has_false = false;
        for (const SugarLiteral &l : e->label) has_false = has_false || (l.atom == nullptr && l.negated != 0);
        if (has_false) continue;
        std::fprintf(file, first ? "\n   " : ",\n   ");
        first = false;
        bool written = false;
        // Targets and literals form one conjunction: targets 2 and 3 with the label !p give "$s2 &
        // $s3 & ~p".
        for (const SugarNode *t : e->targets) {
          std::fprintf(file, written ? " & $s%d" : "$s%d", t->id);
          written = true;
        }
        // A constant literal writes nothing yet counts for the separator.
        bool earlier_literal = false;
        for (const SugarLiteral &l : e->label) {
          if (l.atom != nullptr)
            std::fprintf(file, "%s%s%s", (written || earlier_literal) ? " & " : "", l.negated ? "~" : "", l.atom);
          earlier_literal = true;
        }
      }
    } else {
      std::fprintf(file, " {\n   $s%d", n->id);
    }
    std::fprintf(file, "\n  };\n");
  }
  // Terms are alternatives split by commas and the nodes inside a term are joined: {0} and {1,2}
  // give "$s0" and then "$s1 & $s2".
  std::fprintf(file, "  initial {");
  bool first = true;
  for (const SugarTerm &t : a->initial) {
    std::fprintf(file, first ? "\n     " : ",\n     ");
    first = false;
    bool firstn = true;
    for (const SugarNode *n : t) {
      std::fprintf(file, "%s$s%d", firstn ? "" : " & ", n->id);
      firstn = false;
    }
  }
  std::fprintf(file, "\n  };\n}\n");
}

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }

// Owns one automaton and frees it when the scope ends. It must not be copied, since two holders
// would free the same automaton.
struct AutHold {
  Sugar_Automaton_ptr a = nullptr;
  ~AutHold()
  {
    if (a != nullptr) Sugar_AutomatonFree(a);
  }
};

void usage_lines(TamrixEnv_ptr env, bool waba)
{
  StreamMgr_ptr s = streams_of(env);
  StreamMgr_print_error(s, waba ? "\nUsage: abw_psl_to_waba [-h | -n idx | -b | -d | -p \"prop\"]\n"
                                : "\nUsage: abw_psl_to_aut [-h | -n idx | -b | -d | -p \"prop\"]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -b generate non-deterministic automaton\n");
  StreamMgr_print_error(s, "  -d generate deterministic automaton; overrides -b\n");
  StreamMgr_print_error(s, "  -p \"prop\" defines the PSL property as prop\n");
  StreamMgr_print_error(s, "  -n i defines the PSL property as the i^th prop in the current model\n");
  if (waba) StreamMgr_print_error(s, "  currently -b and -d are not supported.\n");
}

// The two commands differ only in the driver and the usage.
int psl_print_command(TamrixEnv_ptr env, int argc, char **argv, bool waba)
{
  StreamMgr_ptr streams = streams_of(env);
  PropDb_ptr db = (PropDb_ptr)TamrixEnv_get_value(env, ENV_PROP_DB);
  int idx = -1;
  bool have_prop = false, nondet = false, det = false;
  std::string text, out_name;
  bool have_text = false, have_out = false;
  // The option scanner keeps its position in globals, so a scan left over from an earlier command
  // has to be cleared first.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hdbn:p:o:")) != EOF) {
    switch (c) {
      case 'h': usage_lines(env, waba); return 1;
      case 'b': nondet = true; break;
      case 'd': det = true; break;
      case 'n':
        // -n and -p share have_prop, so giving both, or either one twice, ends with the usage
        // text.
        if (have_prop) {
          usage_lines(env, waba);
          return 1;
        }
        idx = PropDb_get_prop_index_from_string(db, util_optarg);
        if (idx == -1) return 1;
        have_prop = true;
        break;
      case 'p':
        if (have_prop) {
          usage_lines(env, waba);
          return 1;
        }
        text = util_optarg;
        have_text = have_prop = true;
        break;
      case 'o':
        out_name = util_optarg;
        have_out = true;
        break;
      default: return 0;
    }
  }
  if (argc != util_optind) {
    StreamMgr_print_error(streams, "You specified one or more invalid options.\n\n");
    return 0;
  }
  if (!have_prop) return 1;
  // idx is meaningful only when no text was given; have_prop guarantees that one of the two
  // sources is set.
  node_ptr psl = have_text ? psl_get_formula_from_string(env, text.c_str())
                           : Prop_get_expr(PropDb_get_prop_at_index(db, idx));
  if (psl == nullptr) return 1;
  // A CONTEXT node wraps the formula in its right child, and only that child is passed on to the
  // translation.
  if (psl->type == CONTEXT) psl = psl->right;
  // Closed on every way out, the translator's errors included.
  struct FileHold {
    FILE *f = nullptr;
    ~FileHold()
    {
      if (f != nullptr) std::fclose(f);
    }
  } file;
  // Opening the file before the translation makes an unusable name fail before that work is done.
  if (have_out) {
    file.f = std::fopen(out_name.c_str(), "w");
    if (file.f == nullptr) {
      StreamMgr_print_error(streams, "Unable to open file %s\n", out_name.c_str());
      return 1;
    }
  }
  FILE *out = file.f != nullptr ? file.f : StreamMgr_get_output_stream(streams);
  // This runs before generation, so the generator is handed the formula after the forall
  // replicators have been removed.
  psl = PslNode_remove_forall_replicators(env, psl);
  AutHold aut;
  aut.a = Sugar_TamrixAutomatonGenerate(env, psl);
  if (aut.a == nullptr) return 1;
  if (waba) {
    // The compact form goes to the command's output stream even when -o names a file; only the aba
    // form follows -o. Without -o both land on the same stream, compact form first.
    Sugar_AutomatonTamrixPrint(StreamMgr_get_output_stream(streams), aut.a);
    Sugar_AutomatonTamrixPrintWABA(env, out, aut.a);
  } else if (det || nondet) {
    // Both options need the expanded automaton, and the deterministic one is built from it.
    // Testing det first is what lets -d override -b. x and d are freed separately from aut.
    AutHold x;
    x.a = Sugar_AutomatonExpand(aut.a);
    if (det) {
      AutHold d;
      d.a = Sugar_AutomatonDeterministic(x.a);
      Sugar_AutomatonTamrixPrint(out, d.a);
    } else {
      Sugar_AutomatonTamrixPrint(out, x.a);
    }
  } else {
    // Only this path flushes, which changes the automaton in place: FALSE edges and unreachable
    // nodes are gone before it is printed.
    SugarAutomatonFlush(aut.a);
    Sugar_AutomatonTamrixPrint(out, aut.a);
  }
  if (file.f != nullptr) {
    // Buffered output may reach the disk only at the close, so a full disk can first show up here.
    // Clearing file.f right afterwards stops the holder from closing the file a second time.
    const bool failed = std::fclose(file.f) != 0;
    file.f = nullptr;
    if (failed) {
      StreamMgr_print_error(streams, "Unable to write file %s\n", out_name.c_str());
      return 1;
    }
  }
  std::fflush(out);
  return 0;
}

}  // namespace

int ABW_CommandPSLToAut(TamrixEnv_ptr env, int argc, char **argv) { return psl_print_command(env, argc, argv, false); }

int ABW_CommandPSLToWABA(TamrixEnv_ptr env, int argc, char **argv) { return psl_print_command(env, argc, argv, true); }
