#pragma once

class QObject;
class QUrl;

// The start-up sound plays from a module of its own, opened only when a
// sound is to play: the audio stack under it would otherwise be loaded at
// every start, and the sound is often switched off.

// Starts playing `source` asynchronously and returns the player, a child of
// `parent` whose "source" property names what it plays.
using PlaySoundFunction = QObject* (*)(QObject* parent, const QUrl& source);

// The module's file name and the name under which it exports that function.
inline constexpr char kSoundModuleName[] = "libzendrel-sound.so";
inline constexpr char kPlaySoundSymbol[] = "ZendrelPlaySound";
