#pragma once
// The framework's small value types: vectors, a 4x4 matrix in OpenGL layout,
// heading-pitch-bank angles, a quaternion, a scale-rotate-translate record, a
// camera, polar coordinates, a float colour, and spline and angle helpers.
//
// Angles are radians unless a name ends in Deg or says otherwise. Products compose
// with column vectors: in a.Mul(b) the matrix b acts first. Operations work in place
// and return *this. A zero vector normalises to zero.

class matrix44;

class vector2 {
  public:
    float x = 0.0f;
    float y = 0.0f;

    vector2() = default;
    vector2(float x_, float y_) : x(x_), y(y_) {}

    vector2& operator+=(const vector2& v);
    vector2& operator-=(const vector2& v);
    vector2& operator*=(float s);
    vector2& operator*=(const vector2& v);
    vector2& Add(const vector2& v);
    vector2& Sub(const vector2& v);
    vector2& Mul(float s);
    vector2& Mul(const vector2& v);
    vector2& Div(float s);
    vector2& Copy(const vector2& v);
    void Swap(vector2& v);
    float Length() const;
    vector2& Normalize();
    float Dot(const vector2& v) const;
};

class vector4;

class vector3 {
  public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    vector3() = default;
    vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    vector3& operator=(const vector2& v);  // x and y only
    vector3& operator=(const vector4& v);  // x, y and z
    vector3& operator+=(const vector3& v);
    vector3& operator-=(const vector3& v);
    vector3& operator+=(const vector2& v);  // x and y only
    vector3& operator-=(const vector2& v);
    vector3& operator*=(float s);
    vector3& operator*=(const vector3& v);  // component-wise
    vector3& Add(const vector3& v);
    vector3& Sub(const vector3& v);
    vector3& Mul(float s);
    vector3& Mul(const vector3& v);  // component-wise
    // this := the x, y, z of m x (x, y, z, 1); no division by w.
    vector3& Mul(const matrix44& m);
    vector3& Div(float s);
    vector3& Copy(const vector3& v);
    void Swap(vector3& v);
    float Length() const;
    vector3& Normalize();
    float Dot(const vector3& v) const;
    // this := this x v
    vector3& Cross(const vector3& v);
};

class vector4 {
  public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    vector4() = default;
    vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    vector4& operator=(const vector3& v);  // x, y and z only
    vector4& operator+=(const vector4& v);
    vector4& operator-=(const vector4& v);
    vector4& operator*=(float s);
    vector4& operator/=(float s);
    vector4& Add(const vector3& v);  // x, y and z only
    vector4& Add(const vector4& v);
    vector4& Sub(const vector4& v);
    vector4& Mul(float s);
    // this := m x (x, y, z, w)
    vector4& Mul(const matrix44& m);
    vector4& Div(float s);
    vector4& Copy(const vector4& v);
    void Swap(vector4& v);
    float Length() const;
    vector4& Normalize();
    float Dot(const vector4& v) const;
};

class camera3D;

// Column-major: element (column * 4 + row); elements 12, 13, 14 hold the translation.
// A new matrix is the identity.
class matrix44 {
  public:
    float m[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                   0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }

    // Builders: replace the contents.
    matrix44& Identity();
    matrix44& Translate(float x, float y, float z);
    matrix44& Scale(float x, float y, float z, float w);
    matrix44& RotateRad(const vector3& axis, float angle);
    // The matrix of glOrtho(l, r, b, t, n, f).
    matrix44& Ortho(float l, float r, float b, float t, float n, float f);
    // The matrix of gluPerspective (fovy in degrees).
    matrix44& Perspective(float fovyDegrees, float aspect, float zNear, float zFar);
    matrix44& LookAt(const vector3& eye, const vector3& target, const vector3& up);
    matrix44& LookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                     float upX, float upY, float upZ);
    matrix44& LookAt(const camera3D& camera);
    // Normalised device coordinates to window coordinates, y flipped.
    matrix44& ViewPort(float x, float y, float w, float h);

    // this := this x a
    matrix44& Mul(const matrix44& a);
    // this := this x the builder's matrix; nothing happens for an identity argument.
    matrix44& MultTranslate(float x, float y, float z);
    matrix44& MultTranslate(const vector3& v);
    matrix44& MultScale(float x, float y, float z, float w);
    matrix44& MultScale(const vector3& v);
    matrix44& MultRotateRad(const vector3& axis, float angle);
    matrix44& MultRotateDeg(const vector3& axis, float degrees);

    matrix44& Transpose();
    // Gauss-Jordan with partial pivoting; a singular matrix becomes the identity.
    matrix44& Invert();
    matrix44& Copy(const matrix44& a);
    matrix44& Add(const matrix44& a);
    matrix44& Sub(const matrix44& a);
    matrix44& Mul(float s);
    matrix44& Div(float s);
};

