#pragma once
// The rules of what the play drawing shows when, kept apart from the drawing
// so they can be checked as values: mark approach alpha and visibility under
// the items, the approach glide, the flick fly-off, the route window, and the
// HUD's chain counter, fades and help messages.
//
// Threads: any (no state).

namespace VeskDrawRules {

// 0..1: ramps up over the half beat after appearing and down over the half beat
// before disappearing.
float calcMarkerAlpha(float t, float appearTime, float disappearTime, float beat);
// Whether a mark of the given time shows at t: item 10 (appear late) from 500 ms
// before, item 9 (vanish early) until 200 ms before, both never.
bool checkMarkerDispSpEffect(float t, float time, bool vanishEarly, bool appearLate);

struct GlideInput {
    bool fadeIn = false;
    int appearFrame = 0;
    int time = 0;              // ms
    float fadeInStart = 0.0f;  // beats after appearing
    float fadeInEnd = 0.0f;    // beats before the time
    float beat = 500.0f;
    float frameMs = 1.0f;
};
// 0 at the start of the glide, 1 once landed; frame is the judge frame, or the
// current one while unjudged.
float glideProgress(const GlideInput& in, float frame);
// How far along its offset a mark sits at progress g: 1 - g without a curve,
// else c' - |sin(g (asin c' + n pi))| with c' = c (2 - c above 1) held to [-1, 1].
float glideOffsetFactor(float g, int curveCount, float curveFactor);
// The factor c' of the curve's starting point on the offset, held to [-1, 1].
float glideCurveStart(float curveFactor);
// 0..1 of a directional mark's fly-off, a quarter beat after its judge time.
float flyOffFraction(float t, int judgeTime, float beat);

struct RouteWindow {
    int start = 0;
    int end = 0;
};
// The route drawn around t: from whole beats back (at least one beat) to the
// look-ahead in beats ahead, never past the score reference time.
RouteWindow routeWindow(float t, float beat, float lookAhead, int scoreReferenceMs);

// Decimal digits of n (1 below 10).
int GetFigureCnt(int n);

struct ChainShown {
    bool show = false;
    int value = 0;
    float scale = 1.0f;
};
// chain: the current chain; previous: the chain it last changed from;
// sinceChange: ms since that change.
ChainShown chainShown(int chain, int previous, float sinceChange, float frameMs);

// Black over the play: fades from black over the first 0.25 s and to black over
// the last 0.4 s before the end time (seconds); negative when nothing is drawn.
float playFadeAlpha(float seconds, float endSeconds);

struct HintMessage {
    int id = -1;  // system message, -1 none
    float alpha = 0.0f;
};
// The help text at the bottom of the play: the first plays' hint between 1 s and
// 6 s, else in microphone play or a replay a reminder for 3 s after a touch.
HintMessage hintMessage(int t, int totalPlayCount, bool mic, bool replay, int lastTouchTime);

// The result screen's black flash while its fade timer is below 30 (0 otherwise).
int resultFlashAlpha(int timer);

}  // namespace VeskDrawRules
