#pragma once
// Clean-up at shut-down: the link files and the work files the program writes under its home.
// The program keeps every work file in its home (Tools/, Lib/) and places nothing in the user's
// temporary folder; the GDB work files it removes are its own (AppPaths::workFiles()), so a
// program started from the same home beside it keeps its drawing and its copy under way.
namespace Cleanup {
// Deletes every file of the link folder (Tools/link/, the program's own) and the work files
// (AppPaths::workFiles(), with the parts of its own GDB work copies), the files handed to GDB
// programs that no program holds any more (HandOver::sweep) and the GDB work files of programs
// that ended without their clean-up (AppPaths::sweepWorkFiles). A file that cannot be deleted is
// skipped. Returns how many went.
int removeLinkAndWorkFiles();
// At the start: what programs of this home that have ended left behind, their clean-up not run
// (killed): the files handed to GDB programs no program holds (HandOver::sweep) and the GDB work
// files of the pairs no program holds (AppPaths::sweepWorkFiles). Returns how many went.
int removeLeftWorkFiles();
}
