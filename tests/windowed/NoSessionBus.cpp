// The window tests talk to no D-Bus session bus. Without an address libdbus would try to
// start one through the X server the tests run on (its autolaunch), and that attempt leaks
// a buffer that the sanitizer run reports. Set before the test's main creates the
// application.

#include <QtGlobal>

namespace {

const bool noSessionBus = [] {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    return true;
}();

} // namespace
