// Module-level cone of influence on the module hierarchy. Every entry of
// every module instance (assignments, constraints, properties) is read once
// for the symbols it mentions, through parameters (to their actuals) and
// DEFINEs (to their bodies); an index from symbol to entries then lets the
// localisation take each scheduled symbol once, so the whole run is linear
// in the size of the hierarchy and its expressions.
#include "addons/hrc/localize/hrcLocalize.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/compile/compile.h"
#include "core/compile/symb_table/ResolveSymbol.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/compile/HrcNode.h"
#include "core/hrc/hrcPrefixUtils.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/parser/ord/ParserOrd.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

namespace {

// The sections of a node whose entries are looked at, in the order they
// are processed.
enum Section {
  // The order matters twice: the range tests below rely on the three assignment sections coming
  // first and the properties last, and index_entries reads the sections in this order, which is
  // also the order make_copies writes them. S_COUNT ends the loops and must stay last.
  S_INVAR_ASSIGN, S_INIT_ASSIGN, S_NEXT_ASSIGN, S_INIT, S_TRANS, S_INVAR, S_COMPASSION, S_JUSTICE,
  S_SPEC, S_LTLSPEC, S_PSLSPEC, S_INVARSPEC, S_COMPUTE, S_COUNT
};

bool is_assign_section(int s) { return s <= S_NEXT_ASSIGN; }
bool is_property_section(int s) { return s >= S_SPEC; }

Oiter section_iter(HrcNode_ptr n, int s)
{
  // The default here and in section_add stands for S_COMPUTE, so a new section without its own
  // case would be read and written as a COMPUTE property.
  switch (s) {
    case S_INVAR_ASSIGN: return HrcNode_get_invar_assign_exprs_iter(n);
    case S_INIT_ASSIGN: return HrcNode_get_init_assign_exprs_iter(n);
    case S_NEXT_ASSIGN: return HrcNode_get_next_assign_exprs_iter(n);
    case S_INIT: return HrcNode_get_init_exprs_iter(n);
    case S_TRANS: return HrcNode_get_trans_exprs_iter(n);
    case S_INVAR: return HrcNode_get_invar_exprs_iter(n);
    case S_COMPASSION: return HrcNode_get_compassion_exprs_iter(n);
    case S_JUSTICE: return HrcNode_get_justice_exprs_iter(n);
    case S_SPEC: return HrcNode_get_ctl_properties_iter(n);
    case S_LTLSPEC: return HrcNode_get_ltl_properties_iter(n);
    case S_PSLSPEC: return HrcNode_get_psl_properties_iter(n);
    case S_INVARSPEC: return HrcNode_get_invar_properties_iter(n);
    default: return HrcNode_get_compute_properties_iter(n);
  }
}

// Adds an entry of the section to a copy; private sections get a fresh
// element that the copy owns.
void section_add(NodeMgr_ptr nodes, HrcNode_ptr n, int s, node_ptr e)
{
  // Only the top node is new; its car and cdr are still shared with the source entry.
  auto fresh = [&] { return NodeMgr_new_lined_node(nodes, node_get_type(e), car(e), cdr(e), node_get_lineno(e)); };
  switch (s) {
    case S_INVAR_ASSIGN: HrcNode_add_invar_assign_expr(n, fresh()); return;
    case S_INIT_ASSIGN: HrcNode_add_init_assign_expr(n, fresh()); return;
    case S_NEXT_ASSIGN: HrcNode_add_next_assign_expr(n, fresh()); return;
    case S_INIT: HrcNode_add_init_expr(n, e); return;
    case S_TRANS: HrcNode_add_trans_expr(n, e); return;
    case S_INVAR: HrcNode_add_invar_expr(n, e); return;
    case S_COMPASSION: HrcNode_add_compassion_expr(n, fresh()); return;
    case S_JUSTICE: HrcNode_add_justice_expr(n, e); return;
    case S_SPEC: HrcNode_add_ctl_property_expr(n, e); return;
    case S_LTLSPEC: HrcNode_add_ltl_property_expr(n, e); return;
    case S_PSLSPEC: HrcNode_add_psl_property_expr(n, e); return;
    case S_INVARSPEC: HrcNode_add_invar_property_expr(n, e); return;
    default: HrcNode_add_compute_property_expr(n, e); return;
  }
}

// Whatever is not one of the first two sections yields NEXT, so the result means something only
// for sections that pass is_assign_section.
int assign_kind(int s) { return s == S_INVAR_ASSIGN ? INVAR : s == S_INIT_ASSIGN ? SMALLINIT : NEXT; }

// Lets collect stop at these nodes; its default branch would otherwise take their car and cdr for
// subexpressions.
bool is_leaf_constant(int t)
{
  switch (t) {
    case FAILURE: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case BDD:
      return true;
    default: return false;
  }
}

struct Entry {
  int section;
  node_ptr expr;
};

// Working record of one module instance. entries, entry_lhs, entry_syms and kept run in parallel,
// with one slot per entry, and so do formals and formal_kept; a push to one needs a push to the
// others. The parent and children pointers are borrowed, since Localizer::d_all owns the records.
struct NodeInfo {
  HrcNode_ptr src = nullptr;
  NodeInfo *parent = nullptr;
  node_ptr ctx = nullptr;  // full instance name, null for main
  std::vector<NodeInfo *> children;  // in the order they were added
  std::vector<Entry> entries;
  std::vector<std::vector<node_ptr>> entry_lhs;   // symbols of the left side (assignments)
  std::vector<std::vector<node_ptr>> entry_syms;  // symbols of the whole entry
  std::vector<bool> kept;
  // Filled and looked up through Localizer::atom, because names are compared by pointer.
  std::unordered_set<node_ptr> declared;  // local names (shared atoms) to declare
  std::vector<node_ptr> formals;          // shared formal names, in order
  std::vector<bool> formal_kept;
  // Set with all its ancestors by need, so a needed instance has a chain of needed parents up to
  // main. Without this a copy could have no parent copy to be linked to.
  bool needed = false;
  HrcNode_ptr copy = nullptr;
};

// Works in phases that run puts in order: build the instance tree, index the entries by symbol,
// schedule the requested symbols, drain the worklist, then build the copies. The middle phases
// only set marks in the NodeInfo records; the source hierarchy is read but not changed, and new
// nodes appear only in make_copies.
class Localizer {
 public:
  Localizer(TamrixEnv_ptr env, HrcNode_ptr root, bool recursive)
      : d_env(env),
        d_nodes(static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR))),
        d_st(SYMB_TABLE(TamrixEnv_get_value(env, ENV_SYMB_TABLE))),
        d_recursive(recursive),
        d_root(root)
  {
  }
  ~Localizer()
  {
    for (NodeInfo *n : d_all) delete n;
  }

  // Meant for one call per object: build_tree appends to d_all, so a second call would find the
  // records of the first. The returned hierarchy is not freed by the destructor.
  HrcNode_ptr run(Set_t symbols);

 private:
  // Gives the node manager's shared node for an atom, so that equal names become equal pointers.
  // Anything that is not an atom comes back unchanged.
  node_ptr atom(node_ptr n) const { return n != nullptr && node_get_type(n) == ATOM ? NodeMgr_find_atom(d_nodes, n) : n; }
  node_ptr qualify(node_ptr ctx, node_ptr local) const
  {
    return CompileFlatten_concat_contexts(d_env, ctx, local);
  }
  void build_tree();
  const std::vector<node_ptr> &symbols_of(node_ptr expr, node_ptr ctx);
  void collect(node_ptr expr, node_ptr ctx, std::vector<node_ptr> &out);
  void index_entries();
  void localize(node_ptr sym);
  void declare(node_ptr sym);
  void depend_on(const std::vector<node_ptr> &syms);
  void need(NodeInfo *n);
  HrcNode_ptr make_copies();
  [[noreturn]] void undefined(node_ptr sym);

  TamrixEnv_ptr d_env;
  NodeMgr_ptr d_nodes;
  SymbTable_ptr d_st;
  bool d_recursive;
  HrcNode_ptr d_root;
  // Owns the records. As parents come before children, the front element is main.
  std::vector<NodeInfo *> d_all;  // pre-order
  std::unordered_map<node_ptr, NodeInfo *> d_by_ctx;
  // References returned by symbols_of point into this map. They stay valid while nested calls
  // insert more pairs, because unordered_map does not move its elements on a rehash.
  std::unordered_map<node_ptr, std::vector<node_ptr>> d_memo;  // CONTEXT(ctx, expr) -> symbols
  // Each pair is an instance and the position of the entry in its entries vector.
  std::unordered_map<node_ptr, std::vector<std::pair<NodeInfo *, size_t>>> d_index;
  // A symbol enters d_localized when it is pushed on d_work, not when it is popped, so it can be
  // queued only once. d_declared does the same job for declare.
  std::unordered_set<node_ptr> d_localized, d_declared;
  std::vector<node_ptr> d_work;  // symbols to localise
};

