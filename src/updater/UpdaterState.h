#pragma once

#include <QByteArray>
#include <QPointer>
#include <QWidget>

namespace updater {

// What initUpdater stored last. Every run works on a copy taken at its start.
struct Settings {
    QPointer<QWidget> owner; // dereferenced on the window thread only
    QByteArray appName;
    QByteArray version;
    QByteArray versionFileUrl;
    QByteArray mainSetupUrl;
    QByteArray updatesPageUrl;
    int statusControlId = 0;
};

Settings CurrentSettings();
void StoreSettings(const Settings& settings);

// Set while a check runs for a caller that waits for it: only then is a failed
// version download reported in a message box.
bool Interactive();
void SetInteractive(bool interactive);

// Claims the one running check; false while another runs.
bool BeginCheck();
void EndCheck();

} // namespace updater
