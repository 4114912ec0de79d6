#pragma once
// The error domain and codes of location services and the geocoder.
constexpr const char* kCLErrorDomain = "kCLErrorDomain";

enum CLError : long {
    kCLErrorLocationUnknown = 0,
    kCLErrorDenied = 1,
    kCLErrorNetwork = 2,
    kCLErrorHeadingFailure = 3,
    kCLErrorRegionMonitoringDenied = 4,
    kCLErrorRegionMonitoringFailure = 5,
    kCLErrorRegionMonitoringSetupDelayed = 6,
    kCLErrorRegionMonitoringResponseDelayed = 7,
    kCLErrorGeocodeFoundNoResult = 8,
    kCLErrorGeocodeFoundPartialResult = 9,
    kCLErrorGeocodeCanceled = 10,
};
