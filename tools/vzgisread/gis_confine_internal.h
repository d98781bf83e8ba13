#pragma once
// What the confinement (gis_confine.cpp) and its check (gis_confine_check.cpp) share.
#include <QByteArray>

#include <cstdint>

namespace GisConfineInternal {

// The capabilities this process holds, each set a mask of capability numbers.
struct Capabilities {
    std::uint64_t effective = 0, permitted = 0, inheritable = 0, bounding = 0, ambient = 0;
};
Capabilities heldCapabilities();
// "none", or "held: CapEff=… CapPrm=… CapInh=… CapBnd=… CapAmb=…" in hex as /proc/self/status says them.
QByteArray describe(const Capabilities& c);

} // namespace GisConfineInternal
