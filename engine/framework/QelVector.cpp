// vector2, vector3 and vector4 of QelMath.h.
#include "engine/framework/QelMath.h"

#include <cmath>

// ---- vector2

vector2& vector2::operator+=(const vector2& v) {
    // The compound operators forward to the named methods, so a change to the arithmetic belongs
    // there. Both forms change the object in place and return it for chaining.
    return Add(v);
}
vector2& vector2::operator-=(const vector2& v) {
    return Sub(v);
}
vector2& vector2::operator*=(float s) {
    return Mul(s);
}
vector2& vector2::operator*=(const vector2& v) {
    return Mul(v);
}

vector2& vector2::Add(const vector2& v) {
    x += v.x;
    y += v.y;
    return *this;
}

vector2& vector2::Sub(const vector2& v) {
    x -= v.x;
    y -= v.y;
    return *this;
}

// s is taken by value, so v.Mul(v.x) scales both components by the old x.
vector2& vector2::Mul(float s) {
    x *= s;
    y *= s;
    return *this;
}

// Multiplies component by component, which is not a dot product: (2, 3) by (4, 5) gives (8, 15).
vector2& vector2::Mul(const vector2& v) {
    x *= v.x;
    y *= v.y;
    return *this;
}

// s is not tested, so callers must rule out zero, as Normalize does.
vector2& vector2::Div(float s) {
    x /= s;
    y /= s;
    return *this;
}

vector2& vector2::Copy(const vector2& v) {
    x = v.x;
    y = v.y;
    return *this;
}

void vector2::Swap(vector2& v) {
    const vector2 t = v;
    v = *this;
    *this = t;
}

float vector2::Length() const {
    return std::sqrt(x * x + y * y);
}

vector2& vector2::Normalize() {
    const float len = Length();
    // (3, 4) has length 5 and becomes (0.6, 0.8). A zero length, or a NaN one, fails the test and
    // gives the zero vector instead of a division.
    if (len > 0.0f) return Div(len);
    x = y = 0.0f;
    return *this;
}

float vector2::Dot(const vector2& v) const {
    return x * v.x + y * v.y;
}

// ---- vector3

vector3& vector3::operator=(const vector2& v) {
    // z keeps its old value, so a 2D position can be replaced without losing depth.
    x = v.x;
    y = v.y;
    return *this;
}

vector3& vector3::operator=(const vector4& v) {
    // w is dropped without dividing by it, so a projected vector needs its perspective divide
    // beforehand.
    x = v.x;
    y = v.y;
    z = v.z;
    return *this;
}

vector3& vector3::operator+=(const vector3& v) {
    return Add(v);
}
vector3& vector3::operator-=(const vector3& v) {
    return Sub(v);
}

vector3& vector3::operator+=(const vector2& v) {
    // Moves in the plane only; z is untouched.
    x += v.x;
    y += v.y;
    return *this;
}

vector3& vector3::operator-=(const vector2& v) {
    x -= v.x;
    y -= v.y;
    return *this;
}

vector3& vector3::operator*=(float s) {
    return Mul(s);
}
vector3& vector3::operator*=(const vector3& v) {
    return Mul(v);
}

vector3& vector3::Add(const vector3& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

vector3& vector3::Sub(const vector3& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

vector3& vector3::Mul(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

vector3& vector3::Mul(const vector3& v) {
    x *= v.x;
    y *= v.y;
    z *= v.z;
    return *this;
}

// Transforms the vector as a point: the matrix is stored by columns and m[12] to m[14] are added
// in full, as if w were 1. The bottom row is not read, so there is no perspective. An identity
// matrix with m[12] = 5 takes (1, 2, 3) to (6, 2, 3).
vector3& vector3::Mul(const matrix44& a) {
    const float* m = a.m;
    // The sums go to temporaries because each of them needs the old x, y and z.
    const float nx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const float ny = m[1] * x + m[5] * y + m[9] * z + m[13];
    const float nz = m[2] * x + m[6] * y + m[10] * z + m[14];
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

vector3& vector3::Div(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
}

vector3& vector3::Copy(const vector3& v) {
    x = v.x;
    y = v.y;
    z = v.z;
    return *this;
}

void vector3::Swap(vector3& v) {
    const vector3 t = v;
    v = *this;
    *this = t;
}

float vector3::Length() const {
    return std::sqrt(x * x + y * y + z * z);
}

vector3& vector3::Normalize() {
    const float len = Length();
    if (len > 0.0f) return Div(len);
    x = y = z = 0.0f;
    return *this;
}

float vector3::Dot(const vector3& v) const {
    return x * v.x + y * v.y + z * v.z;
}

// Replaces this vector with this x v, so the order matters: (1, 0, 0) with (0, 1, 0) gives (0, 0,
// 1), and the reverse gives (0, 0, -1).
vector3& vector3::Cross(const vector3& v) {
    const float nx = y * v.z - z * v.y;
    const float ny = z * v.x - x * v.z;
    const float nz = x * v.y - y * v.x;
    // Stored only after all three are computed, which also keeps the result right when v is this
    // same vector.
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

// ---- vector4

vector4& vector4::operator=(const vector3& v) {
    // w is kept, so set it separately when the vector is about to be transformed.
    x = v.x;
    y = v.y;
    z = v.z;
    return *this;
}

vector4& vector4::operator+=(const vector4& v) {
    return Add(v);
}
vector4& vector4::operator-=(const vector4& v) {
    return Sub(v);
}
vector4& vector4::operator*=(float s) {
    return Mul(s);
}
vector4& vector4::operator/=(float s) {
    return Div(s);
}

// Leaves w alone, unlike the vector4 overload, so moving a point with w = 1 keeps it a point.
vector4& vector4::Add(const vector3& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

vector4& vector4::Add(const vector4& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    w += v.w;
    return *this;
}

vector4& vector4::Sub(const vector4& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    w -= v.w;
    return *this;
}

vector4& vector4::Mul(float s) {
    x *= s;
    y *= s;
    z *= s;
    w *= s;
    return *this;
}

vector4& vector4::Mul(const matrix44& a) {
    const float* m = a.m;
    // Here w scales the translation column: with w = 1 the vector moves as a point, with w = 0 it
    // only turns and scales as a direction. w itself is transformed too, and no divide by it
    // follows.
    const float nx = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    const float ny = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    const float nz = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
    const float nw = m[3] * x + m[7] * y + m[11] * z + m[15] * w;
    x = nx;
    y = ny;
    z = nz;
    w = nw;
    return *this;
}

vector4& vector4::Div(float s) {
    x /= s;
    y /= s;
    z /= s;
    w /= s;
    return *this;
}

vector4& vector4::Copy(const vector4& v) {
    x = v.x;
    y = v.y;
    z = v.z;
    w = v.w;
    return *this;
}

void vector4::Swap(vector4& v) {
    const vector4 t = v;
    v = *this;
    *this = t;
}

float vector4::Length() const {
    // w counts like the other components: (0, 0, 3, 4) has length 5. For a point with w = 1 this
    // is therefore not its distance from the origin.
    return std::sqrt(x * x + y * y + z * z + w * w);
}

vector4& vector4::Normalize() {
    const float len = Length();
    // Divides w as well, so (0, 0, 3, 4) becomes (0, 0, 0.6, 0.8).
    if (len > 0.0f) return Div(len);
    x = y = z = w = 0.0f;
    return *this;
}

float vector4::Dot(const vector4& v) const {
    return x * v.x + y * v.y + z * v.z + w * v.w;
}
