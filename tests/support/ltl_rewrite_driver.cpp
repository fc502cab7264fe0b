// Reads LTL formulas in model syntax, one a line, and prints each one's
// simplification by the PSL add-on's LTL rewriter on a line of its own
// ("ERROR" when the line does not parse), so that scripts can prove the two
// equivalent with the model checker.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "addons/sugar/sugar.h"
#include "addons/sugar/sugarLtl.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/printers/MasterPrinter.h"
#include "support/framework_env.h"

int main()
{
  qorvy_test::FrameworkEnv fw;
  fw.up<qorvy_test::kReaderLayer>();
  TamrixEnv_ptr env = fw.env();
  SugarTamrix_Init(env);
  fw.push_quit(SugarTamrix_Quit);
  SymbTable_ptr st = SymbTable_create(env);
  MasterPrinter_ptr printer = (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    node_ptr parsed = nullptr;
    int failed = 1;
    const char *words[2] = {"rewrite", line.c_str()};
    node_ptr g = nullptr;
    const bool ran = ErrorMgr_protect(fw.errmgr(), [&] {
      failed = Parser_ReadCmdFromString(env, 2, words, "LTLWFF ", ";\n", &parsed);
      if (failed == 0 && parsed != nullptr) g = LTL_rewrite_SB00_EH00(st, car(parsed));
    });
    if (!ran || failed != 0 || g == nullptr) {
      std::printf("ERROR\n");
      continue;
    }
    char *t = sprint_node(printer, g);
    std::printf("%s\n", t);
    std::free(t);
    std::fflush(stdout);
  }
  SymbTable_destroy(st);
  fw.down();
  return 0;
}
