// Substitution inside one manager and copying between managers: bottom-up
// rebuilds over the term visitor, every new term made by make_term.
#include "zolv/terms/termmanager.h"
#include "zolv/terms/termvisitor.h"

namespace zolv {

namespace {

// Restores the type-checking flag on every way out.
struct TypecheckRestore {
  TermManager& mgr;
  bool saved;
  ~TypecheckRestore() { mgr.enable_typechecking(saved); }
};

// The map serves as both the substitution and the memo of the walk: each rebuilt subterm is
// entered beside the caller's pairs, and parents read their new children from it.
class SubstCallback {
 public:
  SubstCallback(TermManager* m, TermManager::TermMap* s) : mgr(m), subst(s) {}

  int visit(const Term* t, bool preorder)
  {
    // A mapped term is not descended and its replacement is not substituted again, so all pairs
    // apply at once. With x to y and y to x, f(x, y) becomes f(y, x).
    if (preorder) return !subst->empty() && subst->find(t) != subst->end() ? TV_SKIP : TV_PROCESS;
    // An entry that already exists, whether given by the caller or built earlier, must not be
    // overwritten by a rebuild.
    if (subst->find(t) != subst->end()) return TV_PROCESS;
    args.clear();
    const Term* const* c = t->get_children();
    // Children are finished before their parent, so each lookup finds an entry; the result is
    // dereferenced without a test. The vector is a member so that its storage is reused from term
    // to term.
    for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) args.push_back(subst->find(c[i])->second);
    const Term* r = mgr->make_term(t->get_symbol(), args);
    (*subst)[t] = r;
    return TV_PROCESS;
  }

 private:
  TermManager* mgr;
  TermManager::TermMap* subst;
  std::vector<const Term*> args;
};

}  // namespace

// On return, subst also holds the rebuilt form of the subterms visited, not just the pairs passed
// in. A later call with the same map reuses them.
const Term* TermManager::substitute(const Term* t, TermMap& subst, bool use_shared_marks, bool check_types)
{
  if (check_types) {
    // Every pair is checked before the flag is changed or a term is built. A replacement may have
    // a subtype of the type it replaces, but not a wider one.
    for (auto& e : subst)
      if (!universe->is_subtype(e.second->symbol->get_output_type(), e.first->symbol->get_output_type()))
        throw error("substitution between terms of incompatible types");
  }
  // The old flag must be saved before the next line overwrites it. The destructor then puts it
  // back even if make_term throws during the walk.
  TypecheckRestore restore{*this, typechecking};
  typechecking = check_types;
  WalkScope walk(*this);
  SubstCallback cb(this, &subst);
  TermVisitor<SubstCallback> v(&cb);
  v.once = true;
  // Shared marks belong to the manager and not to this visitor, and gc refuses to run while one of
  // them is set.
  if (use_shared_marks) v.marks = &shared_marks;
  v.visit(t, use_shared_marks);
  return subst.find(t)->second;
}

// A cache carried over from an earlier call must come from the same pairs, because rebuilt
// subterms found in it are taken as they are.
const Term* TermManager::substitute(const Term* t, const std::vector<const Term*>& from,
                                    const std::vector<const Term*>& to, TermMap& cache, bool use_shared_marks)
{
  if (from.size() != to.size()) throw error("Incompatible arguments to substitute");
  for (std::size_t i = 0; i < from.size(); ++i) {
    // Types are checked here, pair by pair, under the manager's current setting, which is why the
    // final call passes false. A mismatch at pair i throws with the pairs before it already in the
    // cache.
    if (typechecking && !universe->is_subtype(to[i]->symbol->get_output_type(), from[i]->symbol->get_output_type()))
      throw error("substitution between terms of incompatible types");
    // If a term occurs twice in from, the later pair wins.
    cache[from[i]] = to[i];
  }
  return substitute(t, cache, use_shared_marks, false);
}

const Term* TermManager::substitute(const Term* t, const std::vector<const Term*>& from,
                                    const std::vector<const Term*>& to)
{
  TermMap cache;
  return substitute(t, from, to, cache, false);
}

