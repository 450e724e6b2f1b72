// SPDX-License-Identifier: GPL-3.0-or-later
// A small timing harness: every figure is the median of repeated runs, set beside the median of a
// limit measured in the same run on the same data, with the two interleaved so that noise on the
// shared machine falls on both.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

inline double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Pair {
    double ours = 0;   // seconds
    double limit = 0;  // seconds
};

// Runs `ours` and `limit` alternately `reps` times each (after one untimed warm-up of both); each
// returns the seconds its timed part took, so set-up work can stay outside the clock.
template <class Ours, class Limit>
Pair measure(int reps, Ours&& ours, Limit&& limit) {
    ours();
    limit();
    std::vector<double> a, b;
    for (int i = 0; i < reps; ++i) {
        if (i % 2) {
            b.push_back(limit());
            a.push_back(ours());
        } else {
            a.push_back(ours());
            b.push_back(limit());
        }
    }
    return {median(a), median(b)};
}

// Times `f` alone and returns the seconds it took.
template <class F>
double timed(F&& f) {
    const double t0 = now();
    f();
    return now() - t0;
}

// One line for bench/run: case, our median, the limit's median (both in `unit`), the ratio, the goal
// and whether it is met. `scale` turns seconds into the unit.
inline void row(const std::string& name, const Pair& p, double scale, const char* unit, double goalRatio) {
    const double ratio = p.limit > 0 ? p.ours / p.limit : 0;
    char goal[64];
    std::snprintf(goal, sizeof goal, "<= %g", goalRatio);
    std::printf("ROW\t%s\t%.4g %s\t%.4g %s\t%.2f\t%s\t%s\n", name.c_str(), p.ours * scale, unit,
                p.limit * scale, unit, ratio, goal, ratio <= goalRatio ? "ok" : "MISSED");
    std::fflush(stdout);
}

// The same for a goal in absolute time: `perUnit` seconds of ours at most (e.g. 3e-6 per fill).
inline void rowAbsolute(const std::string& name, const Pair& p, double scale, const char* unit, double goal,
                        const char* goalText) {
    const double ratio = p.limit > 0 ? p.ours / p.limit : 0;
    std::printf("ROW\t%s\t%.4g %s\t%.4g %s\t%.2f\t%s\t%s\n", name.c_str(), p.ours * scale, unit,
                p.limit * scale, unit, ratio, goalText, p.ours <= goal ? "ok" : "MISSED");
    std::fflush(stdout);
}

// A note printed under the table.
inline void note(const std::string& text) {
    std::printf("NOTE\t%s\n", text.c_str());
    std::fflush(stdout);
}

// Repetitions: BENCH_REPS in the environment, else `fallback`.
inline int reps(int fallback) {
    if (const char* v = std::getenv("BENCH_REPS")) {
        const int n = std::atoi(v);
        if (n > 0) return n;
    }
    return fallback;
}

// Whether case `name` is to run: BENCH_ONLY in the environment, when set, must occur in it.
inline bool wanted(const std::string& name) {
    const char* only = std::getenv("BENCH_ONLY");
    return !only || !*only || name.find(only) != std::string::npos;
}

// Keeps the compiler from dropping a result.
template <class T>
inline void keep(T const& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

}  // namespace bench
