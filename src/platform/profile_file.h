#pragma once
// A settings file with the rules of the Windows private-profile functions: sections in brackets,
// key=value lines, section and key names compared without regard to case, the first match wins,
// values trimmed and one pair of enclosing quotes dropped. Comments (';') and lines the program
// does not know are kept on write. Read as UTF-8 or windows-949, written as UTF-8 atomically.
//
// Each use is one short pass: construct, read or write, let it go. Nothing is cached across
// instances, so a change by another window is seen by the next reader.
//
// A write waits until the file is on the disk, which a disk busy with other writes can make tens of
// milliseconds; where a window must not wait (a window's close) writeStringLater hands the file to a
// thread of its own, and until it is written every use of the same file in this program sees it as
// it will be.
#include <QString>
#include <QStringList>

#include <functional>

class ProfileFile {
public:
    explicit ProfileFile(QString path);

    const QString& path() const { return path_; }

    // The stored text, or def when the file, the section or the key is missing.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Strict decimal integer; a value that is not one throws VzError
    // "'<value>' is not a valid integer value".
    int readInteger(const QString& section, const QString& key, int def) const;
    // Switch read the common way: on for every value but "0".
    bool readSwitch(const QString& section, const QString& key, const QString& def) const;
    // Switch read the strict way: on only for exactly "1".
    bool readStrictSwitch(const QString& section, const QString& key, const QString& def) const;

    // Replaces (or adds) the key at once. Throws VzError "Unable to write to <path>" on failure.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeSwitch(const QString& section, const QString& key, bool on) {
        writeString(section, key, on ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // The same without waiting for the disk: the file is written whole, as writeString writes it,
    // on a thread of its own. Until it is there, every ProfileFile of the same path reads the new
    // value, a later write of either kind builds on it and lands after it, and the program's end
    // (the application object's, else the process's) waits for it. A write that fails leaves the
    // file as it was and calls `failed` with "Unable to write to <path>" on the application
    // object's thread.
    void writeStringLater(const QString& section, const QString& key, const QString& value,
                          std::function<void(const QString&)> failed = {});
    // Waits until every write handed over by writeStringLater has been written (or has failed).
    static void waitForWrites();
    // For tests: runs on the writing thread before each file it writes (a test may hold it there).
    static void setWriteHook(std::function<void()> hook);

    // The conversion the integer keys use; throws VzError on anything but a decimal integer.
    static int strictInteger(const QString& text);

private:
    struct Lines {
        QStringList lines;
        bool crlf = false;
    };
    Lines load() const;
    // The whole text of the file with `key` of `section` set to `value`.
    QByteArray withValue(const QString& section, const QString& key, const QString& value) const;
    static int findSection(const QStringList& lines, const QString& section);
    static bool splitKey(const QString& line, QString* key, QString* value);

    QString path_;
};
