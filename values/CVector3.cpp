/*
 * Computes vector length, normalization and cross product, and formats vectors as
 * locale-independent text.
 */
#include "values/CVector3.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace devadire {

double CVector3::Length() const
{
    return std::sqrt(m_x * m_x + m_y * m_y + m_z * m_z);
}

void CVector3::Normalize()
{
    const double length = Length();
    if (length == 0.0)
        return;
    *this = *this * (1.0 / length);
}

CVector3 CVector3::Cross(const CVector3& other) const
{
    // Component-wise determinant terms; for example (1,0,0) cross (0,1,0) gives (0*0-0*1, 0*0-1*0,
    // 1*1-0*0) = (0,0,1).
    return {m_y * other.m_z - m_z * other.m_y, m_z * other.m_x - m_x * other.m_z, m_x * other.m_y - m_y * other.m_x};
}

std::string CVector3::Format() const
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    // Fixed notation with precision 6 gives six decimals, so 1.5 prints as 1.500000.
    text.setf(std::ios::fixed, std::ios::floatfield);
    text.precision(6);
    text << m_x << ' ' << m_y << ' ' << m_z;
    return text.str();
}

} // namespace devadire
