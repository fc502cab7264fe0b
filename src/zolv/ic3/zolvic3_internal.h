// What C++ callers of the interface (the add-ons that drive the engines,
// the tests) may reach behind a handle.
#pragma once

#include "zolv/ic3/optionsmanager.h"
#include "zolv/ic3/smtmodelmanager.h"
#include "zolv/ic3/zolvic3.h"
#include "zolv/utils/logger.h"

namespace zolv::ic3 {

// The handle must not be null.
Logger& handle_logger(zolv_ic3 h);
OptionsManager& handle_options(zolv_ic3 h);
// The model of the last initialisation (an empty one before).
SmtModelManager& handle_model(zolv_ic3 h);
class Prover;
// The engine of the last initialisation, or null.
Prover* handle_prover(zolv_ic3 h);
// Every verdict is re-checked before a prove gives it (on by default);
// only tests of the witness plumbing with stand-in engines turn it off.
void set_verdict_checks(bool on);

}  // namespace zolv::ic3
