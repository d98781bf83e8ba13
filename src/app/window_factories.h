#pragma once
// Registers the windows of the document kinds and of the other subsystems with the main
// window's dispatch table. Called once by main() before the main window is created.
void registerWindowFactories();
