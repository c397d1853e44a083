#pragma once
// Standard error carries the program's own lines only: what the libraries
// report on every start (the browser engine's set-up, the toolkit's note on
// a missing runtime folder) stays out unless the user asks for it with
// QT_LOGGING_RULES. Call before the application object exists.

namespace vireo {

void QuietenStartReports();

} // namespace vireo
