// vireo-demo-log: the side log of a synthetic drive through central Taipei,
// as the recorder writes it: per second one $GPRMC sentence and one $GS line,
// now and then an $AE line, CR LF line ends. The drive is simulated from its
// start (speeds that follow the road, slowing for turns, stopping at two red
// lights, a jolt at two potholes), and the log covers the seconds of one
// recording of it. Consecutive recordings of one drive take consecutive
// DRIVE_SECOND ranges and clock times.
//
//   vireo-demo-log SECONDS DRIVE_SECOND HHMMSS DDMMYY
//
// writes SECONDS + 1 records (slots 0..SECONDS) starting at second
// DRIVE_SECOND of the drive, stamped from HHMMSS on the date DDMMYY.

#include "track/SideLogWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegree = 111320.0;

// Seconds of the drive at which the car hits a pothole: the G-sensor reads a
// jolt up, the rebound the second after, and the road again a second later.
// Far enough from the start and from second 42 on, which tests and measuring
// scripts use for their own short logs.
constexpr int kPotholes[] = {25, 150};

struct LatLon {
    double lat;
    double lon;
};

// Main Station, down to Zhongxiao Road, east to Dunhua, south to Xinyi
// Road, east to Taipei 101, north past City Hall.
const std::vector<LatLon> kRoute = {
    {25.04600, 121.51730}, {25.04180, 121.51730}, {25.04170, 121.53000}, {25.04150, 121.54380},
    {25.03330, 121.54380}, {25.03330, 121.56450}, {25.03900, 121.56500}, {25.04100, 121.56200},
};

double SegmentMetres(const LatLon& a, const LatLon& b, double* north = nullptr,
                     double* east = nullptr) {
    const double n = (b.lat - a.lat) * kMetresPerDegree;
    const double e = (b.lon - a.lon) * kMetresPerDegree * std::cos(a.lat * kPi / 180.0);
    if (north)
        *north = n;
    if (east)
        *east = e;
    return std::hypot(n, e);
}

struct Place {
    LatLon position;
    double course;       // degrees from north
    double toNextCorner; // metres
};

Place Locate(double distance) {
    for (std::size_t i = 0; i + 1 < kRoute.size(); ++i) {
        double north = 0, east = 0;
        const double length = SegmentMetres(kRoute[i], kRoute[i + 1], &north, &east);
        if (distance <= length || i + 2 == kRoute.size()) {
            const double f = std::clamp(distance / length, 0.0, 1.0);
            double course = std::atan2(east, north) * 180.0 / kPi;
            if (course < 0)
                course += 360.0;
            return {{kRoute[i].lat + (kRoute[i + 1].lat - kRoute[i].lat) * f,
                     kRoute[i].lon + (kRoute[i + 1].lon - kRoute[i].lon) * f},
                    course,
                    std::max(0.0, length - distance)};
        }
        distance -= length;
    }
    return {kRoute.back(), 0.0, 0.0};
}

double RouteMetres() {
    double total = 0;
    for (std::size_t i = 0; i + 1 < kRoute.size(); ++i)
        total += SegmentMetres(kRoute[i], kRoute[i + 1]);
    return total;
}

struct Second {
    Place place;
    double speed; // m/s
    double accel; // m/s^2 along the road
    double turn;  // degrees of course change over the second
};

// Simulates the drive second by second.
std::vector<Second> Drive(int seconds) {
    struct Light {
        double at;
        int hold;
        bool passed;
    };
    std::vector<Light> lights = {{1740.0, 14, false}, {4060.0, 10, false}};
    const double end = RouteMetres() - 5.0;
    std::vector<Second> out;
    double d = 0, v = 0;
    int held = 0;
    double previousCourse = Locate(0).course;
    for (int t = 0; t <= seconds; ++t) {
        const Place here = Locate(d);
        double target = 13.0 + 2.0 * std::sin(t / 17.0); // about 40-55 km/h
        if (here.toNextCorner < 45.0)
            target = 5.5; // about 20 km/h round the corner
        for (Light& light : lights) {
            if (light.passed || light.at < d - 1.0)
                continue;
            const double gap = light.at - d;
            if (gap < v * v / 5.0 + 6.0)
                target = 0.0;
            if (gap < 8.0 && v < 0.6 && ++held >= light.hold) {
                light.passed = true;
                held = 0;
            }
        }
        if (d >= end)
            target = 0.0;
        const double a = std::clamp(target - v, -2.5, 1.6);
        const double nv = std::max(0.0, v + a);
        double turn = here.course - previousCourse;
        if (turn > 180)
            turn -= 360;
        if (turn < -180)
            turn += 360;
        previousCourse = here.course;
        out.push_back({here, v, nv - v, turn});
        d = std::min(end, d + (v + nv) / 2.0);
        v = nv;
    }
    return out;
}

std::string OneDecimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

int SignedByte(double g) {
    return std::clamp(static_cast<int>(std::lround(g / 0.0156)), -128, 127) & 0xFF;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: vireo-demo-log SECONDS DRIVE_SECOND HHMMSS DDMMYY\n");
        return 2;
    }
    const int seconds = std::atoi(argv[1]);
    const int from = std::atoi(argv[2]);
    const std::string clock = argv[3];
    const std::string date = argv[4];
    if (seconds < 0 || seconds > 3000 || from < 0 || from > 100000 || clock.size() != 6 ||
        date.size() != 6) {
        std::fprintf(stderr, "vireo-demo-log: bad arguments\n");
        return 2;
    }
    const int startOfDay = std::atoi(clock.substr(0, 2).c_str()) * 3600 +
                           std::atoi(clock.substr(2, 2).c_str()) * 60 +
                           std::atoi(clock.substr(4, 2).c_str());
    const std::vector<Second> drive = Drive(from + seconds);

    vireo::SideLogWriter log;
    for (int s = 0; s <= seconds; ++s) {
        const Second& at = drive[static_cast<std::size_t>(from + s)];
        vireo::RmcFields fix;
        fix.SecondOfDay = (startOfDay + s) % 86400;
        fix.Latitude = vireo::DegreesMinutes(at.place.position.lat, 2);
        fix.Longitude = vireo::DegreesMinutes(at.place.position.lon, 3);
        fix.Knots = OneDecimal(at.speed * 1.943844);
        fix.Course = OneDecimal(at.place.course);
        fix.Date = date;
        log.Rmc(fix);
        // Forward, sideways (speed times turn rate) and vertical acceleration
        // in g, with a little road noise.
        const double noise = std::sin((from + s) * 12.9898) * 0.03;
        const double forward = at.accel / 9.81 + noise;
        const double sideways = at.speed * (at.turn * kPi / 180.0) / 9.81 - noise / 2;
        double vertical = 1.0 + noise;
        for (const int pothole : kPotholes) {
            if (from + s == pothole)
                vertical += 0.9;
            else if (from + s == pothole + 1)
                vertical -= 0.7;
        }
        log.GSensor(from + s, SignedByte(forward), SignedByte(sideways), SignedByte(vertical));
        if ((from + s) % 40 == 39)
            log.Event();
    }
    const std::string& text = log.Text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
