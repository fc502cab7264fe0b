// The template body of TseitinCNFGenerator (included by
// cnfgeneratorhelpers.h). No recursion: every walk runs on explicit stacks
// that are members reused from call to call.
#pragma once

namespace zolv {

template <class Sink>
void TseitinCNFGenerator<Sink>::operator()(const Term* formula)
{
  d_helper.find_parents(formula, d_parents, d_converted, d_count_trail.empty() ? nullptr : &d_count_trail);
  d_split.clear();
  d_split.push_back(formula);
  while (!d_split.empty()) {
    const Term* x = d_split.back();
    d_split.pop_back();
    if (tag_of(x) == SymbolTag::AND && parent_count(x) <= 1) {
      d_split.push_back(x->get_child(0));
      d_split.push_back(x->get_child(1));
      continue;
    }
    d_helper.check_clause(x, d_clause_cache);
    if (d_clause_cache.find(x)->second)
      handle_clause(x, tag_of(x) == SymbolTag::NOT);
    else
      make_cnf(x);
  }
}

template <class Sink>
void TseitinCNFGenerator<Sink>::mark_converted(const Term* t)
{
  d_converted.set(t, true);
  if (!d_converted_trail.empty()) d_converted_trail.push_back(t);
}

template <class Sink>
void TseitinCNFGenerator<Sink>::clause2(const Term* a, bool na, const Term* b, bool nb)
{
  d_sink->begin_clause(true);
  d_sink->add_literal(a, na);
  d_sink->add_literal(b, nb);
  d_sink->end_clause();
}

template <class Sink>
void TseitinCNFGenerator<Sink>::handle_clause(const Term* t, bool negated)
{
  if (d_asserted.get(t)) return;
  d_asserted.set(t, true);
  if (!d_clause_trail.empty()) d_clause_trail.push_back(t);
  if (negated) t = t->get_child(0);
  if (tag_of(t) == SymbolTag::IFF) {
    const Term* a = t->get_child(0);
    const Term* b = t->get_child(1);
    if (!negated) {
      clause2(a, true, b, false);
      clause2(b, true, a, false);
    } else {
      clause2(a, false, b, false);
      clause2(b, true, a, true);
    }
    return;
  }
  // A disjunct met twice adds nothing, so (term, polarity) pairs are
  // expanded once: shared subclauses never multiply.
  d_sink->begin_clause(true);
  d_seen_lits.clear();
  d_lits.clear();
  d_lits.emplace_back(t, negated);
  while (!d_lits.empty()) {
    auto [x, neg] = d_lits.back();
    d_lits.pop_back();
    if (!d_seen_lits.insert(reinterpret_cast<std::uintptr_t>(x) | (neg ? 1 : 0)).second) continue;
    SymbolTag::tag tag = tag_of(x);
    if ((tag == SymbolTag::OR && !neg) || (tag == SymbolTag::AND && neg)) {
      d_lits.emplace_back(x->get_child(0), neg);
      d_lits.emplace_back(x->get_child(1), neg);
    } else if (tag == SymbolTag::NOT) {
      d_lits.emplace_back(x->get_child(0), !neg);
    } else {
      d_sink->add_literal(x, neg);
    }
  }
  d_sink->end_clause();
}

template <class Sink>
bool TseitinCNFGenerator<Sink>::do_collapse(const Term* t, std::vector<const Term*>& stack)
{
  const Symbol* s = t->symbol;
  bool none = true;
  d_collapse.clear();
  d_collapse.push_back(t->get_child(0));
  d_collapse.push_back(t->get_child(1));
  while (!d_collapse.empty()) {
    const Term* x = d_collapse.back();
    d_collapse.pop_back();
    if (d_converted.get(x)) continue;
    if (x->symbol == s && parent_count(x) <= 1) {
      d_collapse.push_back(x->get_child(0));
      d_collapse.push_back(x->get_child(1));
      continue;
    }
    stack.push_back(x);
    none = false;
  }
  return none;
}

template <class Sink>
void TseitinCNFGenerator<Sink>::make_cnf(const Term* formula)
{
  d_work.clear();
  d_work.push_back(formula);
  while (!d_work.empty()) {
    const Term* s = d_work.back();
    if (d_converted.get(s)) {
      d_work.pop_back();
      continue;
    }
    SymbolTag::tag tag = tag_of(s);
    if (tag == SymbolTag::TRUE || tag == SymbolTag::FALSE)
      throw CNFGenerator::error("The CNF conversion does not support `true' and `false'");
    if (!is_connective(tag)) {
      mark_converted(s);
      d_work.pop_back();
      continue;
    }
    bool ready;
    if ((tag == SymbolTag::AND || tag == SymbolTag::OR) && parent_count(s) <= 1) {
      ready = do_collapse(s, d_work);
    } else {
      std::size_t before = d_work.size();
      for (std::uint64_t i = 0; i < s->get_arity(); ++i)
        if (!d_converted.get(s->get_child(i))) d_work.push_back(s->get_child(i));
      ready = d_work.size() == before;
    }
    if (!ready) continue;
    d_work.pop_back();
    if (tag == SymbolTag::AND)
      handle_and(s);
    else if (tag == SymbolTag::OR)
      handle_or(s);
    else if (tag == SymbolTag::IFF)
      handle_iff(s);
    mark_converted(s);
    if (termination) (*termination)();
  }
  d_sink->begin_clause(true);
  d_sink->add_literal(formula, false);
  d_sink->end_clause();
}

template <class Sink>
void TseitinCNFGenerator<Sink>::handle_connective(const Term* t, bool is_and)
{
  d_sink->create_label(t);
  const Symbol* s = t->symbol;
  d_children.clear();
  d_collapse.clear();
  d_collapse.push_back(t);
  while (!d_collapse.empty()) {
    const Term* x = d_collapse.back();
    d_collapse.pop_back();
    if (x->symbol != s || d_converted.get(x) || (x != t && is_shared(x))) {
      d_children.push_back(x);
      continue;
    }
    d_collapse.push_back(x->get_child(0));
    d_collapse.push_back(x->get_child(1));
  }
  // and: (~t | c) per child, (t | ~c1 | ... | ~cn); or: the duals.
  for (const Term* c : d_children) clause2(t, is_and, c, !is_and);
  d_sink->begin_clause(true);
  d_sink->add_literal(t, !is_and);
  for (const Term* c : d_children) d_sink->add_literal(c, is_and);
  d_sink->end_clause();
}

template <class Sink>
void TseitinCNFGenerator<Sink>::handle_iff(const Term* t)
{
  d_sink->create_label(t);
  const Term* a = t->get_child(0);
  const Term* b = t->get_child(1);
  const bool sign[4][3] = {{true, true, false}, {true, false, true}, {false, true, true}, {false, false, false}};
  for (const auto& row : sign) {
    d_sink->begin_clause(true);
    d_sink->add_literal(t, row[0]);
    d_sink->add_literal(a, row[1]);
    d_sink->add_literal(b, row[2]);
    d_sink->end_clause();
  }
}

template <class Sink>
void TseitinCNFGenerator<Sink>::push_backtrack_point()
{
  d_converted_trail.push_back(nullptr);
  d_clause_trail.push_back(nullptr);
  d_count_trail.push_back(nullptr);
}

template <class Sink>
void TseitinCNFGenerator<Sink>::pop_backtrack_point()
{
  while (!d_converted_trail.empty()) {
    const Term* t = d_converted_trail.back();
    d_converted_trail.pop_back();
    if (!t) break;
    d_converted.set(t, false);
  }
  while (!d_clause_trail.empty()) {
    const Term* t = d_clause_trail.back();
    d_clause_trail.pop_back();
    if (!t) break;
    d_asserted.set(t, false);
  }
  while (!d_count_trail.empty()) {
    const Term* t = d_count_trail.back();
    d_count_trail.pop_back();
    if (!t) break;
    d_parents.add(t, -1);
  }
}

}  // namespace zolv