void Localizer::build_tree()
{
  std::vector<std::pair<HrcNode_ptr, NodeInfo *>> stack{{d_root, nullptr}};
  while (!stack.empty()) {
    // The pair is copied out before the pop, and the pushes at the end of the loop may move the
    // stack's storage.
    auto [src, parent] = stack.back();
    stack.pop_back();
    NodeInfo *n = new NodeInfo;
    n->src = src;
    n->parent = parent;
    // Main gets the null context, which makes d_by_ctx[nullptr] the record of main; declare
    // depends on that.
    n->ctx = parent == nullptr ? nullptr : HrcNode_get_flattened_instance_name(src);
    if (parent != nullptr) parent->children.push_back(n);
    d_all.push_back(n);
    d_by_ctx[n->ctx] = n;
    for (Oiter it = HrcNode_get_formal_parameters_iter(src); !Oiter_is_end(it); it = Oiter_next(it)) {
      n->formals.push_back(atom(car(static_cast<node_ptr>(Oiter_element(it)))));
      n->formal_kept.push_back(false);
    }
    std::vector<HrcNode_ptr> kids;
    Slist_ptr children = HrcNode_get_child_hrc_nodes(src);
    for (Siter it = Slist_first(children); !Siter_is_end(it); it = Siter_next(it))
      kids.push_back(HRC_NODE(Siter_element(it)));
    // The list holds the last added on top: pushing it in list order pops
    // the first added child first, so children come in the order added.
    for (HrcNode_ptr k : kids) stack.emplace_back(k, n);
  }
}

