#pragma once

#include "updater/UpdaterState.h"

namespace updater {

// The version check with the stored settings: 1, 0 or -1. A failed download
// is reported in a message box while the check is interactive.
int IsUptodateWith(const Settings& settings);

// One whole update run: check, question, setup download and start. Returns
// 1, 0 or -1; a failed setup download and Cancel end the process instead.
int RunCheck(bool interactive);

} // namespace updater
