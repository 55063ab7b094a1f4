#pragma once

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

// Medians and their ratio, as every benchmark here prints them.
inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The smallest and the largest of a set of figures.
inline std::pair<double, double> Spread(const std::vector<double>& values) {
    if (values.empty())
        return {0, 0};
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {*low, *high};
}

// One line: what, our median, the peer's median, and ours / peer.
inline void PrintRatio(const char* what, const char* unit, double ours, double peer) {
    std::printf("  %-30s ours %10.3f %-5s peer %10.3f %-5s ours/peer %.3f\n", what, ours, unit, peer, unit,
                peer > 0 ? ours / peer : 0.0);
}
