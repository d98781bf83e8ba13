// Every test program installs the program's window rules when it makes its application, as the
// program's main() does right after making its own.
#include "platform/window_rules.h"

#include <QCoreApplication>

namespace {
void installProgramRules() { WindowRules::install(); }
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProgramRules)
