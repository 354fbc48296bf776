#pragma once
// A harness path for the reference host before the menus exist: with
// VESK_PLAY_STAGE="<stage>,<difficulty>[,replay]" in the environment the boot
// hands over to the play scene with that selection instead of the title.

// Fills the hand-over record from the variable; false when it is not set or malformed.
bool vesk_harnessPlayRequest();
// Whether the variable is set (the play scene then also saves each live play as a replay).
bool vesk_harnessPlayActive();
