#pragma once
// Clean-up at shut-down: the link files and the work files the program writes under its home.
// The program keeps every work file in its home (Tools/, Lib/) and places nothing in the user's
// temporary folder, so nothing of another program is ever touched.
namespace Cleanup {
// Deletes every file of the link folder (Tools/link/, the program's own) and the work files
// (AppPaths::workFiles()). A file that cannot be deleted is skipped. Returns how many went.
int removeLinkAndWorkFiles();
}
