#pragma once

#include "platform/WindowChannel.h"
#include "updater/UpdaterState.h"

namespace updater {

// The version check with the stored settings: 1, 0 or -1. A failed download
// is reported in a message box, shown through `window`, while the check is
// interactive. The setup's checksum, when the version file gives one, goes
// to `setupSha256`.
int IsUptodateWith(const Settings& settings, platform::WindowChannel& window,
                   QByteArray* setupSha256 = nullptr);

// One whole update run: check, question, setup download and start. Returns
// 1, 0 or -1; a failed setup download and Cancel end the process instead.
int RunCheck(bool interactive);

} // namespace updater
