#pragma once
// The probe's messages as the window shows them: message boxes with only an
// OK button, captioned with the program's title.

#include "map/ReachabilityProbe.h"

class QWidget;

namespace vireo {

// A sink for ProbeAnswers that shows each message over parent.
ProbeMessageSink ProbeMessageBoxes(QWidget* parent);

} // namespace vireo