// The symbols an expression mentions in a context, memoised per (context,
// expression): variables, parameters (with the symbols of their actuals),
// DEFINEs (with the symbols of their bodies). Iterative over the
// expression; DEFINE and parameter chains are followed through the memo,
// and a chain that comes back to itself stops at the repeated pair.
const std::vector<node_ptr> &Localizer::symbols_of(node_ptr expr, node_ptr ctx)
{
  // The shared CONTEXT node turns the pair into a single pointer, so the same expression node in
  // the same context finds its earlier result.
  node_ptr key = NodeMgr_find_node(d_nodes, CONTEXT, ctx, expr);
  auto found = d_memo.find(key);
  if (found != d_memo.end()) return found->second;
  d_memo[key];  // in progress: a cycle through this pair contributes nothing more
  // collect fills a local vector while the slot stays empty, and that empty slot is what a nested
  // call on the same pair gets. Example: with d := d2 & x and d2 := y, the body of d gives x, d2,
  // y, the right operand being popped first.
  std::vector<node_ptr> out;
  collect(expr, ctx, out);
  std::unordered_set<node_ptr> seen;
  std::vector<node_ptr> unique;
  for (node_ptr s : out)
    if (seen.insert(s).second) unique.push_back(s);
  // The slot is filled only now, with duplicates dropped and the order of first appearance kept.
  std::vector<node_ptr> &slot = d_memo[key];
  slot = std::move(unique);
  return slot;
}

