// Shared parts of the automata add-on's tests: a started framework with a
// Boolean and a BDD encoding over the model variables a, b, c (bits 1, 2, 4
// of a letter), the PSL automata fixture for its SERE builders, meaning of
// SEREs and automata (sugar_support.h), an evaluator of label expressions
// written here, word acceptance by explicit simulation and an explicit
// subset construction over the concrete letters for language comparisons.
#ifndef QORVY_TESTS_UNIT_ADDONS_AUTOMATA_AUTOMATA_ENV_H
#define QORVY_TESTS_UNIT_ADDONS_AUTOMATA_AUTOMATA_ENV_H

#include <deque>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../sugar/sugar_support.h"
#include "addons/automata/AutomataLabel.h"
#include "addons/automata/AutomataLoc.h"
#include "addons/automata/AutomataManager.h"
#include "addons/automata/Automaton.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/cmd/cmd.h"
#include "core/enc/enc.h"
#include "core/wff/ExprMgr.h"

namespace automata_test {

// Builds a Boolean and a BDD encoded model over three variables for each test and decides
// questions about automata by brute force, so that the library's answers have an independent
// reference. A word is a sequence of letter numbers; running it moves a set of locations, starting
// from the initial one, along the transitions whose labels hold. Word acceptance, bounded language
// tables and the explicit DFA all rest on that one step, and containment and emptiness rest on the
// DFA. The label cache is shared state, emptied at each start of a run.
class AutomataEnv : public sugar_test::SugarEnv {
 protected:
  void SetUp() override
  {
    // The framework comes first because every manager below is fetched from its environment.
    fw.up_started();
    env = fw.env();
    nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
    strings = (UStringMgr_ptr)TamrixEnv_get_value(env, ENV_STRING_MGR);
    exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
    errors = fw.capture_errors();
    SugarTamrix_Init(env);
    fw.push_quit(SugarTamrix_Quit);
    st = SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE));
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    // The variables are declared before the layer is committed to either encoding. Each name is a
    // DOT node with an empty left side, the shape that eval unwraps.
    for (const char *v : {"a", "b", "c"})
      SymbLayer_declare_state_var(layer, NodeMgr_find_node(nm, DOT, nullptr, atom(v)),
                                  SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    bool_enc = BOOL_ENC(TamrixEnv_get_value(env, ENV_BOOL_ENCODER));
    bdd_enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
    BaseEnc_commit_layer(BASE_ENC(bool_enc), "model");
    BaseEnc_commit_layer(BASE_ENC(bdd_enc), "model");
    m = AutomataManager_create(env);
  }
  void TearDown() override
  {
    // Release runs opposite to set-up: kept automata, then their manager, then the framework that
    // holds the environment they were created in.
    for (Automaton_ptr a : owned_) Automaton_destroy(a);
    owned_.clear();
    AutomataManager_destroy(m);
    fw.down();
  }

  ErrorMgr_ptr errmgr() { return fw.errmgr(); }
  std::string err() { return qorvy_test::FrameworkEnv::read_file(errors); }

  // Keeps a for release at tear-down.
  Automaton_ptr keep(Automaton_ptr a)
  {
    // From here the fixture owns the automaton: the test must neither destroy it nor keep it
    // twice, since tear-down destroys each entry.
    owned_.push_back(a);
    return a;
  }

  // Runs work in a protected region; false when an error left it.
  template <class Work>
  bool ok(Work &&work)
  {
    // An error abandons the rest of work, so variables it assigns need a sensible value
    // beforehand, as from_sere does with its null pointer.
    return ErrorMgr_protect(errmgr(), work);
  }

  // ---- Labels, evaluated here on letters -----------------------------------
  bool eval(node_ptr e, unsigned letter)
  {
    switch (node_get_type(e)) {
      case TRUE: return true;
      case FALSE: return false;
      // Only the name on the right matters; the context on the left is ignored.
      case DOT: return eval(cdr(e), letter);
      case NOT: return !eval(car(e), letter);
      case AND: return eval(car(e), letter) && eval(cdr(e), letter);
      case OR: return eval(car(e), letter) || eval(cdr(e), letter);
      case XOR: return eval(car(e), letter) != eval(cdr(e), letter);
      case XNOR:
      case IFF: return eval(car(e), letter) == eval(cdr(e), letter);
      case IMPLIES: return !eval(car(e), letter) || eval(cdr(e), letter);
      // Whatever is not a connective listed above goes to the base fixture's holds, which decides
      // it on the letter's bits.
      default: return holds(e, letter);
    }
  }
  // Truth tables of labels over the 8 letters, valid for one automaton's
  // walk (labels of released automata may share addresses with new ones).
  bool label_holds(AutomataLabel_ptr l, unsigned letter)
  {
    // The first query of a label evaluates it on all 8 letters, and later ones only shift the
    // stored mask. A label that is just a holds on letters 1, 3, 5 and 7, giving 2 + 8 + 32 + 128
    // = 170. Letters must therefore stay below 8.
    auto it = tables_.find(l);
    if (it == tables_.end()) {
      unsigned mask = 0;
      for (unsigned x = 0; x < 8; ++x)
        if (eval(AutomataLabel_get_expr(l), x)) mask |= 1u << x;
      it = tables_.emplace(l, mask).first;
    }
    return (it->second >> letter) & 1u;
  }
  void forget_labels() { tables_.clear(); }

