// Strongly connected components of an automaton's nodes (Kosaraju's two
// passes, iterative) and the SFTS encoding of an alternating automaton: a
// Miyano-Hayashi encoding with obligations only for the nodes on cycles of
// two or more nodes, counters for weak non-accepting self-loops. Also the
// command abw_print_smv_new.
#include "addons/sugar/sugarSfts.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "addons/sugar/sugarAbw.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"

namespace {

bool is_accepting(Sugar_Automaton_ptr a, const SugarNode *n)
{
  return std::find(a->accepting.begin(), a->accepting.end(), n) != a->accepting.end();
}

void *const kMark = reinterpret_cast<void *>(1);

}  // namespace

// The aux mark changes meaning between the passes: in the first, non-null means already visited;
// in the second, non-null means not yet placed in a component. in_edges must mirror out_edges,
// since the second pass walks only the former. With edges A to B, A to C and B to A, taken in that
// order from A, the finishing order is B, C, A; the backward pass from A then collects A and B as
// one component, and C stands alone.
SugarSccClasses *SugarAutomatonFindSCCs(Sugar_Automaton_ptr a)
{
  SugarSccClasses *c = new SugarSccClasses();
  for (SugarNode *n : a->nodes) n->aux = nullptr;
  // First pass: finishing order over the edges forward, with an explicit
  // stack of (node, edge index, target index).
  std::vector<SugarNode *> finished;
  // e and t record where the scan of n's edges stopped, so a node resumes there once the nodes
  // pushed above it are done; a long chain then uses heap memory and not call depth.
  struct Frame {
    SugarNode *n;
    size_t e, t;
  };
  for (SugarNode *start : a->nodes) {
    if (start->aux != nullptr) continue;
    std::vector<Frame> stack{{start, 0, 0}};
    start->aux = kMark;
    while (!stack.empty()) {
      // f refers into the vector, which the push_back below may reallocate, so f.t is advanced
      // before the push and f is not used after it.
      Frame &f = stack.back();
      if (f.e < f.n->out_edges.size()) {
        SugarEdge *e = f.n->out_edges[f.e];
        if (f.t < e->targets.size()) {
          SugarNode *t = e->targets[f.t++];
          if (t->aux == nullptr) {
            t->aux = kMark;
            stack.push_back({t, 0, 0});
          }
        } else {
          ++f.e;
          f.t = 0;
        }
        continue;
      }
      finished.push_back(f.n);
      stack.pop_back();
    }
  }
  // Second pass over the edges backward, latest finished first.
  for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
    SugarNode *root = *it;
    if (root->aux == nullptr) continue;
    std::vector<SugarNode *> component;
    std::vector<SugarNode *> work{root};
    root->aux = nullptr;
    while (!work.empty()) {
      SugarNode *n = work.back();
      work.pop_back();
      component.push_back(n);
      for (SugarEdge *e : n->in_edges)
        if (e->source->aux != nullptr) {
          // Unmarked when queued rather than when taken out, so a node with several edges into the
          // component enters work once.
          e->source->aux = nullptr;
          work.push_back(e->source);
        }
    }
    if (component.size() >= 2) {
      c->strong.insert(c->strong.end(), component.begin(), component.end());
      continue;
    }
    SugarNode *n = component[0];
    // Only a self-loop lets a run stay for ever at a node that is alone in its component. A lone
    // non-accepting node without one therefore goes to weak_accepting: a path passes it at most
    // once, and it needs no counter.
    bool self = false;
    for (SugarEdge *e : n->in_edges) self = self || e->source == n;
    if (!is_accepting(a, n) && self) c->weak_nonaccepting.push_back(n);
    else c->weak_accepting.push_back(n);
  }
  for (SugarNode *n : a->nodes) n->aux = nullptr;
  return c;
}

// Only kind 2 selects qR and only next equal to 1 adds the wrapper; other values fall back to qL
// and the plain name. Number 100, id 7, kind 2 and next 1 give next(qR_100_7).
char *SugarCreateSTFSStateVariableString(SugarNode *node, int number, int kind, int next)
{
  std::string s = std::string(kind == 2 ? "qR" : "qL") + "_" + std::to_string(number) + "_" + std::to_string(node->id);
  if (next == 1) s = "next(" + s + ")";
  return util_strsav(s.c_str());
}