void Localizer::collect(node_ptr expr, node_ptr ctx, std::vector<node_ptr> &out)
{
  // Each item carries its own context, since a CONTEXT node changes the context for its
  // subexpression only.
  std::vector<std::pair<node_ptr, node_ptr>> work{{expr, ctx}};
  auto add_all = [&](const std::vector<node_ptr> &v) { out.insert(out.end(), v.begin(), v.end()); };
  while (!work.empty()) {
    auto [e, c] = work.back();
    work.pop_back();
    if (e == nullptr) continue;
    const int t = node_get_type(e);
    if (is_leaf_constant(t)) continue;
    switch (t) {
      // The car is a context relative to the current one, so it is joined to c before the cdr is
      // read under the result.
      case CONTEXT: work.emplace_back(cdr(e), CompileFlatten_concat_contexts(d_env, c, car(e))); continue;
      case SELF: out.push_back(e); continue;
      // Only the car is followed; the cdr of a BIT node is not read as an expression.
      case BIT: work.emplace_back(car(e), c); continue;
      case ARRAY: {
        // The whole element is tried first as a name of its own, as a[0] may itself be a DEFINE.
        // Otherwise a[i] gives the symbols of both a and i.
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, e, c);
        node_ptr name = ResolveSymbol_get_resolved_name(rs);
        if (name != nullptr && (SymbTable_is_symbol_define(d_st, name) || SymbTable_is_symbol_array_define(d_st, name))) {
          // The body is not read at this point. depend_on schedules the name, and localize then
          // follows the body.
          out.push_back(name);
          continue;
        }
        work.emplace_back(car(e), c);
        work.emplace_back(cdr(e), c);
        continue;
      }
      case ATOM:
      case DOT: {
        if (t == DOT) {
          // A name reached through a parameter that stands for an instance
          // (p.x with p a formal) needs that formal as well.
          node_ptr first = e;
          while (first != nullptr && node_get_type(first) == DOT && car(first) != nullptr) first = car(first);
          // For p.x.y the walk goes down the left side and ends at p. A DOT with a null car ends
          // the walk on a DOT, so nothing is added for it.
          if (first != nullptr && first != e && node_get_type(first) == ATOM) {
            node_ptr formal = CompileFlatten_concat_contexts(d_env, c, first);
            if (SymbTable_is_symbol_parameter(d_st, formal)) out.push_back(formal);
          }
        }
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(d_st, e, c);
        node_ptr name = ResolveSymbol_get_resolved_name(rs);
        // A name that resolves to nothing, or to a constant, adds no symbol and raises no error
        // here.
        if (name == nullptr || SymbTable_is_symbol_constant(d_st, name) || ResolveSymbol_is_constant(rs)) continue;
        if (SymbTable_is_symbol_parameter(d_st, name)) {
          // Both the formal and the symbols of its actual are listed. With actual x for formal p,
          // an INIT on p is thus indexed under x as well and is taken when x is localised. The
          // actual is read in its own context, not in c.
          out.push_back(name);
          add_all(symbols_of(SymbTable_get_actual_parameter(d_st, name), SymbTable_get_actual_parameter_context(d_st, name)));
        }
        else if (SymbTable_is_symbol_define(d_st, name)) {
          // Same idea for a DEFINE: a TRANS that mentions d, with d := x > 0, is found from x too,
          // and the name d lets depend_on keep the definition.
          out.push_back(name);
          add_all(symbols_of(SymbTable_get_define_body(d_st, name), SymbTable_get_define_context(d_st, name)));
        }
        else if (SymbTable_is_symbol_array_define(d_st, name)) {
          out.push_back(name);
          add_all(symbols_of(SymbTable_get_array_define_body(d_st, name), SymbTable_get_array_define_context(d_st, name)));
        }
        else {
          // Variables and functions end up here, and so does any other kind; depend_on sorts them
          // out later and exits on a kind it does not know.
          out.push_back(name);
        }
        continue;
      }
      default:
        if (car(e) != nullptr) work.emplace_back(car(e), c);
        if (cdr(e) != nullptr) work.emplace_back(cdr(e), c);
    }
  }
}

