/*
 * Turns a score into a rating code plus a continuous rate, and picks the better of two codes.
 * Below the border the score falls into a percentage band; from the border on, its progress
 * towards the maximum decides.
 */
#include "game/VeskRating.h"

namespace {

const float kNormalRows[7] = {100, 70, 35, 10, 5, 2, 0};
const float kACRows[7] = {95, 90, 80, 70, 50, 30, 0};
constexpr float kHighThreshold = 80.0f;

}  // namespace

int VeskRating::CalcRating(int score, int reference, int maximum, bool ac, float* out) {
    const float* row = ac ? kACRows : kNormalRows;
    const int border = ac ? 950000 : reference;
    float rate = 0.0f;
    int code = 0;
    if (score < border) {
        const float pct = static_cast<float>(score) * 100.0f / static_cast<float>(ac ? 1000000 : reference);
        int band = 5;
        for (int i = 0; i < 5; ++i) {
            if (pct >= row[i + 1]) {
                band = i;
                break;
            }
        }
        // Each band spans 100 points of rate: a normal 50% lands in band 1 (35 to 70) and gives
        // 400 + 15 * 100 / 35, about 442.9.
        rate = static_cast<float>(5 - band) * 100.0f +
               (pct - row[band + 1]) * 100.0f / (row[band] - row[band + 1]);
        code = band;
    } else {
        const int top = ac ? 1000000 : maximum;
        float l = 0.0f;
        // Keeps the division below from dividing by zero when maximum equals reference.
        if (top == border)
            l = 100.0f;
        else if (score == border)
            l = 0.0f;
        else
            l = static_cast<float>(score - border) * 100.0f /
                static_cast<float>(ac ? 50000 : maximum - reference);
        if (l >= kHighThreshold) {
            code = kRatingHigh;
            rate = (l - kHighThreshold) * 100.0f / (100.0f - kHighThreshold) + 700.0f;
        } else {
            code = kRatingReference;
            rate = l * 100.0f / kHighThreshold + 600.0f;
        }
    }
    if (out) *out = rate;
    return code;
}

int VeskRating::ChooseTheHigherRate(int a, int b) {
    const int lowA = a & 0xFF;
    const int lowB = b & 0xFF;
    // Codes 0, 256 and 512 all have low byte 0, so the second byte ranks them: 512 beats 256,
    // which beats 0.
    if (lowA == lowB) return ((a >> 8) & 0xFF) > ((b >> 8) & 0xFF) ? a : b;
    return lowA < lowB ? a : b;
}
