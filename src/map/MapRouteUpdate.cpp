#include "map/MapRouteUpdate.h"

#include <charconv>
#include <cmath>

namespace vireo {

namespace {

constexpr std::string_view kItemStart = "new google.maps.LatLng(";
constexpr std::string_view kSeparator = ",\r\n";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits, at most one ".", at least one digit; then [eE][+-]digits.
bool IsDecimalNumber(std::string_view s) {
    std::size_t i = 0, digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i]))
            ++digits;
        else if (s[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return false;
    if (i == s.size())
        return true;
    if (s[i] != 'e' && s[i] != 'E')
        return false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i)
        if (!IsDigit(s[i]))
            return false;
    return true;
}

void AppendNumber(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendPoint(std::string& out, const std::optional<MapCoordinate>& point) {
    if (!point) {
        out += "null";
        return;
    }
    out += '[';
    AppendNumber(out, point->lat);
    out += ',';
    AppendNumber(out, point->lon);
    out += ']';
}

} // namespace

std::optional<double> ParseCoordinateText(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!IsDecimalNumber(text))
        return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range reads as an error, too large or too small alike; a
    // coordinate that small is no coordinate anyway.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<MapCoordinate> ParseCoordinatePair(std::string_view lat, std::string_view lon) {
    const auto y = ParseCoordinateText(lat);
    const auto x = ParseCoordinateText(lon);
    if (!y || !x || std::fabs(*y) > 90.0 || std::fabs(*x) > 180.0)
        return std::nullopt;
    return MapCoordinate{*y, *x};
}

namespace detail {

bool ParseRouteItem(std::string_view item, MapCoordinate& point) {
    if (!item.empty() && item.back() == ',')
        item.remove_suffix(1);
    if (item.size() < kItemStart.size() + 1 || item.substr(0, kItemStart.size()) != kItemStart ||
        item.back() != ')')
        return false;
    item = item.substr(kItemStart.size(), item.size() - kItemStart.size() - 1);
    const std::size_t comma = item.find(',');
    if (comma == std::string_view::npos)
        return false;
    const auto parsed = ParseCoordinatePair(item.substr(0, comma), item.substr(comma + 1));
    if (!parsed)
        return false;
    point = *parsed;
    return true;
}

} // namespace detail

std::string MapRouteUpdate::Next(std::string_view PrintData, std::string_view GxData,
                                 std::string_view Gydata, bool resetView) {
    // A route that grew by whole items since the last script: only the new
    // ones travel (a drive's route has thousands of points).
    std::string_view added = PrintData;
    bool replace = true;
    if (known_ && PrintData.substr(0, shownRoute_.size()) == shownRoute_) {
        const std::string_view rest = PrintData.substr(shownRoute_.size());
        if (rest.empty() || shownRoute_.empty() ||
            rest.substr(0, kSeparator.size()) == kSeparator) {
            added = rest;
            replace = false;
        }
    }

    std::string script;
    script.reserve(96 + added.size() / 2);
    script += "vireoMap.update({\"replace\":";
    script += replace ? "true" : "false";
    script += ",\"route\":[";
    std::size_t count = replace ? 0 : count_;
    std::optional<MapCoordinate> last;
    bool first = true;
    ForEachRoutePoint(added, [&](const MapCoordinate& p) {
        if (!first)
            script += ',';
        first = false;
        AppendNumber(script, p.lat);
        script += ',';
        AppendNumber(script, p.lon);
        last = p;
        ++count;
    });
    const std::optional<MapCoordinate> marker = ParseCoordinatePair(GxData, Gydata);
    script += "],\"marker\":";
    AppendPoint(script, marker);
    // The map follows the marker; without one it shows the route's end.
    script += ",\"centre\":";
    AppendPoint(script, marker ? marker : last);
    script += ",\"reset\":";
    script += resetView ? "true" : "false";
    script += ",\"count\":";
    script += std::to_string(count);
    script += "})";

    known_ = true;
    shownRoute_.assign(PrintData);
    count_ = count;
    return script;
}

void MapRouteUpdate::Forget() {
    known_ = false;
    shownRoute_.clear();
    count_ = 0;
}

} // namespace vireo