void Localizer::index_entries()
{
  for (NodeInfo *n : d_all) {
    for (int s = 0; s < S_COUNT; ++s) {
      for (Oiter it = section_iter(n->src, s); !Oiter_is_end(it); it = Oiter_next(it)) {
        node_ptr e = static_cast<node_ptr>(Oiter_element(it));
        // Taken before the push, so i is the position of this entry in all the parallel vectors.
        const size_t i = n->entries.size();
        n->entries.push_back({s, e});
        n->kept.push_back(false);
        std::vector<node_ptr> lhs;
        std::vector<node_ptr> all;
        if (is_assign_section(s)) {
          // For x := y & z the left side gives x and the full list x, z, y. The entry is indexed
          // under x alone, so localising y does not pull it in, but once it is kept all three are
          // passed to depend_on.
          lhs = symbols_of(car(e), n->ctx);
          all = lhs;
          const std::vector<node_ptr> &rhs = symbols_of(cdr(e), n->ctx);
          all.insert(all.end(), rhs.begin(), rhs.end());
        }
        else if (is_property_section(s)) {
          // The formula of a property is in the car; nothing else of the node is read for symbols.
          all = symbols_of(car(e), n->ctx);
        }
        else {
          all = symbols_of(e, n->ctx);
        }
        // An assignment is taken for its left side, anything else for any
        // symbol it mentions.
        std::unordered_set<node_ptr> keys;
        // An entry that mentions no symbol, such as a constant INVAR, gets no key and is therefore
        // never kept.
        for (node_ptr k : is_assign_section(s) ? lhs : all)
          if (keys.insert(k).second) d_index[k].emplace_back(n, i);
        // The moves must come after the loop above, which still reads these vectors.
        n->entry_lhs.push_back(std::move(lhs));
        n->entry_syms.push_back(std::move(all));
      }
    }
  }
}

void Localizer::need(NodeInfo *n)
{
  // Stopping at the first marked ancestor is enough, since everything above it was marked earlier.
  // This also keeps the total cost linear in the number of instances.
  for (; n != nullptr && !n->needed; n = n->parent) n->needed = true;
}

[[noreturn]] void Localizer::undefined(node_ptr sym)
{
  // The symbol is printed between the two message parts on the error stream. The [[noreturn]]
  // promise rests on ErrorMgr_tamrix_exit not coming back.
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(d_env, ENV_STREAM_MANAGER));
  StreamMgr_print_error(streams, "HrcLocalization: Undefined symbol \"");
  print_node(MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER)), StreamMgr_get_error_stream(streams), sym);
  StreamMgr_print_error(streams, "\"\n");
  ErrorMgr_tamrix_exit(ERROR_MGR(TamrixEnv_get_value(d_env, ENV_ERROR_MANAGER)), 1);
}

// What the kept parts depend on: DEFINEs are always followed; variables
// are localised with the recursive option and otherwise only declared.
void Localizer::depend_on(const std::vector<node_ptr> &syms)
{
  for (node_ptr s : syms) {
    // SELF is listed by collect but is not a declared symbol; without this test it would fall
    // through to undefined.
    if (node_get_type(s) == SELF) continue;
    if (SymbTable_is_symbol_define(d_st, s) || SymbTable_is_symbol_array_define(d_st, s)) {
      // Scheduled even without the recursive option: a DEFINE kept in the copy needs the symbols
      // of its body declared there as well.
      if (d_localized.insert(s).second) d_work.push_back(s);
      declare(s);
    }
    else if (SymbTable_is_symbol_parameter(d_st, s)) {
      // Only the formal is marked. For a formal used by its own name, collect has already put the
      // symbols of the actual in the same list.
      declare(s);
    }
    else if (SymbTable_is_symbol_var(d_st, s) || SymbTable_is_symbol_variable_array(d_st, s)) {
      // Take INIT x = y with x localised. Without the recursive option y is declared, but its own
      // assignments are not taken on its account; with it, y is queued and they are.
      if (d_recursive && d_localized.insert(s).second) d_work.push_back(s);
      declare(s);
    }
    else if (SymbTable_is_symbol_function(d_st, s)) {
      declare(s);
    }
    else {
      undefined(s);
    }
  }
}

