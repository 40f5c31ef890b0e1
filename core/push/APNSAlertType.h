#pragma once

// What an alert of the push alert service watches; the code travels as decimal text in the
// field "alerttype", and the watched value in "alertdata".
enum class APNSAlertType {
    Registration = 0, // an aircraft registration
    FlightNumber = 1, // a flight number
    HexCode = 2,      // an ADS-B hex code
    Squawk = 3,       // part or all of a squawk code
    AircraftType = 4, // part or all of a type designator
    Airline = 5,      // part or all of an airline code or flight designator
};
