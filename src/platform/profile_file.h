#pragma once
// A settings file with the rules of the Windows private-profile functions: sections in brackets,
// key=value lines, section and key names compared without regard to case, the first match wins,
// values trimmed and one pair of enclosing quotes dropped. Comments (';') and lines the program
// does not know are kept on write. Read as UTF-8 or windows-949, written as UTF-8 atomically.
//
// Each use is one short pass: construct, read or write, let it go. Nothing is cached across
// instances, so a change by another window is seen by the next reader.
#include <QString>
#include <QStringList>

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

    // The conversion the integer keys use; throws VzError on anything but a decimal integer.
    static int strictInteger(const QString& text);

private:
    struct Lines {
        QStringList lines;
        bool crlf = false;
    };
    Lines load() const;
    static int findSection(const QStringList& lines, const QString& section);
    static bool splitKey(const QString& line, QString* key, QString* value);

    QString path_;
};
