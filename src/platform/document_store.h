#pragma once
// One kind's document store: the folder `savedir` and the stored places below it.
//
// A row keeps the folder below savedir as `fpath` with "\" as the folder separator and a trailing
// "\" ("2024\"), and the stored name as `fname`. DocumentStore turns the two into a real path
// with "/" and refuses anything that could reach outside savedir: an absolute part, "..", a
// drive letter, control characters, a separator inside a name. Refusals throw VzError.
#include <QString>

class FileOps;

class DocumentStore {
public:
    // savedir: an absolute folder (settings value; "\" or "/" separators, trailing one optional).
    explicit DocumentStore(const QString& savedir);

    // The folder, cleaned, without a trailing "/".
    const QString& savedir() const { return root_; }

    // savedir + fpath as a real folder path (no trailing "/"). An empty fpath is savedir itself.
    QString folderPath(const QString& fpath) const;
    // savedir + fpath + fname as a real file path.
    QString filePath(const QString& fpath, const QString& fname) const;

    // The stored `fpath` of a year folder: "2024\".
    static QString yearFolder(int year);

    // Throws VzError unless name is a plain file name (not empty, no "\" or "/", not "." or "..",
    // no control characters).
    static void checkName(const QString& name);
    // Throws VzError unless fpath is a relative folder that stays below its store.
    static void checkFolder(const QString& fpath);

    // Name of a withdrawn file in the restore folder: attempt 0 gives "re_" + name, attempt
    // n > 0 gives "re_" + stem + "_" + n + suffix ("re_a_1.jpg" for "a.jpg"; the suffix is
    // the part from the last ".", none when the name has no ".").
    static QString recoveryName(const QString& name, int attempt);
    // Name of a file moved into a folder: attempt 0 gives name itself, attempt n > 0 gives
    // stem + "_" + n + suffix ("a_1.jpg" for "a.jpg"), as recoveryName without "re_".
    static QString numberedName(const QString& name, int attempt);

    // Whether the restore folder `redir` (a settings value, "" or "/" separators) is set,
    // absolute and an existing folder.
    static bool restoreFolderExists(const QString& redir, FileOps& ops);
    // "복구할 디렉토리가 존재하지 않습니다! 환경설정을 확인하십시오."
    static QString noRestoreFolderMessage();

private:
    QString root_;
};
