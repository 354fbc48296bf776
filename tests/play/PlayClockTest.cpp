#include "tests/play/PlayHarness.h"
