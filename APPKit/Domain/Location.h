#pragma once
// A named geographic point. Two locations are equal only when the name and
// both coordinates are equal.

#include <QHashFunctions>
#include <QString>

#include <functional>

struct Location {
    QString identifier;
    double latitude = 0;
    double longitude = 0;

    Location(QString identifier, double latitude, double longitude)
        : identifier(std::move(identifier)), latitude(latitude), longitude(longitude) {}

    bool operator==(const Location &) const = default;
};

inline size_t qHash(const Location &location, size_t seed = 0)
{
    return qHashMulti(seed, location.identifier, location.latitude, location.longitude);
}

template <>
struct std::hash<Location> {
    size_t operator()(const Location &location) const noexcept { return qHash(location); }
};
