#pragma once

#include <string>

namespace devadire {

// A vector in three dimensions, x, y and z as IEEE doubles.
class CVector3
{
public:
    CVector3() = default;
    CVector3(double x, double y, double z)
        : m_x(x)
        , m_y(y)
        , m_z(z)
    { }

    double X() const { return m_x; }
    double Y() const { return m_y; }
    double Z() const { return m_z; }
    void Set(double x, double y, double z)
    {
        m_x = x;
        m_y = y;
        m_z = z;
    }

    CVector3 operator+(const CVector3& other) const { return {m_x + other.m_x, m_y + other.m_y, m_z + other.m_z}; }
    CVector3 operator-(const CVector3& other) const { return {m_x - other.m_x, m_y - other.m_y, m_z - other.m_z}; }
    CVector3 operator*(double factor) const { return {m_x * factor, m_y * factor, m_z * factor}; }
    // Scaling by 1/factor. A factor of 0 gives infinities or NaN, as the division does.
    CVector3 operator/(double factor) const { return *this * (1.0 / factor); }
    bool operator==(const CVector3& other) const { return m_x == other.m_x && m_y == other.m_y && m_z == other.m_z; }
    bool operator!=(const CVector3& other) const { return !(*this == other); }

    // The square root of the sum of squares.
    double Length() const;
    // Scales to length 1. A vector of length 0 has no direction and is left unchanged instead of
    // being filled with NaN.
    void Normalize();
    CVector3 Cross(const CVector3& other) const;
    double Dot(const CVector3& other) const { return m_x * other.m_x + m_y * other.m_y + m_z * other.m_z; }

    // "x y z" with six decimals each, as printf's "%f %f %f" in the C locale: the decimal point is
    // always '.', whatever locale the program runs in (the text goes into stored files).
    std::string Format() const;

private:
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;
};

} // namespace devadire
