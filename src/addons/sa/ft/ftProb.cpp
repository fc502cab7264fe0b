// Fault-tree probabilities: the tree read as a Boolean function over the
// monitor variables, its BDD evaluated by Shannon expansion with each
// variable true with its failure mode's probability; the same recursion
// builds the symbolic function written for octave and python.
#include <libgen.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/sa/ft/ft.h"
#include "addons/sa/tridex/tridex.h"
#include "addons/sa/utils/saUtils.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

namespace {

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

struct ProbData {
  TamrixEnv_ptr env;
  const TridexTaskInfo *task;
  BddEnc_ptr enc;
  DDMgr_ptr dd;
  bool top_only;
  bool failed = false;
  ft_ptr top_gate = nullptr;  // its function is top_function
  bdd_ptr top_function = nullptr;
  // Keyed by node: each key holds a reference, so a node freed by the tree
  // walk cannot come back at the same address with another function.
  std::unordered_map<bdd_ptr, double> cache;
  // A tree repeats its basic events: the BDD of each (name, value) and the
  // failure mode of each variable index are looked up once.
  struct Leaf {
    bdd_ptr b;
    double probability;
  };
  std::unordered_map<std::string, Leaf> leaves[2];  // by name, for the values TRUE and FALSE
  std::unordered_map<const ft *, const Leaf *> by_node;  // a node shared by many gates, once
  std::unordered_map<int, const TridexFailureMode *> modes;
  struct Literal {
    int level;
    double probability;
    bdd_ptr b;
  };
  std::vector<Literal> literals;  // scratch of cut_set_cube
  std::unordered_map<const ft *, Literal> literal_of;  // b NULL: no single failure variable
  ~ProbData()
  {
    for (auto &entry : cache) bdd_free(dd, entry.first);
    for (auto &values : leaves)
      for (auto &entry : values) bdd_free(dd, entry.second.b);
  }
};

std::string var_name_at(TamrixEnv_ptr env, BddEnc_ptr enc, int index)
{
  return sa_print_node(env, BddEnc_get_var_name_from_index(enc, index));
}

const TridexFailureMode *fm_of_index(ProbData &d, int index)
{
  auto it = d.modes.find(index);
  if (it != d.modes.end()) return it->second;
  const TridexFailureMode *fm = TRIDEX_get_fm_struct_from_history(d.task, var_name_at(d.env, d.enc, index));
  d.modes.emplace(index, fm);
  return fm;
}

double bdd_prob(ProbData &d, bdd_ptr f)
{
  if (bdd_is_true(d.dd, f)) return 1.0;
  if (bdd_is_false(d.dd, f)) return 0.0;
  auto it = d.cache.find(f);
  if (it != d.cache.end()) return it->second;
  double r;
  if (bdd_iscomplement(d.dd, f)) {
    // Complemented edges: P(not g) = 1 - P(g).
    bdd_ptr g = bdd_not(d.dd, f);
    r = 1.0 - bdd_prob(d, g);
    bdd_free(d.dd, g);
  }
  else {
    const int index = bdd_index(d.dd, f);
    const TridexFailureMode *fm = fm_of_index(d, index);
    double p = 0.0;
    if (fm != nullptr) {
      p = fm->probability;
    }
    else {
      OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(d.env, ENV_OPTS_HANDLER));
      if (opt_verbose_level_ge(opts, 1))
        Logger_log(LOGGER(TamrixEnv_get_value(d.env, ENV_LOGGER)), "No probability found for monitor var: %s",
                   var_name_at(d.env, d.enc, index).c_str());
    }
    const double p0 = bdd_prob(d, bdd_else(d.dd, f));
    const double p1 = bdd_prob(d, bdd_then(d.dd, f));
    r = p0 * (1.0 - p) + p * p1;
  }
  d.cache.emplace(bdd_dup(f), r);
  return r;
}

bdd_ptr tree_bdd(ProbData &d, ft_ptr n);

