#pragma once
// Blending and brightness helpers for packed 0xRRGGBBAA colours (red in the top
// byte), and the HSB record they use. Lanes are held within 0-255.

class color4f;

class HSBColor {
  public:
    float hue = 0.0f;         // degrees, 0 to below 360
    float saturation = 0.0f;  // 0-255
    float brightness = 0.0f;  // 0-255, the largest of r, g, b
    int r = 0;
    int g = 0;
    int b = 0;

    // Stores r, g, b and derives hue, saturation and brightness.
    void SetRGBColor(int red, int green, int blue);
    // Derives r, g, b from hue, saturation and brightness.
    void BuildRGBColor();
};

// Per lane c0 + (c1 - c0) x t, truncated.
int CalcGradationColor(int c0, int c1, float t);
int CalcGradationColorRGBA(int c0, int c1, float t);
// Per lane c1 x t + c0 x max(0, 1 - t - d) / (1 - d), truncated; c0 drops out for d >= 1.
int CalcCrossFadeColor(int c0, int c1, float t, float d);
// The colour with its HSB brightness times factor; the alpha byte is kept.
int CalcBRIChangeColor(int c, float factor);
// Per component a + (b - a) x t, held within 0-1.
color4f CalcGradationColor4f(const color4f& a, const color4f& b, float t);
