#pragma once
// The demo home's documents are registered through the kinds' own stores, as a clerk's
// registration would, by the home's first administrator.
#include <QString>
#include <functional>

namespace DemoSession {

// Runs `seed` connected to the database of the home's settings (the open program connection when
// there is one) and logged in as the home's first administrator (rights level 0). The caller's
// login state comes back afterwards, and a connection opened here is closed again.
void run(const QString& home, const std::function<void()>& seed);

} // namespace DemoSession
