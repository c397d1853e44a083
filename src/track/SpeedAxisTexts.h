#pragma once
// The texts of the speed chart's three axis labels, read from MaxSpeed.

#include "base/NumberText.h"

#include <string>

namespace vireo {

struct SpeedAxisTexts {
    std::string Top;   // top edge: MaxSpeed
    std::string Upper; // upper grid line: two thirds of it, cut
    std::string Lower; // lower grid line: one third of it, cut
};

// 100 gives 100, 66 and 33; 0 gives three "0".
inline SpeedAxisTexts MakeSpeedAxisTexts(int maxSpeed) {
    return {IntegerText(maxSpeed), IntegerText(maxSpeed * 2 / 3), IntegerText(maxSpeed / 3)};
}

} // namespace vireo
