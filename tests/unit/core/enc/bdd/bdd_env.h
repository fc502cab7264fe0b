// A started framework with a Boolean and a BDD encoding over the main
// symbol table and the environment's decision-diagram manager, layers
// declared directly, the logger captured, and helpers that read the
// variable order.
#ifndef QORVY_TESTS_UNIT_CORE_ENC_BDD_BDD_ENV_H
#define QORVY_TESTS_UNIT_CORE_ENC_BDD_BDD_ENV_H

#include <string>
#include <vector>

#include "../enc_env.h"
#include "core/dd/VarsHandler.h"
#include "core/dd/dd.h"
#include "core/enc/AddArray.h"
#include "core/enc/OrdGroups.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bdd/BddEncCache.h"
#include "core/enc/bdd/BddEnc_private.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/OStream.h"

namespace qorvy_test {

class BddEncEnv : public EncEnv {
 protected:
  void SetUp() override
  {
    EncEnv::SetUp();
    dd = DD_MGR(TamrixEnv_get_value(env, ENV_DD_MGR));
    handler = VARS_HANDLER(TamrixEnv_get_value(env, ENV_DD_VARS_HANDLER));
    bool_enc = BoolEnc_create(st);
    make_enc(nullptr);
  }

  void TearDown() override
  {
    release_log();
    if (enc != nullptr) BddEnc_destroy(enc);
    enc = nullptr;
    if (bool_enc != nullptr) BoolEnc_destroy(bool_enc);
    bool_enc = nullptr;
    // Every BDD and ADD of the encoding went with it.
    EXPECT_EQ(dd_checkzeroref(dd), 0);
    EncEnv::TearDown();
  }

  // A new BDD encoding (the former one destroyed) owning the groups.
  void make_enc(OrdGroups_ptr groups)
  {
    if (enc != nullptr) BddEnc_destroy(enc);
    enc = BddEnc_create(st, bool_enc, handler, groups);
  }

  void commit(const char *name)
  {
    BaseEnc_commit_layer(BASE_ENC(bool_enc), name);
    BaseEnc_commit_layer(BASE_ENC(enc), name);
  }

  void remove(const char *name)
  {
    BaseEnc_remove_layer(BASE_ENC(enc), name);
    BaseEnc_remove_layer(BASE_ENC(bool_enc), name);
  }

  OptsHandler_ptr opts() { return fw.opts(); }
  ErrorMgr_ptr errmgr() { return fw.errmgr(); }

  template <class Work>
  bool fails(Work &&work)
  {
    return !ErrorMgr_protect(errmgr(), work);
  }

  // The logger writes to a temporary file from now on.
  void capture_log()
  {
    if (log_ != nullptr) return;
    log_ = std::tmpfile();
    ASSERT_NE(log_, nullptr);
    OStream_set_stream(Logger_get_ostream(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER))), log_);
  }
  std::string log() { return log_ != nullptr ? FrameworkEnv::read_file(log_) : std::string(); }
  void release_log()
  {
    if (log_ == nullptr) return;
    OStream_ptr os = Logger_get_ostream(LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)));
    (void)OStream_reset_stream(os);
    OStream_set_stream(os, stderr);
    std::fclose(log_);
    log_ = nullptr;
  }

  // The names at levels 1 to the manager's last level, printed.
  std::vector<std::string> order()
  {
    std::vector<std::string> r;
    for (int level = 1; level < dd_get_size(dd); ++level) {
      node_ptr n = BddEnc_get_var_name_from_index(enc, dd_get_index_at_level(dd, level));
      r.push_back(n != nullptr ? show(n) : "-");
    }
    return r;
  }

  std::vector<std::string> names(NodeList_ptr l, bool destroy = true)
  {
    std::vector<std::string> r;
    for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it); it = ListIter_get_next(it))
      r.push_back(show(NodeList_get_elem_at(l, it)));
    if (destroy) NodeList_destroy(l);
    return r;
  }

  std::vector<std::pair<int, int>> gaps()
  {
    std::vector<std::pair<int, int>> r;
    for (int i = 0; i < enc->index_gaps.count; ++i) r.emplace_back(enc->index_gaps.gaps[i].first, enc->index_gaps.gaps[i].size);
    return r;
  }

  node_ptr next(node_ptr v) { return node(NEXT, v); }
  node_ptr bit(node_ptr v, int i) { return BoolEnc_make_var_bit(bool_enc, v, i); }
  int index_of(node_ptr name) { return BddEnc_get_var_index_from_name(enc, name); }
  int level_of(node_ptr name) { return dd_get_level_at_index(dd, index_of(name)); }

  DDMgr_ptr dd = nullptr;
  VarsHandler_ptr handler = nullptr;
  BoolEnc_ptr bool_enc = nullptr;
  BddEnc_ptr enc = nullptr;

 private:
  FILE *log_ = nullptr;
};

}  // namespace qorvy_test

#endif