// The gate of a cut set, a conjunction of distinct failure variables each
// TRUE: its cube is built bottom variable first (one step per variable) and
// its probability is the product bdd_prob takes down that cube, in the same
// order and form, so the same double (without build, only that, and the
// true BDD stands for success). NULL for other gates, or with d.failed
// after a printed error.
bdd_ptr cut_set_cube(ProbData &d, ft_ptr n, int k, bool build = true)
{
  std::vector<ProbData::Literal> &lits = d.literals;
  lits.clear();
  for (ft_list *c = n->children; c != nullptr; c = c->next)
    for (int i = 0; i <= c->last; ++i) {
      ft_ptr leaf = c->nodes[i];
      if (leaf->type != FT_BASIC) return nullptr;
      auto known = d.literal_of.find(leaf);
      if (known == d.literal_of.end()) {
        // Each leaf once: a positive variable with a failure mode, or not.
        ProbData::Literal l{-1, 0.0, nullptr};
        bdd_ptr b = tree_bdd(d, leaf);
        if (b == nullptr) return nullptr;
        const TridexFailureMode *fm = nullptr;
        if (!bdd_isleaf(b) && !bdd_iscomplement(d.dd, b) && bdd_is_true(d.dd, bdd_then(d.dd, b)) &&
            bdd_is_false(d.dd, bdd_else(d.dd, b)))
          fm = fm_of_index(d, bdd_index(d.dd, b));
        if (fm != nullptr) l = {bdd_readperm(d.dd, b), fm->probability, b};  // held by d.leaves
        bdd_free(d.dd, b);
        known = d.literal_of.emplace(leaf, l).first;
      }
      // Others take the general walk, which logs a missing failure mode.
      if (known->second.b == nullptr) return nullptr;
      lits.push_back(known->second);
    }
  if (static_cast<int>(lits.size()) != k) return nullptr;
  std::sort(lits.begin(), lits.end(), [](const auto &a, const auto &b) { return a.level > b.level; });
  for (size_t i = 1; i < lits.size(); ++i)
    if (lits[i].level == lits[i - 1].level) return nullptr;
  bdd_ptr acc = bdd_true(d.dd);
  double p = 1.0;
  for (const auto &l : lits) {
    if (build) {
      bdd_ptr next = bdd_and(d.dd, l.b, acc);
      bdd_free(d.dd, acc);
      acc = next;
    }
    // bdd_prob's step on a node whose else child is false.
    p = 0.0 * (1.0 - l.probability) + l.probability * p;
  }
  if (!d.top_only) n->probability = p;
  return acc;
}

// The BDD of a subtree, or none after a printed error.
bdd_ptr tree_bdd(ProbData &d, ft_ptr n)
{
  if (n->type == FT_BASIC) {
    auto seen = d.by_node.find(n);
    if (seen != d.by_node.end()) {
      if (!d.top_only) n->probability = seen->second->probability;
      return bdd_dup(seen->second->b);
    }
    if (ft_is_true_leaf(n)) {
      n->probability = 1.0;
      return bdd_true(d.dd);
    }
    if (ft_is_false_leaf(n)) {
      n->probability = 0.0;
      return bdd_false(d.dd);
    }
    const bool negated = n->tamrix_value == "FALSE";
    std::unordered_map<std::string, ProbData::Leaf> &leaves = d.leaves[negated ? 1 : 0];
    auto known = leaves.find(n->tamrix_node);
    if (known == leaves.end()) {
      SymbTable_ptr st = SYMB_TABLE(TamrixEnv_get_value(d.env, ENV_SYMB_TABLE));
      node_ptr v = get_var_from_string(d.env, n->tamrix_node.c_str());
      if (v == nullptr || !(SymbTable_is_symbol_state_var(st, v) || SymbTable_is_symbol_frozen_var(st, v))) {
        StreamMgr_print_error(streams_of(d.env), "\nSymbol \"%s\" not found\n", n->tamrix_node.c_str());
        d.failed = true;
        return nullptr;
      }
      bdd_ptr b = BddEnc_expr_to_bdd(d.enc, v, nullptr);
      if (negated) {
        bdd_ptr nb = bdd_not(d.dd, b);
        bdd_free(d.dd, b);
        b = nb;
      }
      known = leaves.emplace(n->tamrix_node, ProbData::Leaf{b, d.top_only ? -1.0 : bdd_prob(d, b)}).first;
    }
    d.by_node.emplace(n, &known->second);
    if (!d.top_only) n->probability = known->second.probability;
    return bdd_dup(known->second.b);
  }
  const bool is_or = n->type == FT_OR;
  const int k = ft_list_get_size(n->children);
  if (n->type == FT_AND && k > 0) {
    bdd_ptr cube = cut_set_cube(d, n, k);
    if (cube != nullptr || d.failed) return cube;
  }
  if (n == d.top_gate && d.top_function != nullptr) {
    // The function is known: the children only for their probabilities.
    for (ft_list *c = n->children; c != nullptr; c = c->next)
      for (int i = 0; i <= c->last; ++i) {
        ft_ptr g = c->nodes[i];
        const int size = g->type == FT_AND ? ft_list_get_size(g->children) : 0;
        bdd_ptr b = size > 0 ? cut_set_cube(d, g, size, false) : nullptr;
        if (b == nullptr && d.failed) return nullptr;
        if (b == nullptr) b = tree_bdd(d, g);
        if (b == nullptr) return nullptr;
        bdd_free(d.dd, b);
      }
    if (!d.top_only) n->probability = bdd_prob(d, d.top_function);
    return bdd_dup(d.top_function);
  }
  std::vector<bdd_ptr> parts;
  parts.reserve(static_cast<size_t>(k > 0 ? k : 1));
  for (int i = 0; i < k; ++i) {
    bdd_ptr c = tree_bdd(d, ft_list_get(n->children, i));
    if (c == nullptr) {
      for (bdd_ptr p : parts) bdd_free(d.dd, p);
      return nullptr;
    }
    parts.push_back(c);
  }
  // Combined pairwise: a gate over hundreds of cut sets does not grow one
  // diagram child by child.
  if (parts.empty()) parts.push_back(is_or ? bdd_false(d.dd) : bdd_true(d.dd));
  for (size_t m = parts.size(); m > 1;) {
    size_t w = 0;
    for (size_t i = 0; i + 1 < m; i += 2) {
      bdd_ptr c = is_or ? bdd_or(d.dd, parts[i], parts[i + 1]) : bdd_and(d.dd, parts[i], parts[i + 1]);
      bdd_free(d.dd, parts[i]);
      bdd_free(d.dd, parts[i + 1]);
      parts[w++] = c;
    }
    if (m % 2 == 1) parts[w++] = parts[m - 1];
    m = w;
  }
  bdd_ptr acc = parts[0];
  if (!d.top_only) n->probability = bdd_prob(d, acc);
  return acc;
}