// The callback of a copy walk; it also copies symbols and types on demand.
class TermCopyCallback {
 public:
  TermCopyCallback(TermManager* d, TypeUniverse* dt, const TermManager* s, const TypeUniverse* st,
                   const TermManager::TermMap* m)
      : dst(d), dst_types(dt), src(s), src_types(st), subst(m)
  {
    // The built-in types are paired up front, so copy_type finds them at once and never tries to
    // rebuild them by name or by components.
    type_copies[src->get_bool_type()] = dst->get_bool_type();
    type_copies[src->get_real_type()] = dst->get_real_type();
    type_copies[src->get_int_type()] = dst->get_int_type();
    type_copies[src->get_fprounding_type()] = dst->get_fprounding_type();
    type_copies[src_types->get_application_type()] = dst_types->get_application_type();
    // The simple heads of compound theory types are not in the registry of
    // named types; without these, a copied "BitVec" would be a new sort.
    type_copies[src->array_type] = dst->array_type;
    type_copies[src->bitvec_type] = dst->bitvec_type;
    type_copies[src->fp_type] = dst->fp_type;
  }

  int visit(const Term* t, bool preorder)
  {
    if (preorder) {
      if (!subst->empty()) {
        auto it = subst->find(t);
        if (it != subst->end()) {
          // The replacement is used unchanged as a child of destination terms, so the values of
          // subst must belong to the destination manager. Entering it in term_copies lets parents
          // find it like any other copy.
          term_copies[t] = it->second;
          return TV_SKIP;
        }
      }
      return TV_PROCESS;
    }
    if (term_copies.find(t) != term_copies.end()) return TV_PROCESS;
    const Symbol* s = copy_symbol(t->get_symbol());
    std::vector<const Term*> a;
    a.reserve(t->get_arity());
    const Term* const* c = t->get_children();
    // The postorder walk has entered a copy or a replacement for each child by now, so the lookups
    // are dereferenced directly.
    for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) a.push_back(term_copies.find(c[i])->second);
    const Term* r = dst->make_term(s, a);
    term_copies[t] = r;
    return TV_PROCESS;
  }

  const DataType* copy_type(const DataType* T);
  const Symbol* copy_symbol(const Symbol* S);

  TermManager* dst;
  TypeUniverse* dst_types;
  const TermManager* src;
  const TypeUniverse* src_types;
  const TermManager::TermMap* subst;
  TermManager::TermMap term_copies;
  hsh::HashMap<const DataType*, const DataType*> type_copies;
  hsh::HashMap<const Symbol*, const Symbol*> symbol_copies;
};

// Array components are copied with an explicit stack: element types may
// nest arrays as deep as the user writes them.
const DataType* TermCopyCallback::copy_type(const DataType* root)
{
  // A compound type is handled twice: first it is flagged and its components are pushed, then,
  // once they have copies, it is built. For an array from Int to an 8-bit vector, the element type
  // is made with get_bv_type(8), Int is found already paired, and the array comes last.
  std::vector<std::pair<const DataType*, bool>> stack;
  stack.emplace_back(root, false);
  while (!stack.empty()) {
    // The pair is copied out of the stack, since the pushes below may move the storage that a
    // reference would point into.
    auto [T, expanded] = stack.back();
    // A type can be on the stack more than once, as when index and element type are the same; the
    // later occurrence is dropped here.
    if (type_copies.find(T) != type_copies.end()) {
      stack.pop_back();
      continue;
    }
    unsigned long w, e, s;
    const DataType *I, *E;
    const DataType* r = nullptr;
    // Theory types are recognised before the generic branches, so that the destination makes them
    // through its own functions and not as a bare list of components.
    if (src->is_bv_type(T, &w)) {
      r = dst->get_bv_type(w);
    } else if (src->is_array_type(T, &I, &E)) {
      if (!expanded) {
        stack.back().second = true;
        stack.emplace_back(I, false);
        stack.emplace_back(E, false);
        continue;
      }
      r = dst->get_array_type(type_copies.find(I)->second, type_copies.find(E)->second);
    } else if (src->is_fp_type(T, &e, &s)) {
      r = dst->get_fp_type(e, s);
    } else if (T->is_simple()) {
      r = dst->get_simple_type(T->get_name(), false);
    } else {
      const auto& comps = T->get_components();
      if (!expanded) {
        stack.back().second = true;
        // Pushed in reverse, so the components are copied left to right.
        for (auto it = comps.rbegin(); it != comps.rend(); ++it) stack.emplace_back(*it, false);
        continue;
      }
      std::vector<const DataType*> c;
      c.reserve(comps.size());
      for (const DataType* x : comps) c.push_back(type_copies.find(x)->second);
      r = dst_types->make_type(c);
    }
    type_copies[T] = r;
    stack.pop_back();
  }
  return type_copies.find(root)->second;
}

