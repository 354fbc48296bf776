// RotateHPB, Quaternion, ScaleRotateTranslate and camera3D of QelMath.h.
#include "engine/framework/QelMath.h"

#include <cmath>

namespace {

// Factors between degrees and radians; 180 times the first is about 3.14159.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

}  // namespace

// ---- RotateHPB

matrix44 RotateHPB::ToMatrix() const {
    // Takes the angles as radians. Pitch is negated so that a positive pitch raises the forward
    // vector: with heading and bank 0, its y becomes sin(pitch).
    Quaternion q;
    q.FromPitchHeadBank(-pitch, heading, bank);
    return q.ToMatrix();
}

matrix44 RotateHPB::ToMatrix_Deg() const {
    return RotateHPB(heading * kDegToRad, pitch * kDegToRad, bank * kDegToRad).ToMatrix();
}

// Elements 8 to 10 are the turned z axis, so zero angles give (0, 0, length) and a heading of a
// quarter turn gives (length, 0, 0). Bank turns about that same axis first and does not change the
// result.
vector3 RotateHPB::ToVector(float length) const {
    const matrix44 r = ToMatrix();
    return vector3(r.m[8] * length, r.m[9] * length, r.m[10] * length);
}

vector3 RotateHPB::ToVector_Deg(float length) const {
    return CalcVector_Deg(length, heading, pitch, bank);
}

vector3 RotateHPB::CalcVector_Deg(float length, float h, float p, float b) {
    return RotateHPB(h * kDegToRad, p * kDegToRad, b * kDegToRad).ToVector(length);
}

// The reverse of ToVector_Deg: it stores degrees, so the result belongs with the _Deg methods.
// Direction (1, 1, 0) gives heading 90 and pitch 45. A direction says nothing about bank, which
// becomes 0.
RotateHPB& RotateHPB::SetVector(const vector3& direction) {
    vector3 d = direction;
    d.Normalize();
    // Handled apart because atan2 would turn a negative zero x with negative z into -180; here it
    // is 180 for either zero. Straight up or down gets heading 0.
    if (d.x == 0.0f) {
        heading = d.z < 0.0f ? 180.0f : 0.0f;
    } else {
        heading = std::atan2(d.x, d.z) * kRadToDeg;
    }
    if (d.y == 0.0f) {
        pitch = 0.0f;
    } else {
        pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRadToDeg;
    }
    bank = 0.0f;
    return *this;
}

// Adds angle by angle without wrapping: 350 plus 20 stays 370.
RotateHPB& RotateHPB::Add(const RotateHPB& r) {
    heading += r.heading;
    pitch += r.pitch;
    bank += r.bank;
    return *this;
}

RotateHPB& RotateHPB::Add(float s) {
    heading += s;
    pitch += s;
    bank += s;
    return *this;
}

RotateHPB& RotateHPB::Sub(const RotateHPB& r) {
    heading -= r.heading;
    pitch -= r.pitch;
    bank -= r.bank;
    return *this;
}

RotateHPB& RotateHPB::Sub(float s) {
    heading -= s;
    pitch -= s;
    bank -= s;
    return *this;
}

// Multiplies the angles one by one; this does not chain two rotations, which is what
// Quaternion::Mul does.
RotateHPB& RotateHPB::Mul(const RotateHPB& r) {
    heading *= r.heading;
    pitch *= r.pitch;
    bank *= r.bank;
    return *this;
}

RotateHPB& RotateHPB::Mul(float s) {
    heading *= s;
    pitch *= s;
    bank *= s;
    return *this;
}

RotateHPB& RotateHPB::Div(const RotateHPB& r) {
    heading /= r.heading;
    pitch /= r.pitch;
    bank /= r.bank;
    return *this;
}

RotateHPB& RotateHPB::Div(float s) {
    heading /= s;
    pitch /= s;
    bank /= s;
    return *this;
}

RotateHPB& RotateHPB::operator=(float s) {
    heading = pitch = bank = s;
    return *this;
}

// ---- Quaternion

