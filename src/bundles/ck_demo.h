#pragma once
// Demo survey maps: a few bundles registered from generated scans, so that a new user of the demo
// home finds real results in the survey-map windows at once.
#include <QString>

// Registers the demo survey maps into the store of the home's settings ([ck] savedir) and the
// database of its settings. Uses the open program connection when there is one, else connects
// with the home's settings and disconnects again. The scans are drawn into a work folder of the
// home and moved into the store; nothing is left behind there. Throws VzError on failure.
// Returns the number of bundles registered.
int seedDemoSurveyMaps(const QString& home);
