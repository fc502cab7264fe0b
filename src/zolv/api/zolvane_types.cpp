// Types and declarations of the exported interface: thin wrappers over the
// environment's term manager.
#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"

using namespace zolv;
using namespace zolv::api;

namespace {

// Null handles for results that are absent. They serve as fallback values for guarded and quiet,
// and some functions below return them directly.
const zolv_type no_type{nullptr};
const zolv_decl no_decl{nullptr};

}  // namespace

extern "C" {

zolv_type zolv_get_bool_type(zolv_env e)
{
  return guarded(e, no_type, [e] { return mk_type(mgr_of(e)->get_bool_type()); });
}

// The interface says rational where the manager says real. zolv_is_rational_type compares against
// the same manager type, so the two must change together.
zolv_type zolv_get_rational_type(zolv_env e)
{
  return guarded(e, no_type, [e] { return mk_type(mgr_of(e)->get_real_type()); });
}

zolv_type zolv_get_integer_type(zolv_env e)
{
  return guarded(e, no_type, [e] { return mk_type(mgr_of(e)->get_int_type()); });
}

zolv_type zolv_get_bv_type(zolv_env e, size_t width)
{
  return guarded(e, no_type, [=] { return mk_type(mgr_of(e)->get_bv_type(width)); });
}

zolv_type zolv_get_array_type(zolv_env e, zolv_type index, zolv_type element)
{
  return guarded(e, no_type, [=] { return mk_type(mgr_of(e)->get_array_type(need(index), need(element))); });
}

zolv_type zolv_get_fp_type(zolv_env e, size_t exp_width, size_t mant_width)
{
  return guarded(e, no_type, [=] { return mk_type(mgr_of(e)->get_fp_type(exp_width, mant_width)); });
}

zolv_type zolv_get_fp_roundingmode_type(zolv_env e)
{
  return guarded(e, no_type, [e] { return mk_type(mgr_of(e)->get_fprounding_type()); });
}

// Can be repeated with the same name: the first call declares the type, and a later one finds it
// and skips the declaration. Both then reach the same final lookup. The lookup with true serves as
// a probe whose null result means the name is new.
zolv_type zolv_get_simple_type(zolv_env e, const char* name)
{
  return guarded(e, no_type, [=] {
    if (!name) throw Exception("null type name");
    // A new type is declared through the environment, so that a trace
    // declares it too.
    if (!mgr_of(e)->get_simple_type(name, true)) env_of(e)->declare_simple_type(name);
    return mk_type(mgr_of(e)->get_simple_type(name, false));
  });
}

zolv_type zolv_get_function_type(zolv_env e, zolv_type* args, size_t num_args, zolv_type result)
{
  // An empty argument list is answered before guarded is entered, so neither e nor result is
  // looked at.
  if (num_args == 0) return no_type;
  return guarded(e, no_type, [=] {
    if (!args) throw Exception("null array of argument types");
    std::vector<const DataType*> v;
    v.reserve(num_args);
    // Argument types keep the caller's order; the result type is passed separately.
    for (size_t i = 0; i < num_args; ++i) v.push_back(need(args[i]));
    return mk_type(mgr_of(e)->get_function_type(v, need(result)));
  });
}

// Compares type pointers, which relies on the manager returning the same object each time it is
// asked for the type. A null t gives 0, which is also the fallback for guarded, so 0 alone does
// not tell a different type from a failed call.
int zolv_is_bool_type(zolv_env e, zolv_type t)
{
  return guarded(e, 0, [=] { return int(type_of(t) && type_of(t) == mgr_of(e)->get_bool_type()); });
}

int zolv_is_rational_type(zolv_env e, zolv_type t)
{
  return guarded(e, 0, [=] { return int(type_of(t) && type_of(t) == mgr_of(e)->get_real_type()); });
}

int zolv_is_integer_type(zolv_env e, zolv_type t)
{
  return guarded(e, 0, [=] { return int(type_of(t) && type_of(t) == mgr_of(e)->get_int_type()); });
}

// For a bit-vector type of width 32 this returns 1 and stores 32. On any other type out_width is
// left untouched, and it may be null when the width is not wanted.
int zolv_is_bv_type(zolv_env e, zolv_type t, size_t* out_width)
{
  return guarded(e, 0, [=] {
    // The manager writes through an unsigned long pointer, and size_t is a different type on some
    // platforms, so the width goes through a local.
    unsigned long w = 0;
    if (!type_of(t) || !mgr_of(e)->is_bv_type(type_of(t), &w)) return 0;
    if (out_width) *out_width = w;
    return 1;
  });
}

// Either output may be null independently of the other; both are left as they were when t is not
// an array type.
int zolv_is_array_type(zolv_env e, zolv_type t, zolv_type* out_index, zolv_type* out_element)
{
  return guarded(e, 0, [=] {
    const DataType *index = nullptr, *element = nullptr;
    if (!type_of(t) || !mgr_of(e)->is_array_type(type_of(t), &index, &element)) return 0;
    if (out_index) *out_index = mk_type(index);
    if (out_element) *out_element = mk_type(element);
    return 1;
  });
}

int zolv_is_fp_type(zolv_env e, zolv_type t, size_t* out_exp_width, size_t* out_mant_width)
{
  return guarded(e, 0, [=] {
    unsigned long ew = 0, mw = 0;
    if (!type_of(t) || !mgr_of(e)->is_fp_type(type_of(t), &ew, &mw)) return 0;
    if (out_exp_width) *out_exp_width = ew;
    if (out_mant_width) *out_mant_width = mw;
    return 1;
  });
}

int zolv_is_fp_roundingmode_type(zolv_env e, zolv_type t)
{
  return guarded(e, 0, [=] { return int(type_of(t) && type_of(t) == mgr_of(e)->get_fprounding_type()); });
}

// Identity of the type objects, with no environment involved; two null handles count as equal.
int zolv_type_equals(zolv_type a, zolv_type b) { return a.repr == b.repr; }

char* zolv_type_repr(zolv_type t)
{
  return quiet(static_cast<char*>(nullptr), [t] { return copy_text(need(t)->to_str()); });
}

zolv_decl zolv_declare_function(zolv_env e, const char* name, zolv_type type)
{
  return guarded(e, no_decl, [=] {
    if (!name) throw Exception("null symbol name");
    return mk_decl(env_of(e)->declare_function(name, need(type)));
  });
}

zolv_decl zolv_find_decl(zolv_env e, const char* name)
{
  // No error is raised for a null environment or name; the check has to precede env_of(e).
  if (!rec(e) || !name) return no_decl;
  return quiet(no_decl, [=] { return mk_decl(env_of(e)->get_symbol(name)); });
}

size_t zolv_decl_id(zolv_decl d) { return d.repr ? decl_of(d)->id : 0; }

// 0 means a declaration without arguments as well as a null handle, so a caller who needs the
// difference must test the handle.
size_t zolv_decl_get_arity(zolv_decl d) { return d.repr ? decl_of(d)->arity : 0; }

zolv_type zolv_decl_get_arg_type(zolv_decl d, size_t index)
{
  const Symbol* s = decl_of(d);
  // Also covers declarations of arity 0, for which any index is out of range and the type's
  // components are never read.
  if (!s || index >= s->arity) return no_type;
  // Component 0 is not an argument, hence the shift: with arity 2, indices 0 and 1 read components
  // 1 and 2.
  return mk_type(s->type->get_components()[index + 1]);
}

zolv_type zolv_decl_get_return_type(zolv_decl d)
{
  return d.repr ? mk_type(decl_of(d)->get_output_type()) : no_type;
}

int zolv_decl_get_tag(zolv_env e, zolv_decl d)
{
  // A null declaration yields 0, the same number as a tag whose enumerator is 0.
  return guarded(e, 0, [=] { return d.repr ? static_cast<int>(mgr_of(e)->get_tag(decl_of(d))) : 0; });
}

char* zolv_decl_get_name(zolv_decl d)
{
  return quiet(static_cast<char*>(nullptr), [d] { return copy_text(need(d)->name); });
}

char* zolv_decl_repr(zolv_decl d)
{
  return quiet(static_cast<char*>(nullptr), [d] {
    const Symbol* s = need(d);
    // The joined string is a temporary that is gone after this statement, so its text has to be
    // copied out. A symbol f gives "f:" followed by the text of its type.
    return copy_text(std::string(s->name) + ":" + s->type->to_str());
  });
}

}  // extern "C"