  // ---- Explicit simulation -------------------------------------------------
  typedef std::set<AutomataLoc_ptr> Config;
  Config start(Automaton_ptr a)
  {
    // Cached tables are keyed by address, so they are dropped before a new walk can meet a reused
    // one.
    forget_labels();
    return Config{Automaton_get_unique_init_loc(a)};
  }
  Config step(const Config &c, unsigned letter)
  {
    Config out;
    // All enabled transitions are followed at once, and the set merges paths that meet. With none
    // enabled the result is empty, and an empty set stays empty and never accepts.
    for (AutomataLoc_ptr l : c)
      for (AutomataTransition_ptr t : *AutomataLoc_get_transitions(l))
        if (label_holds(AutomataTransition_get_label(t), letter)) out.insert(AutomataTransition_get_end_location(t));
    return out;
  }
  static bool accepting(const Config &c)
  {
    for (AutomataLoc_ptr l : c)
      if (AutomataLoc_is_final(l)) return true;
    return false;
  }
  bool accepts(Automaton_ptr a, const std::vector<unsigned> &w)
  {
    Config c = start(a);
    for (unsigned x : w) c = step(c, x);
    return accepting(c);
  }

  // Every word over `letters` letters up to max_len, in tree order.
  static void words(unsigned letters, size_t max_len, const std::function<void(const std::vector<unsigned> &)> &f)
  {
    // One vector serves the whole walk, so f must copy a word it wants to keep. For 2 letters and
    // length 2 the order is empty, 0, 00, 01, 1, 10, 11.
    std::vector<unsigned> w;
    std::function<void()> walk = [&] {
      f(w);
      if (w.size() == max_len) return;
      for (unsigned x = 0; x < letters; ++x) {
        w.push_back(x);
        walk();
        w.pop_back();
      }
    };
    walk();
  }
  // The language of a on all words up to max_len (tree order), by simulation.
  std::vector<bool> language(Automaton_ptr a, unsigned letters, size_t max_len)
  {
    std::vector<bool> r;
    // The stack holds one configuration per prefix of the current word, the empty one included,
    // hence the stop at max_len + 1 entries. Sharing prefixes saves rerunning each word from the
    // start.
    std::vector<Config> configs{start(a)};
    std::function<void()> walk = [&] {
      r.push_back(accepting(configs.back()));
      if (configs.size() == max_len + 1) return;
      for (unsigned x = 0; x < letters; ++x) {
        configs.push_back(step(configs.back(), x));
        walk();
        configs.pop_back();
      }
    };
    walk();
    return r;
  }
  // What the SERE matcher says on the same words.
  std::vector<bool> meaning(node_ptr sere, unsigned letters, size_t max_len)
  {
    Matcher mt = matcher(sere);
    std::vector<bool> r;
    std::vector<Column> cols, ever;
    std::vector<unsigned> word;
    std::function<void()> walk = [&] {
      const size_t j = word.size();
      Column ev;
      // The column is computed from those of the shorter prefixes, so it is pushed only
      // afterwards. The empty word has no last letter and passes 0.
      cols.push_back(column(mt, cols, ever, j == 0 ? 0 : word.back(), j, &ev));
      ever.push_back(ev);
      // Results are recorded in the same order as in language, so the two vectors can be compared
      // entry by entry.
      r.push_back((cols.back()[mt.root] & 1u) != 0);
      if (j < max_len)
        for (unsigned x = 0; x < letters; ++x) {
          word.push_back(x);
          walk();
          word.pop_back();
        }
      cols.pop_back();
      ever.pop_back();
    };
    walk();
    return r;
  }
  static std::string word_text(unsigned letters, size_t max_len, size_t index)
  {
    std::string out;
    size_t k = 0;
    // Recounts the walk to turn an index of language or meaning back into its word: with 2 letters
    // and length 2, index 3 gives "[0 1 ]". An index past the end prints like the empty word.
    words(letters, max_len, [&](const std::vector<unsigned> &w) {
      if (k++ != index) return;
      for (unsigned x : w) out += std::to_string(x) + " ";
    });
    return "[" + out + "]";
  }

