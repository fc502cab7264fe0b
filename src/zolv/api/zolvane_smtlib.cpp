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

}  // namespace

extern "C" {

char* zolv_to_smtlib1(zolv_env e, zolv_term formula)
{
  return guarded(e, static_cast<char*>(nullptr), [&] {
    const Term* t = need(formula);
    Configuration::Printer settings;
    SmtLib1TermPrinter printer(mgr_of(e), &settings, "", "unknown");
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
    SmtLib1TermPrinter printer(mgr_of(e), &settings, "", "unknown");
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