// The copy is sought first in the memo, then by name in the destination, and only then made from
// the tag. A name present in both managers is taken to mean the same symbol, so the two must agree
// on its use.
const Symbol* TermCopyCallback::copy_symbol(const Symbol* S)
{
  auto it = symbol_copies.find(S);
  if (it != symbol_copies.end()) return it->second;
  const Symbol* r = dst->get_signature()->get_symbol(S->name);
  if (!r) {
    // What these hold depends on the case: widths, bounds or format sizes filled in by the
    // matching is_ call. The results of those calls can be ignored because the tag has already
    // settled the kind.
    unsigned long a = 0, b = 0, c = 0, d = 0;
    const DataType *t1 = nullptr, *t2 = nullptr;
    QNumber q;
    switch (src->get_tag(S)) {
      // An equality is determined by its operand type, read here from component 1 of the symbol's
      // type.
      case SymbolTag::EQ: r = dst->make_equality_symbol(copy_type(S->type->get_component(1))); break;
      case SymbolTag::ITE:
        src->is_term_ite(S, &t1);
        r = dst->make_term_ite_symbol(copy_type(t1));
        break;
      case SymbolTag::INT_MOD_CONGR:
        src->is_int_modular_congruence(S, &q);
        r = dst->make_int_modular_congruence_symbol(q);
        break;
      case SymbolTag::BV_CONCAT:
        src->is_bv_concat(S, &a, &b);
        r = dst->make_bv_concat_symbol(a, b);
        break;
      case SymbolTag::BV_EXTRACT:
        src->is_bv_extract(S, &a, &b, &c);
        r = dst->make_bv_extract_symbol(a, b, c);
        break;
// Each entry of the included list expands to one case that reads a single parameter and remakes
// the symbol from it. An operator added to that list is thus copied without a change here.
#define ZOLV_BV1(name, word, tag, arity, result) \
  case SymbolTag::tag:                           \
    src->is_##name(S, &a);                       \
    r = dst->make_##name##_symbol(a);            \
    break;
#include "zolv/terms/termmanager_bv.def"
#undef ZOLV_BV1
      case SymbolTag::BV_ROL:
        src->is_bv_rotate_left(S, &a, &b);
        r = dst->make_bv_rotate_left_symbol(a, b);
        break;
      case SymbolTag::BV_ROR:
        src->is_bv_rotate_right(S, &a, &b);
        r = dst->make_bv_rotate_right_symbol(a, b);
        break;
      case SymbolTag::BV_ZEXT:
        src->is_bv_zero_extend(S, &a, &b);
        r = dst->make_bv_zero_extend_symbol(a, b);
        break;
      case SymbolTag::BV_SEXT:
        src->is_bv_sign_extend(S, &a, &b);
        r = dst->make_bv_sign_extend_symbol(a, b);
        break;
      case SymbolTag::ARRAY_READ:
        src->is_array_read(S, &t1, &t2);
        r = dst->make_array_read_symbol(copy_type(t1), copy_type(t2));
        break;
      case SymbolTag::ARRAY_WRITE:
        src->is_array_write(S, &t1, &t2);
        r = dst->make_array_write_symbol(copy_type(t1), copy_type(t2));
        break;
      case SymbolTag::ARRAY_CONST:
        src->is_array_const(S, &t1, &t2);
        r = dst->make_array_const_symbol(copy_type(t1), copy_type(t2));
        break;
// Same scheme for the floating-point list, with two parameters per symbol.
#define ZOLV_FP1(name, word, tag, kind) \
  case SymbolTag::tag:                  \
    src->is_##name(S, &a, &b);          \
    r = dst->make_##name##_symbol(a, b); \
    break;
#include "zolv/terms/termmanager_fp.def"
#undef ZOLV_FP1
      case SymbolTag::FP_AS_IEEEBV:
        src->is_fp_as_ieeebv(S, &a, &b);
        r = dst->make_fp_as_ieeebv_symbol(a, b);
        break;
      case SymbolTag::FP_FROM_IEEEBV:
        src->is_fp_from_ieeebv(S, &a, &b);
        r = dst->make_fp_from_ieeebv_symbol(a, b);
        break;
      case SymbolTag::FP_CAST:
        src->is_fp_cast(S, &a, &b, &c, &d);
        r = dst->make_fp_cast_symbol(a, b, c, d);
        break;
      case SymbolTag::FP_FROM_SBV:
        src->is_fp_from_sbv(S, &a, &b, &c);
        r = dst->make_fp_from_sbv_symbol(a, b, c);
        break;
      case SymbolTag::FP_FROM_UBV:
        src->is_fp_from_ubv(S, &a, &b, &c);
        r = dst->make_fp_from_ubv_symbol(a, b, c);
        break;
      case SymbolTag::FP_TO_BV:
        src->is_fp_to_bv(S, &a, &b, &c);
        r = dst->make_fp_to_bv_symbol(a, b, c);
        break;
      case SymbolTag::INT_FROM_UBV:
        src->is_int_from_ubv(S, &a);
        r = dst->make_int_from_ubv_symbol(a);
        break;
      case SymbolTag::INT_FROM_SBV:
        src->is_int_from_sbv(S, &a);
        r = dst->make_int_from_sbv_symbol(a);
        break;
      case SymbolTag::INT_TO_BV:
        src->is_int_to_bv(S, &a);
        r = dst->make_int_to_bv_symbol(a);
        break;
      default:
        // Numerals are told apart by their output type, since the value alone does not fix the
        // sort. For the value 5 in 8 bits, q is 5, is_bv_type sets a to 8, and make_bv_number(5,
        // 8) gives the term whose symbol is taken.
        if (src->is_number(S, &q)) {
          const DataType* out = S->get_output_type();
          if (src->is_bv_type(out, &a))
            r = dst->make_bv_number(q, a)->get_symbol();
          else if (src->is_fp_type(out, &a, &b))
            r = dst->make_fp_bits_number(q, a, b)->get_symbol();
          else
            r = dst->make_number(q)->get_symbol();
        } else {
          // An ordinary symbol keeps its name; its type must be copied first because the source's
          // type objects mean nothing to the destination.
          r = dst->make_symbol(S->name, copy_type(S->type));
        }
        break;
    }
  }
  // Symbols found by name are remembered too, which saves the signature lookup next time.
  symbol_copies[S] = r;
  return r;
}

