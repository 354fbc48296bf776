#pragma once
// RatingCode of a final score: 0-5 bands below the reference (0 best), 256 the
// reference reached, 512 high, 6 never rated. The play scene and the saved-result
// conversion use the same queries.

enum : int {
    kRatingNeverRated = 6,
    kRatingReference = 256,
    kRatingHigh = 512,
};

class VeskRating {
  public:
    // out (optional) receives a continuous rate 0-800.
    static int CalcRating(int score, int reference, int maximum, bool ac, float* out);
    static int ChooseTheHigherRate(int a, int b);
};
