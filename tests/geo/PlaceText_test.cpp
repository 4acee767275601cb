// Places typed by people: the forms accepted and the ones refused.

#include "geo/PlaceText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using geo::TAxis;

struct TAngleCase {
    const char* Text;
    TAxis Axis;
    std::optional<double> Degrees;
};

const TAngleCase AngleCases[] = {
    {"37.6173", TAxis::Longitude, 37.6173},
    {"-3.5", TAxis::Longitude, -3.5},
    {"+12", TAxis::Latitude, 12},
    {"  7.25  ", TAxis::Latitude, 7.25},
    {"37 30", TAxis::Longitude, 37.5},
    {"37d30.6", TAxis::Longitude, 37.51},
    {"37\xC2\xB0"
     "30.6'",
     TAxis::Longitude, 37.51},
    {"55\xC2\xB0"
     "45'36\"",
     TAxis::Latitude, 55.76},
    {"55:45:36", TAxis::Latitude, 55.76},
    {"N55 45.6", TAxis::Latitude, 55.76},
    {"55 45.6 S", TAxis::Latitude, -55.76},
    {"3.5W", TAxis::Longitude, -3.5},
    {"e180", TAxis::Longitude, 180},
    {"-90", TAxis::Latitude, -90},
    // refused
    {"", TAxis::Longitude, std::nullopt},
    {"abc", TAxis::Longitude, std::nullopt},
    {"180.0001", TAxis::Longitude, std::nullopt},
    {"91", TAxis::Latitude, std::nullopt},
    {"37 60", TAxis::Longitude, std::nullopt},    // minutes stop at 59
    {"37 30 60", TAxis::Longitude, std::nullopt}, // so do seconds
    {"37.5 30", TAxis::Longitude, std::nullopt},  // a fraction only in the last field
    {"1 2 3 4", TAxis::Longitude, std::nullopt},
    {"55N", TAxis::Longitude, std::nullopt}, // a latitude's letter on a longitude
    {"37E", TAxis::Latitude, std::nullopt},
    {"-37W", TAxis::Longitude, std::nullopt}, // sign and letter together
    {"37..5", TAxis::Longitude, std::nullopt},
    {"37.", TAxis::Longitude, std::nullopt},
    {"1e2", TAxis::Longitude, std::nullopt},
    {"37,5", TAxis::Longitude, std::nullopt},
};

TEST(PlaceText, AnglesInEveryFormAndTheRefusedOnes) {
    for (const auto& c : AngleCases) {
        const auto got = geo::ParseAngle(c.Text, c.Axis);
        ASSERT_EQ(got.has_value(), c.Degrees.has_value()) << '"' << c.Text << '"';
        if (got) {
            EXPECT_NEAR(*got, *c.Degrees, 1e-9) << '"' << c.Text << '"';
        }
    }
}

TEST(PlaceText, PlaceIsLongitudeThenLatitudeUnlessLettersSayOtherwise) {
    struct {
        const char* Text;
        std::optional<geo::TLonLat> Place;
    } cases[] = {
        {"37.62 55.75", geo::TLonLat{37.62, 55.75}},
        {"37.62, 55.75", geo::TLonLat{37.62, 55.75}},
        {"37 37.2; 55 45", geo::TLonLat{37.62, 55.75}},
        {"N55 45, E37 37.2", geo::TLonLat{37.62, 55.75}},
        {"55.75S 37.62W", geo::TLonLat{-37.62, -55.75}},
        {"37.62", std::nullopt},
        {"37 37.2 55 45", std::nullopt}, // blanks inside the angles need a comma between them
        {"200 10", std::nullopt},
        {"10, 100", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = geo::ParsePlace(c.Text);
        ASSERT_EQ(got.has_value(), c.Place.has_value()) << '"' << c.Text << '"';
        if (got) {
            EXPECT_NEAR(got->Lon, c.Place->Lon, 1e-9) << c.Text;
            EXPECT_NEAR(got->Lat, c.Place->Lat, 1e-9) << c.Text;
        }
    }
}

} // namespace
