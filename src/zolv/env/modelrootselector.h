// The model store's choice of class representatives in its equality
// solver: values first, then abstract values, interpreted terms, non-ites,
// smaller trees, and never a term the other root occurs in, so that a class
// evaluates to a value whenever it holds one and evaluation never walks
// back into the class it started from. Used only by the model store (and
// its tests).
#pragma once

#include <cstdint>
#include <vector>

#include "zolv/rewriting/termsimpl.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/euf/eufsolver.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/lbool.h"

namespace zolv {

class ModelRootSelector : public euf::EqRootSelector {
 public:
  ModelRootSelector(TermManager* m, euf::Solver* s) : d_mgr(m), d_eq(s) {}

  void operator()(euf::EqNode*& first, euf::EqNode*& second) override
  {
    if (first->id > second->id) std::swap(first, second);
    if (first->kind != euf::EqNode::TERM || second->kind != euf::EqNode::TERM) {
      if (first->class_size < second->class_size) std::swap(first, second);
      return;
    }
    // An abstract value roots its class: two such roots merging are two
    // distinct values made one, which the equality solver cannot see.
    if (first->term->get_arity() == 0 && second->term->get_arity() == 0 && is_abstract(first->term->get_symbol()) &&
        is_abstract(second->term->get_symbol()))
      d_joined_values = true;
    if (is_smaller(second->term, first->term)) std::swap(first, second);
  }

  bool is_smaller(const Term* a, const Term* b)
  {
    // Equalities compare by their first differing argument.
    while (a->get_symbol() == b->get_symbol() && d_mgr->is_equality(a->get_symbol(), nullptr) &&
           a->get_arity() == 2) {
      if (a->get_child(0) != b->get_child(0)) {
        a = a->get_child(0), b = b->get_child(0);
      } else if (a->get_child(1) != b->get_child(1)) {
        a = a->get_child(1), b = b->get_child(1);
      } else {
        return false;
      }
    }
    bool va = termsimpl::is_value(d_mgr, a, false), vb = termsimpl::is_value(d_mgr, b, false);
    if (va != vb) return va;
    if (va) return a->id < b->id;
    bool aa = is_abstract(a->get_symbol()), ab = is_abstract(b->get_symbol());
    if (aa != ab) return aa;
    if (aa) return a->get_symbol()->id < b->get_symbol()->id;
    lbool a_in_b = l_Undef, b_in_a = l_Undef;
    bool ia = is_interpreted(a->get_symbol()), ib = is_interpreted(b->get_symbol());
    if (ia && !ib && !occurs(b, a, b_in_a)) return true;
    if (!ia && ib && !occurs(a, b, a_in_b)) return false;
    bool da = d_mgr->is_term_ite(a->get_symbol(), nullptr), db = d_mgr->is_term_ite(b->get_symbol(), nullptr);
    if (!da && db && !occurs(b, a, b_in_a)) return true;
    if (da && !db && !occurs(a, b, a_in_b)) return false;
    if (occurs(a, b, a_in_b)) return true;
    if (occurs(b, a, b_in_a)) return false;
    std::uint64_t wa = weight(a), wb = weight(b);
    if (wa != wb) return wa < wb;
    while (a->get_symbol() == b->get_symbol()) {
      std::uint64_t i = 0, n = a->get_arity();
      while (i < n && a->get_child(i) == b->get_child(i)) ++i;
      if (i == n) return false;
      a = a->get_child(i), b = b->get_child(i);
    }
    const Symbol* sa = a->get_symbol();
    const Symbol* sb = b->get_symbol();
    bool na = d_mgr->is_number(sa, nullptr), nb = d_mgr->is_number(sb, nullptr);
    if (na != nb) return na;
    if (!na) {
      bool xa = is_abstract(sa), xb = is_abstract(sb);
      if (xa != xb) return xa;
      if (!xa) {
        bool pa = is_interpreted(sa), pb = is_interpreted(sb);
        if (pa != pb) return pa;
      }
    }
    return sa->id < sb->id;
  }

  bool occurs(const Term* x, const Term* t, lbool& cache)
  {
    if (cache != l_Undef) return cache == l_True;
    bool found = false;
    if (x == d_mgr->make_true() || x == d_mgr->make_false()) {
      found = x == t;
    } else if (t->id >= x->id) {
      // In time proportional to the last search, not to the set's buckets.
      if (d_visited.size() * 8 < d_visited.bucket_count())
        for (const Term* k : d_visited_keys) d_visited.erase(k);
      else
        d_visited.clear();
      d_visited_keys.clear();
      d_stack.clear();
      d_stack.push_back(t);
      while (!d_stack.empty() && !found) {
        const Term* y = d_stack.back();
        d_stack.pop_back();
        if (y == x) {
          found = true;
        } else if (y->id > x->id && d_visited.insert(y).second) {
          d_visited_keys.push_back(y);
          for (std::uint64_t i = 0, n = y->get_arity(); i < n; ++i) {
            const Term* c = y->get_child(i);
            const Term* r = d_eq->has_node(c) ? d_eq->get_representative(c) : c;
            d_stack.push_back(r);
          }
        }
      }
      d_stack.clear();
    }
    cache = found ? l_True : l_False;
    return found;
  }

  std::uint64_t weight(const Term* t)
  {
    auto hit = d_weights.find(t);
    if (hit != d_weights.end()) return hit->second;
    d_stack.clear();
    d_stack.push_back(t);
    while (!d_stack.empty()) {
      const Term* u = d_stack.back();
      if (d_weights.find(u) != d_weights.end()) {
        d_stack.pop_back();
        continue;
      }
      std::uint64_t w = 1;
      bool ready = true;
      for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) {
        auto c = d_weights.find(u->get_child(i));
        if (c == d_weights.end()) {
          d_stack.push_back(u->get_child(i));
          ready = false;
        } else {
          w += c->second;
        }
      }
      if (!ready) continue;
      d_stack.pop_back();
      d_weights[u] = w;
    }
    return d_weights.find(t)->second;
  }

  bool is_interpreted(const Symbol* s) const
  {
    SymbolTag::tag tag = d_mgr->get_tag(s);
    if (tag == SymbolTag::ITE || tag == SymbolTag::ARRAY_READ || tag == SymbolTag::ARRAY_WRITE) return false;
    if (tag == SymbolTag::UNKNOWN) return d_mgr->is_number(s, nullptr);
    return true;
  }

  static bool is_abstract(const Symbol* s) { return s->name && s->name[0] == '@'; }

  // Whether a merge since the last clear joined two abstract values.
  bool joined_values() const { return d_joined_values; }
  void clear_joined_values() { d_joined_values = false; }

 private:
  TermManager* d_mgr;
  euf::Solver* d_eq;
  bool d_joined_values = false;
  std::vector<const Term*> d_stack;
  hsh::HashMap<const Term*, std::uint64_t> d_weights;
  hsh::HashSet<const Term*> d_visited;
  std::vector<const Term*> d_visited_keys;
};

}  // namespace zolv
