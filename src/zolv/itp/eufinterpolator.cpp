// The congruence graph of an E-graph conflict: built from the proof nodes
// (re-derived over the hypotheses when the proof uses foreign terms),
// coloured A/B with mixed congruences cut through a middle term, and the
// diagnostic dumps. Every walk uses an explicit stack.
#include "zolv/itp/eufinterpolator.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>

#include "zolv/terms/symboltag.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/interfaceeq.h"

namespace zolv::euf {

typedef itp::TheoryClassifier Cls;

// Resets the graph for reuse and gives up ownership of its paths. The main path may also serve as
// an argument path, and one argument path may sit in several lists, so the pointers are gathered
// and deduplicated before any is dropped: p, q, p becomes p, q.
void Interpolator::EufItpGraph::clear()
{
  // Most graphs made (the cut one of every conflict) stay empty.
  if (!path && parents.empty() && colors.empty()) return;
  // A path referenced twice is destroyed once.
  std::vector<Path*> owned;
  if (path) owned.push_back(path);
  for (auto& e : parents)
    for (Path* p : e.second)
      if (p) owned.push_back(p);
  std::sort(owned.begin(), owned.end());
  owned.erase(std::unique(owned.begin(), owned.end()), owned.end());
  // Every path comes from plain new, whether through the pool or in make_colored, so either branch
  // may end the life of any of them.
  for (Path* p : owned)
    if (pool)
      pool->drop(p);
    else
      delete p;
  path = nullptr;
  // One large conflict does not make emptying dear for the small ones.
  if (parents.bucket_count() > 1024)
    parents = ParentMap();
  else
    parents.clear();
  if (colors.bucket_count() > 1024)
    colors = ColorMap();
  else
    colors.clear();
}

Interpolator::Interpolator(TermManager* m, Solver* owner) : mgr(m), owner_solver(owner), own_solver(new Solver(m))
{
  // Both member graphs return their paths to the one pool, so the cut graph's paths, made with
  // plain new in make_colored, are recycled for later conflicts too.
  conflict_graph.pool = cut_graph.pool = &path_pool;
  own_solver->set_deduction_level(0);
  // recompute_proof reads proofs back from this solver, so recording has to be on before anything
  // is asserted in it.
  own_solver->set_proofs_enabled(true);
}

Interpolator::~Interpolator()
{
  // The caches are emptied before the free lists are deleted, so that entries the clearing moves
  // to those lists are deleted with them.
  clear_factorization_cache();
  clear_premise_cache();
  for (Factorization* f : free_factorizations) delete f;
  for (PremiseSet* s : free_premise_sets) delete s;
  delete own_solver;
}

// Precondition for this and atom_status: a classifier has been set, since the pointer starts out
// null.
int Interpolator::status(const Term* t) { return classifier->classify(t, true); }
int Interpolator::atom_status(const Term* t) { return classifier->classify_atom(t); }

namespace {

// Empties a container kept for reuse; one a large conflict grew is made
// anew, so that emptying stays cheap for the small ones after it.
template <class C>
void reuse(C& c)
{
  if (c.bucket_count() > 1024)
    c = C();
  else
    c.clear();
}

// A hypothesis whose edge leads to the false node was asserted false.
bool hyp_is_negative(TermManager* mgr, const EqHyp* h)
{
  // The second test matters: an equality atom between some term and false also has false on its
  // right, but its left end is then not the atom itself. For an atom p asserted false the edge is
  // p -- false, and both tests hold.
  return h->get_right() == mgr->make_false() && h->get_left() == h->get_atom();
}

}  // namespace

// Turns the proof into a graph in post-order: a node stays on the stack until all its premises
// have a path, then gets its own, kept in a map so a shared subproof is translated once. Returns
// false, with the graph empty, when a congruence uses a term foreign to the permitted roots.
// Throws on an unknown step or a mixed hypothesis, again leaving the graph empty.
bool Interpolator::do_make_graph(const Term* t, EqProof* proof, EufItpGraph& graph,
                                 const hsh::HashSet<const Term*>* allowed_atoms)
{
  graph.clear();
  // The hypotheses' atoms are walked for allowed terms only when a
  // congruence needs them (most conflicts have few congruences). The
  // containers are the interpolator's, emptied here: a conflict is small,
  // and making them anew for each of many conflicts cost more than the
  // walk.
  std::vector<const Term*>& hyp_atoms = graph_scratch.hyp_atoms;
  hsh::HashMap<EqProof*, Path*>& paths = graph_scratch.paths;
  hsh::HashSet<Path*>& used = graph_scratch.used;
  std::vector<const Term*>& congruence_terms = graph_scratch.congruence_terms;
  hyp_atoms.clear();
  // The map still holds the proof and path pointers of the previous call, many of them dropped by
  // now, so it must be emptied before the first lookup.
  reuse(paths);
  reuse(used);
  congruence_terms.clear();
  // The map owns every path made here until the end. Only paths marked used pass to the graph; the
  // rest, such as steps already copied into a transitive path, go back to the pool.
  auto destroy_unused = [&] {
    for (auto& e : paths)
      if ((used.find(e.second) == used.end())) path_pool.drop(e.second);
  };
  try {
    std::vector<EqProof*>& stack = graph_scratch.proof_stack;
    stack.assign(1, proof);
    while (!stack.empty()) {
      EqProof* p = stack.back();
      if (!p) throw error("Unrecognized proof step");
      // Two parents can push the same node before it is expanded, so a second copy may surface
      // after its path exists.
      if (paths.find(p) != paths.end()) {
        stack.pop_back();
        continue;
      }
      const EqKind kind = p->kind();
      if (kind == EqKind::HYP) {
        auto* h = static_cast<EqHyp*>(p);
        stack.pop_back();
        EufItpEdge e{h->get_left(), h->get_right()};
        Path* hp = path_pool.make();
        hp->push_back(e);
        paths.insert({p, hp});
        if (!allowed_atoms) hyp_atoms.push_back(h->get_atom());
        // The path is already in the map at this point, so the throw below still gets it dropped
        // by the handler.
        int s = atom_status(h->get_atom());
        if (s == Cls::AB_MIXED || s == Cls::UNKNOWN) throw error("AB-mixed or UNKNOWN basic edge");
        bool b = Cls::is_B_colorable(s);
        auto ins = graph.colors.insert({e, b});
        // B wins when one equality comes from hypotheses of both sides: a first insertion as A is
        // raised to true by a later B, and a first B is never lowered, so the order of visits does
        // not matter.
        if (!ins.second && b) ins.first->second = true;
      } else if (kind == EqKind::TRANS) {
        auto* tr = static_cast<EqTrans*>(p);
        bool pushed = false;
        for (EqProof* q : tr->get_steps()) {
          if (!q) throw error("Unrecognized proof step");
          if (paths.find(q) == paths.end()) {
            stack.push_back(q);
            pushed = true;
          }
        }
        // The node stays below its premises and is examined again once they have paths.
        if (pushed) continue;
        stack.pop_back();
        Path* out = path_pool.make();
        paths.insert({p, out});
        // Tracks the term the path has reached, so that each step can be laid in the right
        // direction. From a, the steps a=b, c=b, c=d give a--b, then b--c since the second step
        // starts at c and not at b, then c--d.
        const Term* end = tr->get_left();
        for (EqProof* q : tr->get_steps()) {
          const Path* sp = paths.find(q)->second;
          // An empty step has no front edge to orient and does not move the end.
          if (sp->empty()) continue;
          if (sp->front().lhs == end) {
            out->insert(out->end(), sp->begin(), sp->end());
          } else {
            for (auto it = sp->rbegin(); it != sp->rend(); ++it) out->push_back({it->rhs, it->lhs});
          }
          end = out->back().rhs;
        }
      } else if (kind == EqKind::CONGR) {
        auto* c = static_cast<EqCongr*>(p);
        bool pushed = false;
        // A null argument means both sides have the same term there; it is kept as a null path in
        // the argument list.
        for (EqProof* q : c->get_args())
          if (q && paths.find(q) == paths.end()) {
            stack.push_back(q);
            pushed = true;
          }
        if (pushed) continue;
        stack.pop_back();
        EufItpEdge e{c->get_left(), c->get_right()};
        Path* cp = path_pool.make();
        cp->push_back(e);
        paths.insert({p, cp});
        // Only the ends of congruences need checking for foreign terms; those of hypotheses come
        // from the atoms themselves.
        congruence_terms.push_back(e.lhs);
        congruence_terms.push_back(e.rhs);
        // One congruence met through two proofs keeps the first argument
        // paths; the others stay unused and are destroyed below.
        if (graph.parents.find(e) == graph.parents.end()) {
          PathList args;
          for (EqProof* q : c->get_args()) {
            Path* ap = q ? paths.find(q)->second : nullptr;
            args.push_back(ap);
            if (ap) used.insert(ap);
          }
          graph.parents.insert({e, args});
        }
      } else {
        throw error("Unrecognized proof step");
      }
    }
  } catch (...) {
    // The graph holds only paths of the map: hand them back once.
    graph.path = nullptr;
    graph.parents.clear();
    graph.colors.clear();
    for (auto& e : paths) path_pool.drop(e.second);
    throw;
  }
  // Suitable when every congruence term is a subterm of t or of a
  // hypothesis (of the allowed atoms when given); the walk stops once all
  // are found.
  hsh::HashSet<const Term*>& pending = graph_scratch.pending;
  hsh::HashSet<const Term*>& seen = graph_scratch.seen;
  reuse(pending);
  reuse(seen);
  for (const Term* ct : congruence_terms) pending.insert(ct);
  // Strikes off every pending term met below root. The seen set is shared by all roots, so common
  // subterms are visited once. If f(c) is the end of a congruence but occurs in no root, it stays
  // pending and the graph is rejected.
  auto walk = [&](const Term* root) {
    std::vector<const Term*> stack{root};
    while (!stack.empty() && !pending.empty()) {
      const Term* u = stack.back();
      stack.pop_back();
      if (!seen.insert(u).second) continue;
      // Done before the if-then-else test, so such a term is itself found although its arguments
      // are not entered.
      pending.erase(u);
      // Not into the arguments of a term if-then-else.
      if (mgr->is_term_ite(u->get_symbol(), nullptr)) continue;
      for (std::uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_child(i));
    }
  };
  // Here t is not walked separately: recompute_proof has put it into the allowed set.
  if (allowed_atoms) {
    for (const Term* a : *allowed_atoms)
      if (!pending.empty()) walk(a);
  } else {
    if (t && !pending.empty()) walk(t);
    for (const Term* a : hyp_atoms)
      if (!pending.empty()) walk(a);
  }
  bool suitable = pending.empty();
  if (!suitable) {
    // The containers are cleared directly because graph.clear() would drop the argument paths, and
    // destroy_unused would then drop them a second time.
    graph.path = nullptr;
    graph.parents.clear();
    graph.colors.clear();
    // With nothing marked used, destroy_unused returns every path to the pool.
    used.clear();
    destroy_unused();
    return false;
  }
  graph.path = paths.find(proof)->second;
  used.insert(graph.path);
  destroy_unused();
  return true;
}

// Tries the given proof first and pays for a fresh derivation only when the first graph is
// unsuitable. Throws when the second one is unsuitable as well.
void Interpolator::make_graph(const Term* t, EqProof* proof, EufItpGraph& graph)
{
  if (do_make_graph(t, proof, graph, nullptr)) return;
  hsh::HashSet<const Term*> hyps;
  EqProof* again = recompute_proof(t, proof, hyps);
  bool ok;
  try {
    ok = do_make_graph(t, again, graph, &hyps);
  } catch (...) {
    release(again);
    throw;
  }
  // The graph keeps terms and its own paths, no proof nodes, so the new proof can go as soon as
  // the graph is built.
  release(again);
  if (!ok) throw error("impossible to build a suitable congruence graph!");
}

// Asserts the hypotheses of the proof in the private solver and asks it for a new proof of the
// same end terms. The atoms, and t when given, are collected in hyps as the permitted roots for
// the next graph. The caller owns one reference to the result and must release it.
EqProof* Interpolator::recompute_proof(const Term* t, EqProof* proof, hsh::HashSet<const Term*>& hyps)
{
  Checkpoint cp(own_solver);
  hsh::HashSet<EqProof*> seen;
  std::vector<EqProof*> stack{proof};
  while (!stack.empty()) {
    EqProof* p = stack.back();
    stack.pop_back();
    if (!p) throw error("Unrecognized proof step");
    if (!seen.insert(p).second) continue;
    if (auto* h = dynamic_cast<EqHyp*>(p)) {
      own_solver->tell_atom(h->get_atom());
      // The atom is asserted with the polarity it had in the proof: an edge p -- false asserts p
      // as false.
      own_solver->push_constraint(h->get_atom(), !hyp_is_negative(mgr, h));
      hyps.insert(h->get_atom());
    } else if (auto* tr = dynamic_cast<EqTrans*>(p)) {
      for (EqProof* q : tr->get_steps()) stack.push_back(q);
    } else if (auto* c = dynamic_cast<EqCongr*>(p)) {
      for (EqProof* q : c->get_args())
        if (q) stack.push_back(q);
    } else {
      throw error("Unrecognized proof step");
    }
  }
  if (t) {
    // The private solver must know t before the check, so that its subterms take part in the
    // congruence closure.
    if (!own_solver->has_node(t)) own_solver->tell_atom(t);
    hyps.insert(t);
  }
  explanation.clear();
  // With consistent hypotheses the equality of the ends is explained directly. Otherwise the
  // hypotheses conflict by themselves, and the equality proof inside that conflict is returned;
  // only a numeric disequality that carries a proof is accepted.
  if (own_solver->check()) return own_solver->get_congruence_reason(proof->get_left(), proof->get_right(), explanation);
  bool neg = false;
  EqProof* conflict = own_solver->get_conflict(explanation, neg);
  auto* num = dynamic_cast<EqNumericNeq*>(conflict);
  if (!num || !num->get_proof()) {
    release(conflict);
    throw error("unexpected conflict in re-deriving a proof");
  }
  EqProof* sub = num->get_proof();
  // The inner proof needs its own reference before the conflict holding it is released, or it
  // could be freed along with it.
  sub->incr_ref();
  release(conflict);
  return sub;
}

// Adds the leaves of the proof DAG to out without emptying it first. Null nodes, which stand for
// identical arguments of a congruence, are skipped.
void Interpolator::extract_constraints(EqProof* proof, hsh::HashSet<const Term*>& out)
{
  hsh::HashSet<EqProof*> seen;
  std::vector<EqProof*> stack{proof};
  while (!stack.empty()) {
    EqProof* p = stack.back();
    stack.pop_back();
    if (!p || !seen.insert(p).second) continue;
    if (auto* h = dynamic_cast<EqHyp*>(p)) {
      // A hypothesis asserted false is recorded as its negation.
      out.insert(hyp_is_negative(mgr, h) ? mgr->make_not(h->get_atom()) : h->get_atom());
    } else if (auto* tr = dynamic_cast<EqTrans*>(p)) {
      for (EqProof* q : tr->get_steps()) stack.push_back(q);
    } else if (auto* c = dynamic_cast<EqCongr*>(p)) {
      for (EqProof* q : c->get_args()) stack.push_back(q);
    } else {
      throw error("unexpected proof step in extract_constraints");
    }
  }
}

// Tells whether an edge between a and b can take a single colour, that is, whether both ends fit B
// or both fit A. A mixed term fits neither. A false answer makes color_in_place give up and
// make_colored cut the edge.
bool Interpolator::are_compatible(const Term* a, const Term* b)
{
  int sa = status(a), sb = status(b);
  if (sa == Cls::UNKNOWN || sb == Cls::UNKNOWN) throw error("UKNOWN reported by the classifier");
  if (sa == Cls::AB_MIXED || sb == Cls::AB_MIXED) return false;
  return (Cls::is_B_colorable(sa) && Cls::is_B_colorable(sb)) || (Cls::is_A_colorable(sa) && Cls::is_A_colorable(sb));
}

// Cuts a path at its first shared term and returns that term; the caller owns both parts. For
// a--b, b--c, c--d with b shared, cut is 1: first is a--b, second is b--c, c--d, and b is
// returned. A part without edges is null.
const Term* Interpolator::split_AB_mixed_path(const Path* p, Path*& first, Path*& second)
{
  first = second = nullptr;
  std::size_t cut = p->size();
  for (std::size_t i = 0; i < p->size(); ++i) {
    const Term* l = (*p)[i].lhs;
    int s = status(l);
    // Numbers count as shared even when the classifier does not know them.
    if (s == Cls::AB_COMMON || (s == Cls::UNKNOWN && mgr->is_number(l->get_symbol(), nullptr))) {
      cut = i;
      break;
    }
  }
  if (cut < p->size()) {
    if (cut > 0) first = new Path(p->begin(), p->begin() + static_cast<std::ptrdiff_t>(cut));
    second = new Path(p->begin() + static_cast<std::ptrdiff_t>(cut), p->end());
    return (*p)[cut].lhs;
  }
  // Only left ends were tested, so without a hit the whole path becomes the first part and its
  // last term serves as the cut.
  first = new Path(*p);
  return p->empty() ? nullptr : p->back().rhs;
}

// Builds the term with simplification off, so that it keeps the shape s(args) that a congruence
// edge needs, and records its simplified form when that differs. The manager's setting is restored
// on every exit.
const Term* Interpolator::make_term_nosimpl(const Symbol* s, const std::vector<const Term*>& args)
{
  auto type_of = [](const Term* t) { return t->get_symbol()->get_output_type(); };
  bool was = mgr->simplifications_enabled();
  SymbolTag::tag tag = mgr->get_tag(s);
  if (args.size() >= 2 && type_of(args[0]) != type_of(args[1])) {
    // Mixed integer and rational arguments need the rational operator.
    mgr->enable_simplifications(false);
    try {
      if (tag == SymbolTag::PLUS)
        s = mgr->make_plus(args[0], args[1])->get_symbol();
      else if (tag == SymbolTag::TIMES)
        s = mgr->make_times(args[0], args[1])->get_symbol();
      else if (tag == SymbolTag::LEQ)
        s = mgr->make_leq(args[0], args[1])->get_symbol();
      else if (tag == SymbolTag::EQ && mgr->is_subtype(type_of(args[0]), mgr->get_real_type()))
        s = mgr->make_equality_symbol(mgr->get_real_type());
    } catch (...) {
      mgr->enable_simplifications(was);
      throw;
    }
    mgr->enable_simplifications(was);
  }
  if (tag == SymbolTag::ITE && args.size() == 3 && type_of(args[1]) != type_of(args[2]) &&
      mgr->is_subtype(type_of(args[1]), mgr->get_real_type()))
    s = mgr->make_term_ite_symbol(mgr->get_real_type());
  const Term* simplified = mgr->make_term(s, args);
  mgr->enable_simplifications(false);
  const Term* plain;
  try {
    plain = mgr->make_term(s, args);
  } catch (...) {
    mgr->enable_simplifications(was);
    throw;
  }
  mgr->enable_simplifications(was);
  if (plain != simplified) nosimpl_terms[plain] = simplified;
  return plain;
}

bool Interpolator::color_in_place(EufItpGraph& g)
{
  // All edges are tested before any colour is written, so a false return leaves the graph
  // unchanged.
  for (auto& e : g.parents)
    if (!are_compatible(e.first.lhs, e.first.rhs)) return false;
  // B is preferred when the ends fit both sides, by the same rule as in make_colored.
  for (auto& e : g.parents)
    g.colors[e.first] = Cls::is_B_colorable(status(e.first.lhs)) && Cls::is_B_colorable(status(e.first.rhs));
  return true;
}

// Copies the graph path by path, argument paths first, so that each edge finds the images of its
// arguments ready. Compatible edges are kept; an incompatible congruence is replaced by two edges
// through a middle term. The input is left as it was, and out owns all its paths.
bool Interpolator::make_colored(EufItpGraph& in, EufItpGraph& out)
{
  out.clear();
  hsh::HashMap<Path*, Path*> image;
  // Images that out refers to. An image used only as the source of a split is copied from, not
  // kept, and is deleted at the end.
  hsh::HashSet<Path*> in_use;
  auto image_of = [&](Path* p) -> Path* { return p ? image.find(p)->second : nullptr; };
  try {
    std::vector<Path*> stack{in.path};
    while (!stack.empty()) {
      Path* p = stack.back();
      if (image.find(p) != image.end()) {
        stack.pop_back();
        continue;
      }
      bool pushed = false;
      for (const EufItpEdge& e : *p) {
        auto it = in.parents.find(e);
        if (it == in.parents.end()) continue;
        for (Path* a : it->second)
          if (a && image.find(a) == image.end()) {
            stack.push_back(a);
            pushed = true;
          }
      }
      if (pushed) continue;
      stack.pop_back();
      auto* q = new Path;
      image.insert({p, q});
      for (const EufItpEdge& e : *p) {
        auto it = in.parents.find(e);
        if (it == in.parents.end()) {
          q->push_back(e);
          auto c = in.colors.find(e);
          bool b = c != in.colors.end() && c->second;
          // As in do_make_graph, B prevails once seen, and an edge with no recorded colour counts
          // as A.
          if (out.colors.find(e) == out.colors.end() || b) out.colors[e] = b;
          continue;
        }
        const PathList& args = it->second;
        if (are_compatible(e.lhs, e.rhs)) {
          q->push_back(e);
          if (out.parents.find(e) == out.parents.end()) {
            PathList imgs;
            for (Path* a : args) {
              Path* ia = image_of(a);
              imgs.push_back(ia);
              if (ia) in_use.insert(ia);
            }
            out.parents.insert({e, imgs});
          }
          out.colors[e] = Cls::is_B_colorable(status(e.lhs)) && Cls::is_B_colorable(status(e.rhs));
          continue;
        }
        // f(a1..an) = f(b1..bn) across A and B: through f(c1..cn), each ci
        // the first shared term of the argument path.
        std::vector<const Term*> mid_args;
        PathList firsts, seconds;
        for (std::size_t i = 0; i < args.size(); ++i) {
          const Term* ai = e.lhs->get_child(i);
          Path* ip = image_of(args[i]);
          if (!ip) {
            // Both sides agree on this argument, so it enters the middle term as it is and neither
            // half needs a path for it.
            mid_args.push_back(ai);
            firsts.push_back(nullptr);
            seconds.push_back(nullptr);
            continue;
          }
          Path *f = nullptr, *s = nullptr;
          const Term* ci = split_AB_mixed_path(ip, f, s);
          // Edges are looked up without regard to direction, so e may run opposite to the
          // congruence that recorded the argument paths. Such a path starts at the child of e.rhs,
          // and its first part then belongs to the second half.
          if (ip->empty() || ip->front().lhs != ai) std::swap(f, s);
          mid_args.push_back(ci);
          firsts.push_back(f);
          seconds.push_back(s);
        }
        auto drop = [](PathList& l) {
          for (Path* x : l) delete x;
          l.clear();
        };
        const Term* m;
        try {
          m = make_term_nosimpl(e.lhs->get_symbol(), mid_args);
        } catch (...) {
          drop(firsts);
          drop(seconds);
          throw;
        }
        EufItpEdge e1{e.lhs, m}, e2{m, e.rhs};
        // The same half can arise from two different congruences. The first argument list stays,
        // and the new one, owned by nobody else, is freed.
        if (out.parents.find(e1) == out.parents.end())
          out.parents.insert({e1, firsts});
        else
          drop(firsts);
        if (out.parents.find(e2) == out.parents.end())
          out.parents.insert({e2, seconds});
        else
          drop(seconds);
        q->push_back(e1);
        q->push_back(e2);
        // Each half takes its colour from its outer end alone, since the middle term is there to
        // link the two sides.
        out.colors[e1] = Cls::is_B_colorable(status(e.lhs));
        out.colors[e2] = Cls::is_B_colorable(status(e.rhs));
      }
    }
  } catch (...) {
    // Images referenced from out.parents are destroyed with out; the
    // others here.
    hsh::HashSet<Path*> referenced;
    for (auto& e : out.parents)
      for (Path* x : e.second)
        if (x) referenced.insert(x);
    for (auto& e : image)
      if ((referenced.find(e.second) == referenced.end())) delete e.second;
    out.path = nullptr;
    throw;
  }
  out.path = image.find(in.path)->second;
  // The main image is referenced by out.path and perhaps by no argument list, so it has to be
  // marked before the sweep.
  in_use.insert(out.path);
  for (auto& e : image)
    if ((in_use.find(e.second) == in_use.end())) delete e.second;
  return true;
}

// ---------------------------------------------------------------------------
// Diagnostics

void Interpolator::dump_edge(const EufItpEdge& e, std::ostream& out) const
{
  out << "(" << mgr->to_shallow_str_literal(e.lhs) << " -- " << mgr->to_shallow_str_literal(e.rhs) << ")";
}

// A null path prints as "[ ]", just like an empty one; two edges print as "[ (a -- b) (b -- c) ]".
void Interpolator::dump_path(const Path* p, std::ostream& out) const
{
  out << "[ ";
  if (p)
    for (const EufItpEdge& e : *p) {
      dump_edge(e, out);
      out << " ";
    }
  out << "]";
}

// Each congruence edge is followed by one line per argument, in argument order, so an empty "[ ]"
// line marks an argument that needed no proof.
void Interpolator::dump_graph(const EufItpGraph& g, std::ostream& out) const
{
  out << "BEGIN GRAPH\n";
  dump_path(g.path, out);
  out << "\nPARENTS\n";
  for (auto& e : g.parents) {
    dump_edge(e.first, out);
    out << " := {\n";
    for (Path* p : e.second) {
      out << "    ";
      dump_path(p, out);
      out << "\n";
    }
    out << "  }\n";
  }
  out << "EDGE COLORS\n";
  for (auto& e : g.colors) {
    dump_edge(e.first, out);
    out << " " << (e.second ? "B" : "A") << "\n";
  }
  out << "END GRAPH" << std::endl;
}

std::string Interpolator::edge_to_str(const EufItpEdge& e) const
{
  std::ostringstream s;
  dump_edge(e, s);
  return s.str();
}

std::string Interpolator::path_to_str(const Path* p) const
{
  std::ostringstream s;
  dump_path(p, s);
  return s.str();
}

std::string Interpolator::graph_to_str(const EufItpGraph& g) const
{
  std::ostringstream s;
  dump_graph(g, s);
  return s.str();
}

void Interpolator::dump_proof(EqProof* p)
{
  do_dump_proof(p, 0);
  std::cout << std::endl;
}

// Indents by one space per level and recurses into the premises. No visited set is kept, so a
// shared subproof is printed again at each use and the output can be far larger than the proof.
void Interpolator::do_dump_proof(EqProof* p, int depth)
{
  auto sh = [this](const Term* t) { return t ? mgr->to_shallow_str_literal(t) : std::string("-"); };
  std::cout << std::string(static_cast<std::size_t>(depth), ' ');
  // A null premise is the reflexive case, an argument equal to itself.
  if (!p) {
    std::cout << "(REFL)" << std::flush;
  } else if (auto* h = dynamic_cast<EqHyp*>(p)) {
    std::cout << "(EQHYP: (= " << sh(h->get_left()) << " " << sh(h->get_right()) << "))" << std::flush;
  } else if (auto* t = dynamic_cast<EqTrans*>(p)) {
    std::cout << "(EQTRANS: <" << sh(t->get_left()) << " : " << sh(t->get_right()) << ">" << std::flush;
    for (EqProof* q : t->get_steps()) {
      std::cout << "\n";
      do_dump_proof(q, depth + 1);
    }
    std::cout << ")" << std::flush;
  } else if (auto* c = dynamic_cast<EqCongr*>(p)) {
    std::cout << "(EQCONGR: <" << sh(c->get_left()) << " : " << sh(c->get_right()) << ">" << std::flush;
    for (EqProof* q : c->get_args()) {
      std::cout << "\n";
      do_dump_proof(q, depth + 1);
    }
    std::cout << ")" << std::flush;
  } else if (auto* n = dynamic_cast<EqNeq*>(p)) {
    std::cout << "(EQNEQ: <" << sh(n->get_left()) << " : " << sh(n->get_right()) << ">\n" << std::flush;
    do_dump_proof(n->get_proof(), depth + 1);
    std::cout << ")" << std::flush;
  } else if (auto* nn = dynamic_cast<EqNumericNeq*>(p)) {
    std::cout << "(EQNUMNEQ: <" << sh(nn->get_left()) << " : " << sh(nn->get_right()) << ">\n" << std::flush;
    do_dump_proof(nn->get_proof(), depth + 1);
    std::cout << ")" << std::flush;
  } else {
    std::cout << "(UNKNOWN: " << static_cast<const void*>(p) << ")" << std::flush;
  }
}

}  // namespace zolv::euf
