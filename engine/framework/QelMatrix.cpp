// matrix44 of QelMath.h.
#include "engine/framework/QelMath.h"

#include <cmath>

namespace {

// This is pi / 180, so 90 degrees becomes about 1.5708 radians.
constexpr float kDegToRad = 0.017453292f;

// Elements are stored column by column, with row r of column c at m[c * 4 + r]. The diagonal is
// therefore at 0, 5, 10 and 15, the multiples of 5.
void setIdentity(float* m) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

}  // namespace

matrix44& matrix44::Identity() {
    setIdentity(m);
    return *this;
}

// Overwrites the whole matrix, whatever it held. The offset goes into the fourth column, so it
// moves points whose w is 1.
matrix44& matrix44::Translate(float x, float y, float z) {
    setIdentity(m);
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return *this;
}

matrix44& matrix44::Scale(float x, float y, float z, float w) {
    setIdentity(m);
    m[0] = x;
    m[5] = y;
    m[10] = z;
    m[15] = w;
    return *this;
}

// Builds the rotation from the axis and angle, on a normalized copy of the axis. All sixteen
// elements are assigned, so no reset is needed first. With axis (0, 0, 1) and a quarter turn, c =
// 0, s = 1 and k = 1 give m[1] = 1 and m[4] = -1, so +x turns to +y.
matrix44& matrix44::RotateRad(const vector3& axis, float angle) {
    vector3 a = axis;
    a.Normalize();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float k = 1.0f - c;
    m[0] = c + k * a.x * a.x;
    m[1] = k * a.x * a.y + s * a.z;
    m[2] = k * a.x * a.z - s * a.y;
    m[3] = 0.0f;
    m[4] = k * a.x * a.y - s * a.z;
    m[5] = c + k * a.y * a.y;
    m[6] = k * a.y * a.z + s * a.x;
    m[7] = 0.0f;
    m[8] = k * a.x * a.z + s * a.y;
    m[9] = k * a.y * a.z - s * a.x;
    m[10] = c + k * a.z * a.z;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
    return *this;
}

// Maps the box to -1..1 on each axis, with z negated because the view looks down -z. With l = 0
// and r = 480, m[0] is 2/480 and m[12] is -1, so x = 480 lands on 1. The two bounds of each pair
// must differ, as their difference is a divisor.
matrix44& matrix44::Ortho(float l, float r, float b, float t, float n, float f) {
    setIdentity(m);
    m[0] = 2.0f / (r - l);
    m[5] = 2.0f / (t - b);
    m[10] = -2.0f / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    return *this;
}

// Takes the full vertical angle in degrees and uses half of it, so 90 gives cot = 1. m[11] = -1
// puts -z into w, which makes distant points shrink in the later divide. A point at z = -zNear
// ends at depth -1. The angle and aspect must not be zero, and zNear and zFar must differ.
matrix44& matrix44::Perspective(float fovyDegrees, float aspect, float zNear, float zFar) {
    const float half = fovyDegrees * kDegToRad * 0.5f;
    const float cot = std::cos(half) / std::sin(half);
    for (float& e : m) e = 0.0f;
    m[0] = cot / aspect;
    m[5] = cot;
    m[10] = -(zNear + zFar) / (zFar - zNear);
    m[11] = -1.0f;
    m[14] = -2.0f * zFar * zNear / (zFar - zNear);
    return *this;
}

// z points from the target back to the eye, so the view looks down -z. The three axes fill the
// rows of the rotation, and the negated dot products bring the eye to the origin. The eye must
// differ from the target and up must not be parallel to the view direction, or an axis has no
// length to normalize.
matrix44& matrix44::LookAt(const vector3& eye, const vector3& target, const vector3& up) {
    vector3 z = eye;
    z.Sub(target).Normalize();
    vector3 x = up;
    x.Cross(z).Normalize();
    vector3 y = z;
    y.Cross(x).Normalize();
    m[0] = x.x;
    m[4] = x.y;
    m[8] = x.z;
    m[1] = y.x;
    m[5] = y.y;
    m[9] = y.z;
    m[2] = z.x;
    m[6] = z.y;
    m[10] = z.z;
    m[3] = 0.0f;
    m[7] = 0.0f;
    m[11] = 0.0f;
    m[12] = -x.Dot(eye);
    m[13] = -y.Dot(eye);
    m[14] = -z.Dot(eye);
    m[15] = 1.0f;
    return *this;
}

matrix44& matrix44::LookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                           float upX, float upY, float upZ) {
    return LookAt(vector3(eyeX, eyeY, eyeZ), vector3(targetX, targetY, targetZ), vector3(upX, upY, upZ));
}

matrix44& matrix44::LookAt(const camera3D& camera) {
    return LookAt(camera.eye, camera.target, camera.up);
}

// Maps -1..1 to a rectangle with y growing downwards, hence the negative m[5]. With y = 0 and h =
// 320, an input of 1 gives 0 and an input of -1 gives 320.
matrix44& matrix44::ViewPort(float x, float y, float w, float h) {
    setIdentity(m);
    m[0] = w / 2.0f;
    m[5] = -h / 2.0f;
    m[12] = x + w / 2.0f;
    m[13] = y + h / 2.0f;
    return *this;
}