// Declares a symbol in the copy of its module instance; a parameter keeps
// the formal (with its actual in the parent's instance declaration).
void Localizer::declare(node_ptr sym)
{
  if (!d_declared.insert(sym).second) return;
  // Names in main are plain atoms, names elsewhere are DOT(instance name, local name). Any other
  // node type is ignored here.
  if (node_get_type(sym) != DOT) {
    if (node_get_type(sym) == ATOM) {
      NodeInfo *main = d_by_ctx[nullptr];
      main->declared.insert(atom(sym));
      need(main);
    }
    return;
  }
  auto it = d_by_ctx.find(car(sym));
  // A prefix that is not the name of a module instance has no copy to declare in, so the symbol is
  // passed over.
  if (it == d_by_ctx.end()) return;
  NodeInfo *n = it->second;
  node_ptr local = atom(cdr(sym));
  need(n);
  if (SymbTable_is_symbol_parameter(d_st, sym)) {
    // Formals are marked by position, because make_copies uses the same flags to pick the matching
    // actuals.
    for (size_t i = 0; i < n->formals.size(); ++i)
      if (n->formals[i] == local) n->formal_kept[i] = true;
    return;
  }
  n->declared.insert(local);
}

void Localizer::localize(node_ptr sym)
{
  declare(sym);
  auto it = d_index.find(sym);
  if (it != d_index.end()) {
    for (auto [n, i] : it->second) {
      // An entry stands in the index under several symbols; the first one to reach it does the
      // work. This is what keeps the run linear.
      if (n->kept[i]) continue;
      n->kept[i] = true;
      need(n);
      // The list includes sym itself, which costs nothing more as it is already in d_localized and
      // d_declared. depend_on does not touch d_index, so the loop's iterators stay valid.
      depend_on(n->entry_syms[i]);
    }
  }
  // A DEFINE has no entry of its own in the index, so its body has to be followed explicitly.
  if (SymbTable_is_symbol_define(d_st, sym))
    depend_on(symbols_of(SymbTable_get_define_body(d_st, sym), SymbTable_get_define_context(d_st, sym)));
  else if (SymbTable_is_symbol_array_define(d_st, sym))
    depend_on(
        symbols_of(SymbTable_get_array_define_body(d_st, sym), SymbTable_get_array_define_context(d_st, sym)));
}