  // ---- Explicit languages: subset construction over concrete letters -------
  struct Dfa {
    std::vector<std::vector<int>> next;  // state x letter
    // Indexed by state like next; state 0 is the start.
    std::vector<bool> accept;
  };
  Dfa explicit_dfa(Automaton_ptr a, unsigned letters)
  {
    Dfa d;
    std::map<Config, int> index;
    std::vector<Config> todo;
    auto id = [&](const Config &c) {
      auto it = index.find(c);
      if (it != index.end()) return it->second;
      // Numbers follow discovery order, so a configuration's number is also its position in next
      // and accept, which grow together here.
      const int k = (int)index.size();
      index[c] = k;
      d.next.emplace_back(letters, -1);
      d.accept.push_back(accepting(c));
      todo.push_back(c);
      return k;
    };
    id(start(a));
    while (!todo.empty()) {
      Config c = todo.back();
      todo.pop_back();
      const int k = index[c];
      for (unsigned x = 0; x < letters; ++x) {
        // The target is numbered before the row is accessed, because id may append to d.next and
        // move its rows.
        const int t = id(step(c, x));
        d.next[k][x] = t;
      }
    }
    return d;
  }
  // L(a) is contained in L(b), decided on the product of the explicit DFAs.
  bool explicit_contains(Automaton_ptr a, Automaton_ptr b, unsigned letters)
  {
    Dfa da = explicit_dfa(a, letters), db = explicit_dfa(b, letters);
    // Both start states are number 0. A pair is marked when it is queued, so each is expanded at
    // most once and the search ends.
    std::set<std::pair<int, int>> seen{{0, 0}};
    std::vector<std::pair<int, int>> todo{{0, 0}};
    while (!todo.empty()) {
      auto [x, y] = todo.back();
      todo.pop_back();
      // The word leading to this pair is in L(a) but not in L(b), which refutes containment.
      if (da.accept[x] && !db.accept[y]) return false;
      for (unsigned l = 0; l < letters; ++l) {
        std::pair<int, int> n{da.next[x][l], db.next[y][l]};
        if (seen.insert(n).second) todo.push_back(n);
      }
    }
    return true;
  }
  bool explicit_empty(Automaton_ptr a, unsigned letters)
  {
    Dfa d = explicit_dfa(a, letters);
    // Every state was reached from the start by some word, so a single accepting one proves the
    // language non-empty.
    for (bool acc : d.accept)
      if (acc) return false;
    return true;
  }

  // ---- SEREs of the operators the library supports --------------------------
  node_ptr supported_sere(std::mt19937 &rng, int depth, int atoms)
  {
    // Depth drops by one at each nesting, which bounds the recursion; one draw in five stops early
    // with a Boolean in braces.
    if (depth == 0 || rng() % 5 == 0) return braces(boolean(rng, atoms));
    switch (rng() % 10) {
      case 0:
      case 1: return seq(supported_sere(rng, depth - 1, atoms), supported_sere(rng, depth - 1, atoms));
      case 2: return fuse(supported_sere(rng, depth - 1, atoms), supported_sere(rng, depth - 1, atoms));
      case 3: return comp(OR, supported_sere(rng, depth - 1, atoms), supported_sere(rng, depth - 1, atoms));
      case 4: return comp(AND, supported_sere(rng, depth - 1, atoms), supported_sere(rng, depth - 1, atoms));
      case 5:
        return comp(PSL_OP_MATCH_AND, supported_sere(rng, depth - 1, atoms), supported_sere(rng, depth - 1, atoms));
      case 6: return rep(PSL_REP_STAR, braces(supported_sere(rng, depth - 1, atoms)), nullptr);
      case 7: return rep(PSL_REP_PLUS, braces(supported_sere(rng, depth - 1, atoms)), nullptr);
      // Repetitions without an operand, which need no further recursion.
      case 8: return rng() % 2 ? rep(PSL_REP_STAR, nullptr, nullptr) : rep(PSL_REP_PLUS, nullptr, nullptr);
      default: return braces(supported_sere(rng, depth - 1, atoms));
    }
  }

  Automaton_ptr from_sere(node_ptr sere)
  {
    Automaton_ptr a = nullptr;
    // A failure is recorded without stopping the test, and the null result is returned. The
    // automaton is not registered for release; pass it to keep for that.
    if (!ok([&] { a = Automaton_create_from_sere(m, sere); })) ADD_FAILURE() << text(sere) << ": " << err();
    return a;
  }

  // Without a protected region: an error leaves through the caller's.
  Automaton_ptr from_sere_raw(node_ptr sere) { return Automaton_create_from_sere(m, sere); }

  ExprMgr_ptr exprs = nullptr;
  SymbTable_ptr st = nullptr;
  BoolEnc_ptr bool_enc = nullptr;
  BddEnc_ptr bdd_enc = nullptr;
  AutomataManager_ptr m = nullptr;
  FILE *errors = nullptr;

 private:
  std::vector<Automaton_ptr> owned_;
  // Bit x of a value is the label's truth on letter x.
  std::map<AutomataLabel_ptr, unsigned> tables_;
};

}  // namespace automata_test

#endif
