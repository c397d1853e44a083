#pragma once
// Settings the map view's engine (Chromium inside Qt WebEngine) reads from
// the environment when it starts; they must be in place before the first
// web view or profile exists.

namespace vireo {

// As root, Chromium refuses to start with its sandbox on: the sandbox is
// switched off then (and, when announce is set, one line on stderr says
// so); a normal user keeps it unless QTWEBENGINE_DISABLE_SANDBOX asks
// otherwise with a value that means it (empty, "0", "false", "no" or "off"
// is removed, since the engine would take the bare variable as a yes).
// Background services of the engine (component updates and the like) have
// nothing to do in an offline map and stay off for everyone. Flags the user
// set are kept.
void PrepareWebEngine(bool announce);

} // namespace vireo
