#pragma once

// Told the outcome of one alert request sent through APNSDelegate (create, edit or delete).
// Always called on the main thread.
class APNSDelegateProtocol
{
public:
    virtual ~APNSDelegateProtocol() = default;
    // YES when the service answered exactly "1"; NO for any other answer and when the request
    // could not be delivered.
    virtual void didFinishServerComms(bool success) = 0;
};