// The keys of subst are terms of src and its values terms of this manager. Both managers are put
// in a walk scope, as the walk reads one while building in the other.
const Term* TermManager::copy_term_with_subst(const TermManager& src, const Term* t, const TermMap& subst)
{
  WalkScope walk(*this);
  WalkScope walk_src(src);
  TermCopyCallback cb(this, universe, &src, src.universe, &subst);
  TermVisitor<TermCopyCallback> v(&cb);
  v.once = true;
  v.visit(t, false);
  return cb.term_copies.find(t)->second;
}

// The memo lasts for this call only; related terms are cheaper to copy together with copy_terms.
const Term* TermManager::copy_term(const TermManager& src, const Term* t)
{
  TermMap empty;
  return copy_term_with_subst(src, t, empty);
}

void TermManager::copy_terms(const TermManager& src, const std::vector<const Term*>& terms,
                             std::vector<const Term*>& out, bool use_shared_marks)
{
  if (terms.empty()) return;
  WalkScope walk(*this);
  WalkScope walk_src(src);
  TermMap empty;
  // One callback serves the whole list, so a subterm, symbol or type shared between terms is
  // copied once.
  TermCopyCallback cb(this, universe, &src, src.universe, &empty);
  TermVisitor<TermCopyCallback> v(&cb);
  v.once = true;
  if (use_shared_marks) v.marks = &shared_marks;
  for (const Term* t : terms) {
    v.visit(t, true);
    // Copies are appended in the order of the input and out is not cleared. A term listed twice
    // finds its earlier copy in the memo and is appended twice.
    out.push_back(cb.term_copies.find(t)->second);
  }
}

void TermManager::copy_symbols(const TermManager& src, const std::vector<const Symbol*>& symbols,
                               std::vector<const Symbol*>& out)
{
  if (symbols.empty()) return;
  TermMap empty;
  TermCopyCallback cb(this, universe, &src, src.universe, &empty);
  // No term is walked here, so no walk scope is opened. The shared callback lets symbols of the
  // same type reuse one type copy.
  for (const Symbol* s : symbols) out.push_back(cb.copy_symbol(s));
}

void TermManager::copy_types(const TermManager& src, const std::vector<const DataType*>& types,
                             std::vector<const DataType*>& out)
{
  if (types.empty()) return;
  TermMap empty;
  TermCopyCallback cb(this, universe, &src, src.universe, &empty);
  for (const DataType* t : types) out.push_back(cb.copy_type(t));
}

}  // namespace zolv