Quaternion& Quaternion::FromPitchHeadBank(float p, float h, float b) {
    // Half angles in radians. The product is heading times pitch times bank, so bank acts first
    // and heading last. A heading of 90 degrees alone gives w = y = 0.7071.
    const float cp = std::cos(p * 0.5f), sp = std::sin(p * 0.5f);
    const float ch = std::cos(h * 0.5f), sh = std::sin(h * 0.5f);
    const float cb = std::cos(b * 0.5f), sb = std::sin(b * 0.5f);
    w = ch * cp * cb + sh * sp * sb;
    x = ch * sp * cb + sh * cp * sb;
    y = sh * cp * cb - ch * sp * sb;
    z = ch * cp * sb - sh * sp * cb;
    return *this;
}

// Expects a unit quaternion, as nothing is normalized here. Elements 0-2, 4-6 and 8-10 are the
// turned x, y and z axes.
matrix44 Quaternion::ToMatrix() const {
    matrix44 r;
    r.m[0] = 1.0f - 2.0f * (y * y + z * z);
    r.m[1] = 2.0f * x * y + 2.0f * w * z;
    r.m[2] = 2.0f * x * z - 2.0f * w * y;
    r.m[3] = 0.0f;
    r.m[4] = 2.0f * x * y - 2.0f * w * z;
    r.m[5] = 1.0f - 2.0f * (x * x + z * z);
    r.m[6] = 2.0f * y * z + 2.0f * w * x;
    r.m[7] = 0.0f;
    r.m[8] = 2.0f * x * z + 2.0f * w * y;
    r.m[9] = 2.0f * y * z - 2.0f * w * x;
    r.m[10] = 1.0f - 2.0f * (x * x + y * y);
    r.m[11] = 0.0f;
    r.m[12] = 0.0f;
    r.m[13] = 0.0f;
    r.m[14] = 0.0f;
    r.m[15] = 1.0f;
    return r;
}

Quaternion& Quaternion::Mul(const Quaternion& q) {
    // The product this * q, which turns by q first. All four sums need the old components, so they
    // are finished before any is stored; q may therefore be this same object.
    const float nw = w * q.w - x * q.x - y * q.y - z * q.z;
    const float nx = w * q.x + x * q.w + y * q.z - z * q.y;
    const float ny = w * q.y - x * q.z + y * q.w + z * q.x;
    const float nz = w * q.z + x * q.y - y * q.x + z * q.w;
    w = nw;
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

// ---- ScaleRotateTranslate

void ScaleRotateTranslate::Initialize() {
    scale = vector3();
    translate = vector3();
    rotate = RotateHPB();
}

matrix44 ScaleRotateTranslate::ToMatrix() const {
    matrix44 r;
    r.Translate(translate.x, translate.y, translate.z);
    matrix44 s;
    s.Scale(scale.x, scale.y, scale.z, 1.0f);
    // Scale and rotation do not commute when the scales differ, so the order of these two calls
    // matters. The rotation angles are taken as radians.
    r.Mul(s);
    r.Mul(rotate.ToMatrix());
    return r;
}

// ---- camera3D

camera3D& camera3D::BuildUpVector(float rollDegrees) {
    vector3 d = target;
    d.Sub(eye).Normalize();
    vector3 reference(0.0f, 1.0f, 0.0f);
    // Looking almost straight up or down, the y axis is nearly parallel to d and their cross
    // product would vanish, so z serves as reference. For d = (0, -1, 0) the sum is 0 and z is
    // used.
    if (std::fabs(d.x) + std::fabs(d.z) + std::fabs(std::fabs(d.y) - 1.0f) < 0.001f) {
        reference = vector3(0.0f, 0.0f, 1.0f);
    }
    vector3 side = d;
    side.Cross(reference).Normalize();
    up = side;
    up.Cross(d).Normalize();
    if (rollDegrees != 0.0f) {
        matrix44 roll;
        // Turning about the viewing direction keeps up perpendicular to it.
        roll.RotateRad(d, rollDegrees * kDegToRad);
        up.Mul(roll);
    }
    return *this;
}

camera3D& camera3D::Copy(const camera3D& c) {
    *this = c;
    return *this;
}
