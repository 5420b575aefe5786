#pragma once

class QObject;
class QUrl;

// Plays `source` asynchronously through the sound module, which is opened
// on the first call: the program beside it in the build tree, the installed
// library folder, else where the build put it. Returns the player (a child
// of `parent`), or none when the module cannot be opened; then nothing
// plays, as without an audio device.
QObject* PlaySound(QObject* parent, const QUrl& source);
