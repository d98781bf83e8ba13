#pragma once
// What the confinement (gis_confine.cpp) and its check (gis_confine_check.cpp) share.
#include <QByteArray>

#include <cstdint>

namespace GisConfineInternal {

// The capabilities this process holds, each set a mask of capability numbers, and whether
// no_new_privs is set (then no program it starts gains any).
struct Capabilities {
    std::uint64_t effective = 0, permitted = 0, inheritable = 0, bounding = 0, ambient = 0;
    bool noNewPrivs = false;
};
Capabilities heldCapabilities();
// The bounding and ambient sets and no_new_privs of `c` as they are now (prctl, which the filter
// allows for them).
void readBoundingAndAmbient(Capabilities& c);
// The capabilities it was left with once it dropped them (all, until it has): it cannot gain any
// back, and the filter refuses capget, which would name any process.
Capabilities& leftCapabilities();
// "none" when it holds none and can gain none; else the sets it holds ("held: CapEff=… CapPrm=…",
// in hex as /proc/self/status says them, only those not empty) and, without no_new_privs, the
// bounding set a program it started could gain from ("gainable by a program it starts: CapBnd=…").
QByteArray describe(const Capabilities& c);

} // namespace GisConfineInternal