HrcNode_ptr Localizer::make_copies()
{
  NodeInfo *main = d_all.front();
  main->needed = true;  // an empty selection still gives a main module
  for (NodeInfo *n : d_all) {
    if (!n->needed) continue;
    HrcNode_ptr src = n->src;
    HrcNode_ptr c = HrcNode_create(d_env);
    n->copy = c;
    // The copy uses the same symbol table as its source; no new one is built.
    HrcNode_set_symbol_table(c, HrcNode_get_symbol_table(src));
    HrcNode_set_lineno(c, HrcNode_get_lineno(src));
    HrcNode_set_instance_name(c, HrcNode_get_instance_name(src));
    // Main keeps its name. Other copies get a name derived from their instance, as two instances
    // of one module may keep different parts and can no longer share one module.
    HrcNode_set_name(c, n->parent == nullptr ? HrcNode_get_crude_name(src)
                                             : hrc_prefix_utils_assign_module_name(src, n->ctx));
    auto fresh = [&](node_ptr p) { return NodeMgr_new_lined_node(d_nodes, node_get_type(p), car(p), cdr(p), node_get_lineno(p)); };
    // Counts in step with the iterator, which must give the formals in the order build_tree stored
    // them.
    size_t fi = 0;
    for (Oiter it = HrcNode_get_formal_parameters_iter(src); !Oiter_is_end(it); it = Oiter_next(it), ++fi)
      if (n->formal_kept[fi]) HrcNode_add_formal_parameter(c, fresh(static_cast<node_ptr>(Oiter_element(it))));
    if (n->parent != nullptr) {
      // The same flags filter the actuals, so the two lists still match. With formals p, q, r and
      // only q kept, the copy has formal q and the second actual.
      size_t ai = 0;
      for (Oiter it = HrcNode_get_actual_parameters_iter(src); !Oiter_is_end(it); it = Oiter_next(it), ++ai)
        if (ai < n->formal_kept.size() && n->formal_kept[ai])
          HrcNode_add_actual_parameter(c, fresh(static_cast<node_ptr>(Oiter_element(it))));
    }
    // Each declaration holds its name in the car, and the name goes through atom to match the
    // pointers in declared.
    auto keeps = [&](node_ptr pair) { return n->declared.count(atom(car(pair))) != 0; };
    for (Oiter it = HrcNode_get_state_variables_iter(src); !Oiter_is_end(it); it = Oiter_next(it))
      if (keeps(static_cast<node_ptr>(Oiter_element(it)))) HrcNode_add_state_variable(c, fresh(static_cast<node_ptr>(Oiter_element(it))));
    for (Oiter it = HrcNode_get_input_variables_iter(src); !Oiter_is_end(it); it = Oiter_next(it))
      if (keeps(static_cast<node_ptr>(Oiter_element(it)))) HrcNode_add_input_variable(c, fresh(static_cast<node_ptr>(Oiter_element(it))));
    for (Oiter it = HrcNode_get_frozen_variables_iter(src); !Oiter_is_end(it); it = Oiter_next(it))
      if (keeps(static_cast<node_ptr>(Oiter_element(it)))) HrcNode_add_frozen_variable(c, fresh(static_cast<node_ptr>(Oiter_element(it))));
    for (Oiter it = HrcNode_get_frozen_functions_iter(src); !Oiter_is_end(it); it = Oiter_next(it))
      if (keeps(static_cast<node_ptr>(Oiter_element(it)))) HrcNode_add_frozen_function(c, fresh(static_cast<node_ptr>(Oiter_element(it))));
    for (Oiter it = HrcNode_get_defines_iter(src); !Oiter_is_end(it); it = Oiter_next(it))
      if (keeps(static_cast<node_ptr>(Oiter_element(it)))) HrcNode_add_define(c, fresh(static_cast<node_ptr>(Oiter_element(it))));
    for (Oiter it = HrcNode_get_array_defines_iter(src); !Oiter_is_end(it); it = Oiter_next(it))
      if (keeps(static_cast<node_ptr>(Oiter_element(it)))) HrcNode_add_array_define(c, fresh(static_cast<node_ptr>(Oiter_element(it))));
    // Constants are not filtered by what is kept. For main this list is replaced at the end of
    // run.
    for (Oiter it = HrcNode_get_constants_iter(src); !Oiter_is_end(it); it = Oiter_next(it))
      HrcNode_add_constants(c, NodeMgr_cons(d_nodes, static_cast<node_ptr>(Oiter_element(it)), nullptr));
    for (size_t i = 0; i < n->entries.size(); ++i) {
      if (!n->kept[i]) continue;
      // The check below asks the copy as filled so far, so among conflicting assignments the first
      // in section order is kept and the later ones are dropped.
      const Entry &e = n->entries[i];
      // A variable takes one invariant assignment or one init and one next.
      if (is_assign_section(e.section) && !HrcNode_can_declare_assign(c, car(e.expr), assign_kind(e.section))) continue;
      section_add(d_nodes, c, e.section, e.expr);
    }
  }
  // Linking waits until all copies exist. An instance without a copy has no copied descendants
  // either, because need marks upwards, so skipping it loses nothing.
  for (NodeInfo *n : d_all) {
    if (n->copy == nullptr) continue;
    // Linked in the order added, as the source's children were.
    for (NodeInfo *child : n->children)
      if (child->copy != nullptr) HrcNode_link_nodes(n->copy, child->copy);
  }
  return main->copy;
}