// ---- Symbolic form -------------------------------------------------------------

struct SymbData {
  TamrixEnv_ptr env;
  const TridexTaskInfo *task;
  BddEnc_ptr enc;
  DDMgr_ptr dd;
  std::map<bdd_ptr, int> refs;
  std::map<bdd_ptr, std::string> text;  // the expression, or its name when named
  std::vector<std::pair<int, std::pair<std::string, std::string>>> defs;  // level, name, body
  std::vector<std::string> params;
  int count = 0;
};

void count_refs(SymbData &d, bdd_ptr f)
{
  if (bdd_isleaf(f)) return;
  if (d.refs[f]++ > 0) return;
  if (bdd_iscomplement(d.dd, f)) {
    bdd_ptr g = bdd_not(d.dd, f);
    count_refs(d, g);
    bdd_free(d.dd, g);
    return;
  }
  count_refs(d, bdd_else(d.dd, f));
  count_refs(d, bdd_then(d.dd, f));
}

bool is_simple(const std::string &s)
{
  for (char c : s)
    if (c == ' ' || c == '+' || c == '*' || c == '-') return false;
  return true;
}

std::string paren(const std::string &s) { return is_simple(s) ? s : "(" + s + ")"; }

std::string symb(SymbData &d, bdd_ptr f)
{
  if (bdd_is_true(d.dd, f)) return "1";
  if (bdd_is_false(d.dd, f)) return "0";
  auto it = d.text.find(f);
  if (it != d.text.end()) return it->second;
  std::string e;
  if (bdd_iscomplement(d.dd, f)) {
    bdd_ptr g = bdd_not(d.dd, f);
    e = "1 - " + paren(symb(d, g));
    bdd_free(d.dd, g);
  }
  else {
    const int index = bdd_index(d.dd, f);
    const TridexFailureMode *fm =
        TRIDEX_get_fm_struct_from_history(d.task, var_name_at(d.env, d.enc, index));
    std::string p = "0";
    if (fm != nullptr) {
      p = "_PROB_" + string_replace_dot(fm->name);
      bool seen = false;
      for (const auto &q : d.params) seen = seen || q == p;
      if (!seen) d.params.push_back(p);
    }
    const std::string e0 = symb(d, bdd_else(d.dd, f));
    const std::string e1 = symb(d, bdd_then(d.dd, f));
    std::string t0, t1;
    if (p == "0") {
      e = e0;
    }
    else {
      if (e0 == "0")
        t0 = "";
      else if (e0 == "1")
        t0 = "(1 - " + p + ")";
      else
        t0 = "(1 - " + p + ") * " + paren(e0);
      if (e1 == "0")
        t1 = "";
      else if (e1 == "1")
        t1 = p;
      else
        t1 = p + " * " + paren(e1);
      if (t0.empty() && t1.empty())
        e = "0";
      else if (t0.empty())
        e = t1;
      else if (t1.empty())
        e = t0;
      else
        e = t0 + " + " + t1;
    }
  }
  if (d.refs[f] > 1 && !is_simple(e)) {
    char name[32];
    std::snprintf(name, sizeof name, "EXPR_%04d", d.count++);
    d.defs.push_back({bdd_readperm(d.dd, f), {name, e}});
    e = name;
  }
  d.text[f] = e;
  return e;
}

}  // namespace