// Heading about Y, pitch, bank about Z. The matrix is Ry(heading) x Rx(-pitch) x Rz(bank):
// bank acts first and a positive pitch turns +z upward.
class RotateHPB {
  public:
    float heading = 0.0f;
    float pitch = 0.0f;
    float bank = 0.0f;

    RotateHPB() = default;
    RotateHPB(float h, float p, float b) : heading(h), pitch(p), bank(b) {}

    matrix44 ToMatrix() const;
    matrix44 ToMatrix_Deg() const;
    // The rotated +z axis times length.
    vector3 ToVector(float length) const;
    vector3 ToVector() const { return ToVector(1.0f); }
    vector3 ToVector_Deg(float length) const;
    static vector3 CalcVector_Deg(float length, float heading, float pitch, float bank);
    // Heading and pitch in degrees of a direction, bank 0.
    RotateHPB& SetVector(const vector3& direction);

    RotateHPB& Add(const RotateHPB& r);
    RotateHPB& Add(float s);
    RotateHPB& Sub(const RotateHPB& r);
    RotateHPB& Sub(float s);
    RotateHPB& Mul(const RotateHPB& r);
    RotateHPB& Mul(float s);
    RotateHPB& Div(const RotateHPB& r);
    RotateHPB& Div(float s);
    RotateHPB& operator=(float s);
    RotateHPB& operator+=(const RotateHPB& r) { return Add(r); }
    RotateHPB& operator+=(float s) { return Add(s); }
    RotateHPB& operator-=(const RotateHPB& r) { return Sub(r); }
    RotateHPB& operator-=(float s) { return Sub(s); }
    RotateHPB& operator*=(const RotateHPB& r) { return Mul(r); }
    RotateHPB& operator*=(float s) { return Mul(s); }
    RotateHPB& operator/=(const RotateHPB& r) { return Div(r); }
    RotateHPB& operator/=(float s) { return Div(s); }
};

class Quaternion {
  public:
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Quaternion() = default;
    Quaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}

    // qY(heading) x qX(pitch) x qZ(bank)
    Quaternion& FromPitchHeadBank(float pitch, float heading, float bank);
    matrix44 ToMatrix() const;
    // this := this q (Hamilton product)
    Quaternion& Mul(const Quaternion& q);
};

class ScaleRotateTranslate {
  public:
    vector3 scale;
    vector3 translate;
    RotateHPB rotate;  // radians

    void Initialize();
    // translation x scale x rotation
    matrix44 ToMatrix() const;
};

class camera3D {
  public:
    vector3 eye;
    vector3 target;
    vector3 up;
    // Carried with the camera for the projection; the camera's own operations ignore them.
    bool perspective = false;
    float perspectiveFactor = 0.0f;

    // up := the up vector of the view from eye to target, rolled by rollDegrees about it.
    camera3D& BuildUpVector(float rollDegrees);
    camera3D& Copy(const camera3D& c);
};

class spherePolar {
  public:
    float radius = 0.0f;
    float theta = 0.0f;  // degrees
    float phi = 0.0f;    // degrees

    vector3 GetVector() const;
};

class color4f {
  public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    color4f() = default;
    color4f(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    // From 0xRRGGBBAA.
    color4f& FromRGBA(int rgba);
    // To 0xRRGGBBAA; components are expected within 0-1 (held there).
    int ToRGBA() const;
};

float Sin(float x);
float Cos(float x);
float Atan2ToDeg(float y, float x);
// The smallest power of two at least n, from 2 up; 0 when it does not fit an int.
int calcUpper2Pow(int n);
float HermiteSpline(float t, float p0, float p1, float m0, float m1);
float Bezier(float x0, float x1, float x2, float x3, float t);
// The t within [t0, t1] where the curve reaches value, by bisection; t0 and t1
// narrow as it runs. The curve is assumed to rise over the interval.
float Bezier2_time(float x0, float x1, float x2, float x3, float value, float& t0, float& t1);
// Table lookups at eighth-degree resolution.
float SinToDeg(float degrees);
float CosToDeg(float degrees);
// A new int[n] (delete[]) of the bit-reversal permutation of 0 .. n-1, n a power of
// two; null otherwise.
int* BitScrollArray(int n);
// Radix-2 forward transform (e^-i) of 2^log2n points, log2n 0-24, into separate output
// arrays; the inputs are left alone.
void FFT(const float* re, const float* im, float* outRe, float* outIm, int log2n);
