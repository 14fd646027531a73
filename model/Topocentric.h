#pragma once
// The observer position and look angles of Observer.h as pure functions: the
// site comes in as a value and the angle the Earth is turned by as an
// argument, so that any number of sites, times or threads can be worked on at
// once. Same formulas in the same order, so the results are the same bits.
#include "model/Numeric.h"
#include "model/Observer.h"

// The Greenwich angle ObserverPosition turns the Earth by at julianDate
// (radians, not yet reduced to one turn): carried at the model's sidereal
// rate from the prepared element set's epoch and its sidereal angle.
double GreenwichAngleFromEpoch(double julianDate, double epochJulianDate,
                               double epochGreenwichAngleRadians);

// Greenwich mean sidereal angle at a Julian date (UTC), radians in [0, 2pi):
// the same polynomial as GreenwichAngleAtEpoch, from 0h UTC of the date.
double MeanSiderealAngleAt(double julianDate);

// A copy of the site with its sidereal fields set for the Greenwich angle
// (radians): the local angle is reduced to [0, 2pi) after adding the
// site's longitude.
SiteValues TurnSite(SiteValues site, double greenwichAngleRadians);

// The turned site's position in the inertial frame (km), magnitude set.
Vector4 SitePositionOf(const SiteValues& turnedSite);

// Azimuth (radians, [0, 2pi) from north through east), elevation (radians)
// and range (km) of the satellite seen from the site position of the same
// turned site.
void LookAnglesFrom(const SiteValues& turnedSite, Vector4 satellite, Vector4 site,
                    double& azimuthRadians, double& elevationRadians, double& rangeKm);