void Sa_print_ft_probability(TamrixEnv_ptr env, double probability)
{
  StreamMgr_print_output(streams_of(env), "\nProbability = %.2e\n", probability);
}

double compute_ft_probability(TamrixEnv_ptr env, const TridexTaskInfo *task, ft_ptr tree, bool top_only, bool,
                              bdd_ptr *out, bdd_ptr top)
{
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  ProbData d{env, task, enc, BddEnc_get_dd_manager(enc), top_only, false, tree, top, {}, {}, {}, {}, {}, {}};
  bdd_ptr b = tree_bdd(d, tree);
  if (b == nullptr) {
    if (out != nullptr) *out = nullptr;
    return -2.0;
  }
  if (top_only) tree->probability = bdd_prob(d, b);
  if (out != nullptr)
    *out = b;
  else
    bdd_free(d.dd, b);
  return tree->probability;
}

double get_event_probability(TamrixEnv_ptr env, SymbTable_ptr st, const TridexTaskInfo *task, const char *var,
                             const char *value)
{
  if (std::strcmp(var, "true") == 0 && std::strcmp(value, "true") == 0) return 1.0;
  if (std::strcmp(var, "false") == 0 && std::strcmp(value, "false") == 0) return 0.0;
  const std::string name = std::string(var) + "_" + value + "_PROBABILITY";
  const std::string body = get_define_body_string(env, st, name.c_str());
  if (!body.empty()) return std::strtod(body.c_str(), nullptr);
  if (task != nullptr) {
    const TridexFailureMode *fm = TRIDEX_get_fm_struct_from_history(task, var);
    if (fm != nullptr) return fm->probability;
  }
  const double def = std::strcmp(value, "FALSE") == 0 ? 1.0 : 0.0;
  StreamMgr_print_error(streams_of(env), "\nWarning: probability of basic event \"%s = %s\" undefined\n", var, value);
  StreamMgr_print_error(streams_of(env), "Assuming \"%.1f\" as default probability.\n", def);
  return def;
}

int dump_ft_bdd_symb_probability(TamrixEnv_ptr env, bdd_ptr f, const TridexTaskInfo *task, const std::string &stem)
{
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  SymbData d{env, task, enc, BddEnc_get_dd_manager(enc), {}, {}, {}, {}, 0};
  count_refs(d, f);
  const std::string top = symb(d, f);
  // Deeper definitions first: each uses only names defined above it.
  std::stable_sort(d.defs.begin(), d.defs.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
  int result = 0;
  for (int lang = 0; lang < 2; ++lang) {
    const std::string file = stem + (lang == 0 ? ".m" : ".py");
    FILE *out = std::fopen(file.c_str(), "w");
    if (out == nullptr) {
      StreamMgr_print_output(streams_of(env), "Unable to open file \"%s\".\n", file.c_str());
      result = 1;
      continue;
    }
    std::fprintf(out, lang == 0 ? "function prob = %s(" : "def %s(", "fault_probability");
    for (size_t i = 0; i < d.params.size(); ++i) std::fprintf(out, "%s%s", i > 0 ? ", " : "", d.params[i].c_str());
    std::fprintf(out, lang == 0 ? ")\n" : "):\n");
    const char *end = lang == 0 ? ";\n" : "\n";
    for (const auto &def : d.defs)
      std::fprintf(out, "    %s = %s%s", def.second.first.c_str(), def.second.second.c_str(), end);
    std::fprintf(out, "    prob = %s%s", top.c_str(), end);
    if (lang == 1) std::fprintf(out, "    return prob\n");
    if (std::fclose(out) != 0) {
      StreamMgr_print_output(streams_of(env), "Unable to open file \"%s\".\n", file.c_str());
      result = 1;
    }
  }
  return result;
}

int Sa_print_ft_other_formats(TamrixEnv_ptr env, const TridexTaskInfo *task, ft_ptr tree, bdd_ptr symbolic,
                              const std::string &prefix, bool probability)
{
  int result = fault_tree2FTPlus(env, task, prefix, tree, probability);
  if (SA_ocas_mode(env)) return fault_tree2OCASxml(env, prefix, tree) != 0 ? 1 : result;
  if (fault_tree2xml(env, prefix, tree) != 0) result = 1;
  if (symbolic != nullptr) {
    std::vector<char> buf(prefix.begin(), prefix.end());
    buf.push_back('\0');
    const std::string dir = dirname(buf.data());
    if (dump_ft_bdd_symb_probability(env, symbolic, task, dir + "/fault_probability") != 0) result = 1;
  }
  return result;
}