// Computes this * a, so a acts on a point before what the matrix already held. The product is
// gathered in r because each element needs old values of m. That also keeps it correct when a is
// this same matrix.
matrix44& matrix44::Mul(const matrix44& a) {
    float r[16];
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            r[c * 4 + row] = m[row] * a.m[c * 4] + m[4 + row] * a.m[c * 4 + 1] + m[8 + row] * a.m[c * 4 + 2] +
                             m[12 + row] * a.m[c * 4 + 3];
        }
    }
    for (int i = 0; i < 16; ++i) m[i] = r[i];
    return *this;
}

// Multiplies on the right, so the move happens in the space the matrix already sets up. A zero
// move would multiply by the identity and is skipped.
matrix44& matrix44::MultTranslate(float x, float y, float z) {
    if (x == 0.0f && y == 0.0f && z == 0.0f) return *this;
    matrix44 t;
    t.Translate(x, y, z);
    return Mul(t);
}

matrix44& matrix44::MultTranslate(const vector3& v) {
    return MultTranslate(v.x, v.y, v.z);
}

matrix44& matrix44::MultScale(float x, float y, float z, float w) {
    if (x == 1.0f && y == 1.0f && z == 1.0f && w == 1.0f) return *this;
    matrix44 s;
    s.Scale(x, y, z, w);
    return Mul(s);
}

matrix44& matrix44::MultScale(const vector3& v) {
    return MultScale(v.x, v.y, v.z, 1.0f);
}

matrix44& matrix44::MultRotateRad(const vector3& axis, float angle) {
    // A zero angle returns before the axis is normalized, so the axis does not matter then.
    if (angle == 0.0f) return *this;
    matrix44 r;
    r.RotateRad(axis, angle);
    return Mul(r);
}

matrix44& matrix44::MultRotateDeg(const vector3& axis, float degrees) {
    return MultRotateRad(axis, degrees * kDegToRad);
}

matrix44& matrix44::Transpose() {
    for (int c = 0; c < 4; ++c) {
        // Starting past the diagonal swaps each pair once; a full loop would swap every pair back.
        for (int row = c + 1; row < 4; ++row) {
            const float t = m[c * 4 + row];
            m[c * 4 + row] = m[row * 4 + c];
            m[row * 4 + c] = t;
        }
    }
    return *this;
}

// Gauss-Jordan elimination: the row steps that turn a into the identity are repeated on b, which
// starts as the identity and ends as the inverse.
matrix44& matrix44::Invert() {
    // a[row][col] is the matrix, b[row][col] becomes its inverse.
    float a[4][4];
    float b[4][4];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            a[row][col] = m[col * 4 + row];
            b[row][col] = row == col ? 1.0f : 0.0f;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        // The largest remaining value in the column becomes the pivot, which keeps rounding errors
        // small and avoids dividing by a zero when another row can serve.
        for (int row = col + 1; row < 4; ++row) {
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) pivot = row;
        }
        // With no nonzero pivot the matrix has no inverse and the result is the identity. Only an
        // exact zero counts, so a nearly singular matrix still goes through.
        if (a[pivot][col] == 0.0f) return Identity();
        if (pivot != col) {
            for (int k = 0; k < 4; ++k) {
                float t = a[col][k];
                a[col][k] = a[pivot][k];
                a[pivot][k] = t;
                t = b[col][k];
                b[col][k] = b[pivot][k];
                b[pivot][k] = t;
            }
        }
        // The pivot is copied because the loop changes a[col][col] itself to 1 on the way.
        const float p = a[col][col];
        for (int k = 0; k < 4; ++k) {
            a[col][k] /= p;
            b[col][k] /= p;
        }
        for (int row = 0; row < 4; ++row) {
            if (row == col) continue;
            const float f = a[row][col];
            if (f == 0.0f) continue;
            for (int k = 0; k < 4; ++k) {
                a[row][k] -= f * a[col][k];
                b[row][k] -= f * b[col][k];
            }
        }
    }
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) m[col * 4 + row] = b[row][col];
    }
    return *this;
}

matrix44& matrix44::Copy(const matrix44& a) {
    for (int i = 0; i < 16; ++i) m[i] = a.m[i];
    return *this;
}

matrix44& matrix44::Add(const matrix44& a) {
    for (int i = 0; i < 16; ++i) m[i] += a.m[i];
    return *this;
}

matrix44& matrix44::Sub(const matrix44& a) {
    for (int i = 0; i < 16; ++i) m[i] -= a.m[i];
    return *this;
}

// Scales all sixteen elements, m[15] included, unlike MultScale, which multiplies by a scaling
// matrix.
matrix44& matrix44::Mul(float s) {
    for (float& e : m) e *= s;
    return *this;
}

matrix44& matrix44::Div(float s) {
    for (float& e : m) e /= s;
    return *this;
}
