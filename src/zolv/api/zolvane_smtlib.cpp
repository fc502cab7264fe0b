// SMT-LIB text written through the exported interface: a version 1
// benchmark of one formula, and a version 2 script of named terms.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "zolv/api/zolvane.h"
#include "zolv/api/zolvane_internal.h"
#include "zolv/terms/smtlibprinter.h"

using namespace zolv;
using namespace zolv::api;

namespace {

void write_all(FILE* out, const std::string& text)
{
  if (!out) throw Exception("null output file");
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
    throw Exception("error writing the SMT-LIB output");
}

struct LogicFlags {
  bool bv = false, array = false, integer = false, real = false, uf = false;
};

void note_type(zolv_env e, zolv_type t, LogicFlags& f)
{
  zolv_type index{nullptr}, element{nullptr};
  if (zolv_is_array_type(e, t, &index, &element)) {
    f.array = true;
    note_type(e, index, f);
    note_type(e, element, f);
  } else if (zolv_is_bv_type(e, t, nullptr)) {
    f.bv = true;
  } else if (zolv_is_integer_type(e, t)) {
    f.integer = true;
  } else if (zolv_is_rational_type(e, t)) {
    f.real = true;
  }
}

int note_term(zolv_env e, zolv_term t, int preorder, void* data)
{
  if (!preorder) return 0;
  LogicFlags& f = *static_cast<LogicFlags*>(data);
  note_type(e, zolv_term_get_type(t), f);
  if (zolv_term_is_uf(e, t)) f.uf = true;
  return 0;
}

// The smallest SMT-LIB logic name that covers what the formula uses.
std::string logic_of(zolv_env e, zolv_term formula)
{
  LogicFlags f;
  zolv_visit_term(e, formula, note_term, &f);
  std::string logic = "QF_";
  if (f.array) logic += "A";
  if (f.uf || (!f.array && !f.bv && !f.integer && !f.real)) logic += "UF";
  if (f.bv) logic += "BV";
  if (f.integer && f.real)
    logic += "LIRA";
  else if (f.integer)
    logic += "LIA";
  else if (f.real)
    logic += "LRA";
  return logic;
}

}  // namespace

extern "C" {

char* zolv_to_smtlib1(zolv_env e, zolv_term formula)
{
  return guarded(e, static_cast<char*>(nullptr), [&] {
    const Term* t = need(formula);
    Configuration::Printer settings;
    SmtLib1TermPrinter printer(mgr_of(e), &settings, logic_of(e, formula), "unknown");
    std::ostringstream os;
    printer.print_formula(os, t);
    return copy_text(os.str());
  });
}

int zolv_to_smtlib1_file(zolv_env e, zolv_term formula, FILE* out)
{
  return guarded(e, -1, [&] {
    const Term* t = need(formula);
    Configuration::Printer settings;
    SmtLib1TermPrinter printer(mgr_of(e), &settings, logic_of(e, formula), "unknown");
    std::ostringstream os;
    printer.print_formula(os, t);
    write_all(out, os.str());
    return 0;
  });
}

int zolv_named_list_to_smtlib2_file(zolv_env e, size_t n, const char** names, zolv_term* terms, FILE* out)
{
  return guarded(e, -1, [&] {
    if (n > 0 && (!names || !terms)) throw Exception("null array of names or terms");
    SmtLib2TermPrinter::TermAnnotations annotations;
    std::vector<const Term*> list;
    for (size_t i = 0; i < n; ++i) {
      const Term* t = need(terms[i]);
      if (!names[i]) throw Exception("null name");
      annotations[t].push_back({"named", names[i]});
      list.push_back(t);
    }
    Configuration::Printer settings;
    SmtLib2TermPrinter printer(mgr_of(e), &settings, "", "", true, &annotations);
    std::ostringstream os;
    printer.print_terms(os, list);
    write_all(out, os.str());
    return 0;
  });
}

}  // extern "C"