namespace {

std::string name(SugarNode *n, int number, int kind, int next)
{
  char *t = SugarCreateSTFSStateVariableString(n, number, kind, next);
  std::string s = t;
  free(t);
  return s;
}

// Joins the literals with &, so a and a negated b become a & !b. A literal without an atom is a
// constant, TRUE or, when negated, FALSE. An empty cube gives empty text, so a caller that puts
// conjuncts after the label relies on at least one literal.
std::string label_text(SugarCube l)
{
  std::string s;
  for (size_t i = 0; i < l.size(); ++i) {
    if (i > 0) s += " & ";
    if (l[i].atom == nullptr) s += l[i].negated ? "FALSE" : "TRUE";
    else s += (l[i].negated ? "!" : "") + std::string(l[i].atom);
  }
  return s;
}

void sort_by_id(std::vector<SugarNode *> &v)
{
  std::sort(v.begin(), v.end(), [](const SugarNode *x, const SugarNode *y) { return x->id < y->id; });
}

bool in(const std::vector<SugarNode *> &v, const SugarNode *n) { return std::find(v.begin(), v.end(), n) != v.end(); }

}  // namespace

// The mode decides how runs are kept from looping for ever on non-accepting nodes. Mode 2 gives
// each such node an R variable; modes 1 and 3 give the lone self-looping ones a counter instead,
// one shared enumeration in mode 1 and a boolean each in mode 3; mode 4 uses the components but no
// counters; mode 5 chooses by size. init_mode 1 adds the strict constraints, 2 writes looser
// initial states, and other values write no INIT.
int CreateSFTSSMVFile(Sugar_Automaton_ptr a, int number, int mode, int init_mode, int ltl, int unused, FILE *out)
{
  (void)unused;
  if (mode < 1 || mode > 5) return 1;
  std::vector<SugarNode *> wn, wa, sn, sa;
  bool counters_split = false, counter_enum = false;
  if (mode == 2) {
    for (SugarNode *n : a->nodes) (is_accepting(a, n) ? sa : sn).push_back(n);
  } else {
    SugarSccClasses *c = SugarAutomatonFindSCCs(a);
    // In mode 5, 13 lone self-looping non-accepting nodes still go to sn, while 14 switch to one
    // boolean counter each.
    const bool weak = mode == 1 || mode == 3 || (mode == 5 && c->weak_nonaccepting.size() > 13);
    for (SugarNode *n : c->strong) (is_accepting(a, n) ? sa : sn).push_back(n);
    if (weak) {
      wn = c->weak_nonaccepting;
      wa = c->weak_accepting;
      counter_enum = mode == 1;
      counters_split = mode != 1;
    } else {
      sn.insert(sn.end(), c->weak_nonaccepting.begin(), c->weak_nonaccepting.end());
      sa.insert(sa.end(), c->weak_accepting.begin(), c->weak_accepting.end());
    }
    delete c;
  }
  for (auto *v : {&wn, &wa, &sn, &sa}) sort_by_id(*v);
  auto L = [&](SugarNode *n, int next) { return name(n, number, 1, next); };
  auto R = [&](SugarNode *n, int next) { return name(n, number, 2, next); };
  std::fprintf(out, "\n--state encoding statistics\n--Total:%i\n--Q_WN:%i\n--Q_WA:%i\n--Q_SN:%i\n--Q_SA:%i\n\n",
               (int)a->nodes.size(), (int)wn.size(), (int)wa.size(), (int)sn.size(), (int)sa.size());
  std::fprintf(out, "\n--variables for states in L and R:\n");
  std::fprintf(out, "\n--variables of states only in L\n");
  for (auto *v : {&wn, &wa, &sa})
    for (SugarNode *n : *v) std::fprintf(out, "VAR %s : boolean;\n", L(n, 0).c_str());
  std::fprintf(out, "\n--variables of states in L and R\n");
  for (SugarNode *n : sn) {
    std::fprintf(out, "VAR %s : boolean;\n", L(n, 0).c_str());
    std::fprintf(out, "VAR %s : boolean;\n", R(n, 0).c_str());
  }
  if (!wn.empty()) {
    if (counter_enum) {
      // z stands for no node and is the strict initial value; ids 3 and 5 give { z , 3 , 5 }.
      // Later constraints compare the counter with these ids, so they must be distinct.
      std::fprintf(out, "\n--Counter Variable\nVAR counter_%i : { z ", number);
      for (SugarNode *n : wn) std::fprintf(out, ", %i ", n->id);
      std::fprintf(out, "};\n");
    } else if (counters_split) {
      std::fprintf(out, "\n--Splitted Counter Variables\n");
      for (SugarNode *n : wn) std::fprintf(out, "VAR counter_%i_%i : boolean;\n", number, n->id);
    }
  }
  if (sn.empty()) {
    // Defined even without obligations, because the fairness part below names it unconditionally.
    std::fprintf(out, "\nDEFINE __Rempty__%i := TRUE;\n\n", number);
  } else {
    std::fprintf(out, "\nDEFINE __Rempty__%i := (", number);
    for (size_t i = 1; i < sn.size(); ++i) std::fprintf(out, "(");
    std::fprintf(out, "!%s", R(sn[0], 0).c_str());
    for (size_t i = 1; i < sn.size(); ++i) std::fprintf(out, ") & !%s", R(sn[i], 0).c_str());
    std::fprintf(out, ");\n\n");
  }
  // The edges of q, each target by its next-state name.
  auto edges = [&](SugarNode *q, bool obligations, bool counters) {
    // A node without edges cannot be active: the implication around this text becomes q -> FALSE.
    if (q->out_edges.empty()) {
      std::fprintf(out, "FALSE");
      return;
    }
    bool first = true;
    for (SugarEdge *e : q->out_edges) {
      std::fprintf(out, first ? "(" : " | (");
      first = false;
      std::fprintf(out, "%s", label_text(e->label).c_str());
      for (SugarNode *t : e->targets) {
        // A counter's next value is left unconstrained, so it may be picked freely, and fairness
        // asks that it point at q infinitely often. At those steps the self-loop is barred, which
        // forces a run to leave q. For id 3, label p and number 100 in mode 1 the loop reads (p &
        // (counter_100 != 3) & next(qL_100_3)).
        if (counters && t == q) {
          if (counter_enum) std::fprintf(out, " & (counter_%i != %i)", number, q->id);
          else if (counters_split) std::fprintf(out, " & (!counter_%i_%i)", number, q->id);
        }
        // An obligation follows the edge into sn as R; a target outside sn is written as L, which
        // ends the obligation there.
        std::fprintf(out, " & %s", (obligations && in(sn, t) ? R(t, 1) : L(t, 1)).c_str());
      }
      std::fprintf(out, ")");
    }
  };
  const std::pair<const char *, std::vector<SugarNode *> *> classes[] = {
      {"Q_WN", &wn}, {"Q_WA", &wa}, {"Q_SA", &sa}, {"Q_SN", &sn}};
  for (const auto &cl : classes) {
    std::fprintf(out, "\n--T_LC for %s\n", cl.first);
    for (SugarNode *q : *cl.second) {
      std::fprintf(out, "TRANS(%s -> (", L(q, 0).c_str());
      edges(q, false, cl.second == &wn);
      std::fprintf(out, "))\n");
    }
  }
  std::fprintf(out, "\n--T_I\n");
  // Keeps the owed nodes among the active ones from the second state on; at the start, strict mode
  // has R empty.
  for (SugarNode *q : sn) std::fprintf(out, "TRANS((%s) -> (%s))\n", R(q, 1).c_str(), L(q, 1).c_str());
  std::fprintf(out, "\n--T_F\n");
  // When nothing is owed, the next active sn nodes all become owed. Together with T_I this makes
  // the next R equal the next L on sn, so a new round of obligations starts.
  for (SugarNode *q : sn)
    std::fprintf(out, "TRANS(__Rempty__%i -> ((%s) -> (%s)))\n", number, L(q, 1).c_str(), R(q, 1).c_str());
  std::fprintf(out, "\n--T_N\n");
  for (SugarNode *q : sn) {
    std::fprintf(out, "TRANS(!__Rempty__%i -> (%s -> (", number, R(q, 0).c_str());
    edges(q, true, false);
    std::fprintf(out, ")))\n");
  }
  // The forward constraints are implications and let extra nodes be active. Here a node may be
  // active next only if one of its sources is active now; one without incoming edges would print
  // an empty disjunction and is passed over.
  if (init_mode == 1) {
    std::fprintf(out, "\n--Encode preimage function as we are strict\n\n");
    for (const auto &cl : classes) {
      std::fprintf(out, "\n--%s\n", cl.first);
      for (SugarNode *q : *cl.second) {
        if (q->in_edges.empty()) continue;
        std::fprintf(out, "TRANS(%s -> (", L(q, 1).c_str());
        for (size_t i = 0; i < q->in_edges.size(); ++i)
          std::fprintf(out, i == 0 ? "%s" : " | %s", L(q->in_edges[i]->source, 0).c_str());
        std::fprintf(out, "))\n");
      }
    }
  }
  // Initial terms: sorted, without repeats, absorbed by their subsets.
  for (SugarTerm &t : a->initial) {
    // std::unique removes only neighbouring repeats and std::includes needs sorted ranges, so the
    // sort comes first.
    sort_by_id(t);
    t.erase(std::unique(t.begin(), t.end()), t.end());
  }
  std::vector<bool> dropped(a->initial.size(), false);
  // Read as a plain conjunction, a term that contains another adds nothing to the disjunction: {1}
  // drops {1, 2}. Of equal terms the first stays, because a dropped term no longer drops others.
  for (size_t e = 0; e < a->initial.size(); ++e) {
    if (dropped[e]) continue;
    for (size_t r = 0; r < a->initial.size(); ++r) {
      if (r == e || dropped[r]) continue;
      if (std::includes(a->initial[r].begin(), a->initial[r].end(), a->initial[e].begin(), a->initial[e].end(),
                        [](const SugarNode *x, const SugarNode *y) { return x->id < y->id; }))
        dropped[r] = true;
    }
  }
  SugarTermArray kept;
  for (size_t e = 0; e < a->initial.size(); ++e)
    if (!dropped[e]) kept.push_back(a->initial[e]);
  a->initial = kept;
  std::fprintf(out, "\n--Initial values:\n\n");
  if (init_mode == 1 || init_mode == 2) {
    if (init_mode == 1) {
      // Starting with nothing owed, the first step loads R from the successors of the initial
      // nodes. With sn empty the name is the constant TRUE and needs no INIT.
      if (!sn.empty()) std::fprintf(out, "INIT __Rempty__%i;\n", number);
      if (!wn.empty()) {
        if (counter_enum) std::fprintf(out, "INIT counter_%i = z;\n", number);
        else if (counters_split)
          for (SugarNode *n : wn) std::fprintf(out, "INIT !counter_%i_%i;\n", number, n->id);
      }
    }
    std::fprintf(out, "INIT (");
    bool first = true;
    for (const SugarTerm &t : a->initial) {
      std::fprintf(out, first ? "(" : " | (");
      first = false;
      bool sep = false;
      if (init_mode == 1) {
        // Strict mode fixes every L variable: with nodes 1, 2, 3 and term {1, 3}, node 2 is
        // written negated. Otherwise only the term's nodes are named and the rest stay free.
        for (SugarNode *n : a->nodes) {
          std::fprintf(out, sep ? " & " : "");
          sep = true;
          if (in(t, n)) std::fprintf(out, "%s", L(n, 0).c_str());
          else std::fprintf(out, "(!%s)", L(n, 0).c_str());
        }
      } else {
        for (SugarNode *n : t) {
          std::fprintf(out, sep ? " & " : "");
          sep = true;
          std::fprintf(out, "%s", L(n, 0).c_str());
        }
      }
      std::fprintf(out, ")");
    }
    std::fprintf(out, ");\n");
  }
  std::fprintf(out, "\n--Fairness constraints:\n\n");
  if (ltl == 0) {
    std::fprintf(out, "FAIRNESS __Rempty__%i;\n", number);
    for (SugarNode *n : wn) {
      if (counter_enum) std::fprintf(out, "FAIRNESS counter_%i=%i;\n", number, n->id);
      else if (counters_split) std::fprintf(out, "FAIRNESS (counter_%i_%i);\n", number, n->id);
    }
  } else {
    // Negated, so a counterexample to the specification is a run that meets all the acceptance
    // conditions.
    std::fprintf(out, "LTLSPEC\n  !(\n   (G F __Rempty__%i)", number);
    for (SugarNode *n : wn) {
      std::fprintf(out, " &\n");
      if (counter_enum) std::fprintf(out, "   (G F (counter_%i=%i))", number, n->id);
      else if (counters_split) std::fprintf(out, "   (G F (counter_%i_%i))", number, n->id);
    }
    std::fprintf(out, "\n   );\n");
  }
  return 0;
}

