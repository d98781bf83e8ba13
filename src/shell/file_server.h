#pragma once
// ConnectFileServer without the window: the settings of the run, the document share and the
// folder flags of the eleven kinds. The main window calls connect() and then rebuilds its
// status memo (status_memo.h).
#include "shell/login_state.h"

#include <QList>
#include <QString>

namespace FileServer {

// One document kind with a store folder: its settings section, its name in the status memo and
// its folder flag in the login state. folderKinds() lists them in the memo's order.
struct FolderKind {
    QString section;
    QString name;
    bool LoginState::*flag;
};
const QList<FolderKind>& folderKinds();

// Whether a configured store folder is reachable now. An empty value means "not configured".
bool folderReachable(const QString& dir);

// Counts of mount checks made so far (tests see that a connected share is left alone).
int shareChecks();

// The run: reads [public] local_code, server_dir, net_drive, every kind's savedir and the three
// zoom keys of [viewer]; looks at the share only while s.netok is false; sets every folder flag.
// A zoom key that is not a whole number throws VzError before anything is checked or flagged.
void connect(LoginState& s);

} // namespace FileServer
