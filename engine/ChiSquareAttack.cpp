#include "engine/ChiSquareAttack.h"

#include <cmath>
#include <limits>

namespace devadire {

namespace {

// Pairs with fewer samples than this are left out: their counts say nothing.
constexpr double MIN_EXPECTED = 4;
constexpr int MAX_ITERATIONS = 100000;
constexpr double EPSILON = 1e-14;

// The regularised lower incomplete gamma function P(a, x) by its series (for x < a + 1).
double lowerSeries(double a, double x)
{
    double term = 1 / a;
    double sum = term;
    for (int n = 1; n < MAX_ITERATIONS; ++n) {
        term *= x / (a + n);
        sum += term;
        if (std::fabs(term) < std::fabs(sum) * EPSILON)
            break;
    }
    return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// The regularised upper incomplete gamma function Q(a, x) by its continued fraction (for x ≥ a + 1).
double upperFraction(double a, double x)
{
    const double tiny = std::numeric_limits<double>::min() / EPSILON;
    double b = x + 1 - a;
    double c = 1 / tiny;
    double d = 1 / b;
    double h = d;
    for (int n = 1; n < MAX_ITERATIONS; ++n) {
        const double an = -n * (n - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < tiny)
            d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny)
            c = tiny;
        d = 1 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1) < EPSILON)
            break;
    }
    return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}

} // namespace

double ChiSquareUpperTail(double statistic, double degrees)
{
    if (statistic <= 0)
        return 1;
    const double a = degrees / 2;
    const double x = statistic / 2;
    return x < a + 1 ? 1 - lowerSeries(a, x) : upperFraction(a, x);
}

std::optional<double> ChiSquareEmbeddingProbability(const std::vector<uint64_t>& histogram)
{
    double statistic = 0;
    int categories = 0;
    for (size_t index = 0; index + 1 < histogram.size(); index += 2) {
        const double expected = (double(histogram[index]) + double(histogram[index + 1])) / 2;
        if (expected < MIN_EXPECTED)
            continue;
        const double difference = double(histogram[index]) - expected;
        statistic += difference * difference / expected;
        ++categories;
    }
    if (categories < 2)
        return std::nullopt;
    return ChiSquareUpperTail(statistic, categories - 1);
}

} // namespace devadire
