#pragma once
// Play times: float times in ms become int32 through qelc_truncToInt (held
// within the int32 range, NaN as 0).
#include <cstdint>

#include "qelc/QelcNumeric.h"

// One logic frame in ms.
constexpr float kVeskFrameMs = 16.666666f;