namespace {

int UsagePrintABWSMVNew(StreamMgr_ptr s)
{
  static const char *const lines[] = {
      "\nUsage: abw_print_smv_new -o file_in -v vfile [-d file_out | -s | -n | -h]\n",
      "  -h \t\tPrints the command usage.\n",
      "  -o file reads abw from file \n",
      "  -v file reads abw labels. An SMV file containing only var declaration\n",
      "  -l LT file dumps symbolic problem to file \n",
      "  -d file dumps symbolic problem to file \n",
      "  -s file split TR_Rnonempty, irrelevant if -n is given\n",
      "  -n symbolic problem is the encoding of the nbw explicitely obtained from the nbw \n",
  };
  for (const char *l : lines) StreamMgr_print_error(s, "%s", l);
  return 1;
}

// Closes the file on whichever return is taken. The stream manager's own stream is not put in
// here, so it stays open.
struct FileHold {
  FILE *f = nullptr;
  ~FileHold()
  {
    if (f != nullptr) std::fclose(f);
  }
};

}  // namespace

int ABW_CommandPrintSMVNew(TamrixEnv_ptr env, int argc, char **argv)
{
  const clock_t start = clock();
  StreamMgr_ptr s = (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER);
  ErrorMgr_ptr em = (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER);
  int mode = 3, init_mode = 1, ltl = 0;
  std::string in_name, vname, out_name;
  bool have_in = false, have_v = false, have_out = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hsnlo:d:v:m:z:")) != EOF) {
    switch (c) {
      case 'h': return UsagePrintABWSMVNew(s);
      case 'o': in_name = util_optarg; have_in = true; break;
      case 'v': vname = util_optarg; have_v = true; break;
      case 'd': out_name = util_optarg; have_out = true; break;
      case 'l': ltl = 1; break;
      case 'm':
      case 'z': {
        int v = 0;
        if (util_str2int(util_optarg, &v) != 0) {
          ErrorMgr_error_invalid_number(em, util_optarg);
          return 1;
        }
        (c == 'm' ? mode : init_mode) = v;
        break;
      }
      case 'n':
      case 's': StreamMgr_print_error(s, "Warning: option -%c is ignored\n", c); break;
      default: return 0;
    }
  }
  if (argc != util_optind) {
    StreamMgr_print_error(s, "You specified one or more invalid options.\n\n");
    return 0;
  }
  if (!have_in || !have_v) return UsagePrintABWSMVNew(s);
  if (mode < 1 || mode > 5) {
    StreamMgr_print_error(s, "abw_print_smv_new: mode %d is not one of 1 to 5\n", mode);
    return 1;
  }
  FileHold in, outf, vf;
  in.f = std::fopen(in_name.c_str(), "r");
  if (in.f == nullptr) {
    StreamMgr_print_error(s, "Unable to open file %s\n", in_name.c_str());
    return 1;
  }
  FILE *out = StreamMgr_get_output_stream(s);
  if (have_out) {
    outf.f = std::fopen(out_name.c_str(), "w");
    if (outf.f == nullptr) {
      StreamMgr_print_error(s, "Unable to open file %s\n", out_name.c_str());
      return 1;
    }
    out = outf.f;
  }
  vf.f = std::fopen(vname.c_str(), "rb");
  if (vf.f == nullptr) {
    StreamMgr_print_error(s, "Unable to open file %s\n", vname.c_str());
    return 1;
  }
  struct AutHold {
    Sugar_Automaton_ptr a = nullptr;
    ~AutHold()
    {
      if (a != nullptr) Sugar_AutomatonFree(a);
    }
  } aut;
  aut.a = ABW_ReadFromFile(env, in.f, in_name.c_str());
  StreamMgr_print_error(s, "The ABW:\n");
  Sugar_AutomatonPrint(aut.a, s, 5);
  // The declarations are copied byte for byte ahead of the encoding, which uses label atoms
  // without declaring them.
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof(buf), vf.f)) > 0) std::fwrite(buf, 1, got, out);
  std::fprintf(out, "\n\n");
  CreateSFTSSMVFile(aut.a, 100, mode, init_mode, ltl, 0, out);
  std::fflush(out);
  StreamMgr_print_output(s, "\nDEBUG: automatontime: %.4f\n", (double)(clock() - start) / CLOCKS_PER_SEC);
  return 0;
}
