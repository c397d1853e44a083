#pragma once
// Every event handler of the main window runs its body through
// RunHandler: whatever the body throws ends that handler with a warning for
// whoever started the program from a terminal, and never unwinds into the
// toolkit's event loop.

#include <QtGlobal>

#include <exception>

namespace vireo {

// Thrown from the window's event pump once the user has pressed Exit: a
// long handler that lets events run in the middle of its work (a load, a
// list pass) stops right there instead of finishing its work first.
struct ExitRequested {};

template <class Body> void RunHandler(const char* name, Body&& body) noexcept {
    try {
        body();
    } catch (const ExitRequested&) {
        // The program is ending; nothing to report.
    } catch (const std::exception& error) {
        qWarning("vireo: %s failed: %s", name, error.what());
    } catch (...) {
        qWarning("vireo: %s failed", name);
    }
}

} // namespace vireo