HrcNode_ptr Localizer::run(Set_t symbols)
{
  build_tree();
  index_entries();
  SET_FOREACH(symbols, it) {
    node_ptr s = Set_GetMember(symbols, it);
    // The null key belongs to main in d_by_ctx, so a null member must not reach the lookup below,
    // where it would match main.
    if (s == nullptr) continue;
    // A full instance name stands for every name declared in its subtree.
    auto inst = d_by_ctx.find(s);
    if (inst != d_by_ctx.end() && s != nullptr) {
      std::vector<NodeInfo *> stack{inst->second};
      while (!stack.empty()) {
        NodeInfo *n = stack.back();
        stack.pop_back();
        // Keeps the instance in the result even if it declares no names at all.
        need(n);
        auto add_local = [&](node_ptr local) {
          // Local names are turned into full names, the form used by the index, the symbol table
          // and d_localized.
          node_ptr q = qualify(n->ctx, atom(local));
          if (d_localized.insert(q).second) d_work.push_back(q);
        };
        for (node_ptr f : n->formals) add_local(f);
        for (Oiter i = HrcNode_get_state_variables_iter(n->src); !Oiter_is_end(i); i = Oiter_next(i)) add_local(car(static_cast<node_ptr>(Oiter_element(i))));
        for (Oiter i = HrcNode_get_input_variables_iter(n->src); !Oiter_is_end(i); i = Oiter_next(i)) add_local(car(static_cast<node_ptr>(Oiter_element(i))));
        for (Oiter i = HrcNode_get_frozen_variables_iter(n->src); !Oiter_is_end(i); i = Oiter_next(i)) add_local(car(static_cast<node_ptr>(Oiter_element(i))));
        for (Oiter i = HrcNode_get_defines_iter(n->src); !Oiter_is_end(i); i = Oiter_next(i)) add_local(car(static_cast<node_ptr>(Oiter_element(i))));
        for (Oiter i = HrcNode_get_array_defines_iter(n->src); !Oiter_is_end(i); i = Oiter_next(i)) add_local(car(static_cast<node_ptr>(Oiter_element(i))));
        stack.insert(stack.end(), n->children.begin(), n->children.end());
      }
      continue;
    }
    // An array element stands for its whole array.
    while (s != nullptr && node_get_type(s) == ARRAY) s = car(s);
    if (s == nullptr) continue;
    s = qualify(nullptr, s);
    // A name that is not a symbol selects nothing.
    if (!SymbTable_is_symbol_declared(d_st, s)) continue;
    if (d_localized.insert(s).second) d_work.push_back(s);
  }
  // localize may push further symbols while the loop runs. It still ends, since d_localized admits
  // each symbol once.
  while (!d_work.empty()) {
    node_ptr s = d_work.back();
    d_work.pop_back();
    localize(s);
  }
  // Must follow the worklist, as the copies are built from the marks it leaves.
  HrcNode_ptr result = make_copies();
  // The CONSTANTS list of the result: every symbolic constant of the model.
  Olist_ptr constants = Olist_create();
  SymbTableIterator iter;
  // Goes over the constants of the whole symbol table, including those the kept parts do not
  // mention; only plain and dotted names enter the list.
  SymbTable_gen_iter(d_st, &iter, STT_CONSTANT);
  for (; !SymbTable_iter_is_end(d_st, &iter); SymbTable_iter_next(d_st, &iter)) {
    node_ptr k = SymbTable_iter_get_symbol(d_st, &iter);
    if (k != nullptr && (node_get_type(k) == ATOM || node_get_type(k) == DOT)) Olist_append(constants, k);
  }
  HrcNode_replace_constants(result, constants);
  return result;
}

}  // namespace

HrcNode_ptr hrc_localize_localize_hierarchy(TamrixEnv_ptr env, HrcNode_ptr root, Set_t symbols, bool recursive)
{
  // The localizer and its records end with this call, while the copied hierarchy lives on and
  // passes to the caller.
  Localizer localizer(env, root, recursive);
  return localizer.run(symbols);
}

Set_t hrc_localize_read_names(TamrixEnv_ptr env, FILE *file)
{
  ParserOrd_ptr parser = ParserOrd_create(env);
  // Destroys the parser on each way out of the function, exceptions included.
  struct Release {
    ParserOrd_ptr p;
    ~Release() { ParserOrd_destroy(p); }
  } release{parser};
  ParserOrd_parse_from_file(parser, file);
  Set_t names = Set_MakeEmpty();
  NodeList_ptr list = ParserOrd_get_vars_list(parser);
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr n = NodeList_get_elem_at(list, it);
    // Names are completed from the null context, that of main, to match the full names run looks
    // up. A name given twice counts once. Set_AddMember returns the updated set, so its result has
    // to be stored.
    names = Set_AddMember(names, CompileFlatten_concat_contexts(env, nullptr, n));
  }
  return names;
}

HrcNode_ptr Hrc_localize_hierarchy_with_vars_file(TamrixEnv_ptr env, HrcNode_ptr root, FILE *file, bool recursive)
{
  Set_t names = hrc_localize_read_names(env, file);
  // The set is released after the return value has been computed, so it lives through the whole
  // localisation. The file is neither opened nor closed here.
  struct Release {
    Set_t s;
    ~Release() { Set_ReleaseSet(s); }
  } release{names};
  return hrc_localize_localize_hierarchy(env, root, names, recursive);
}
