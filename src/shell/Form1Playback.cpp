// The speed chart and the read-out of the main window.
#include "shell/Form1.h"

namespace vireo {

void Form1::Draw_ChartGrid() {}

void Form1::Draw_SpeedTrace(TraceForm) {}

void Form1::Set_SpeedAxis() {}

void Form1::Draw_StopChart() {}

std::string Form1::Format_PlayTime(int) const {
    return {};
}

void Form1::Show_GpsReadout(int, const std::string&) {}

} // namespace vireo
