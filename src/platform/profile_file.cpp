#include "platform/profile_file.h"

#include "platform/text_codec.h"
#include "platform/vz_error.h"

#include <QFile>
#include <QSaveFile>

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {}

ProfileFile::Lines ProfileFile::load() const {
    Lines out;
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray bytes = f.readAll();
    out.crlf = bytes.contains("\r\n");
    QString text = TextCodec::decodeExternal(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    out.lines = text.split(QChar('\n'));
    if (!out.lines.isEmpty() && out.lines.last().isEmpty()) out.lines.removeLast();
    return out;
}

static bool sectionName(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (!t.startsWith('[')) return false;
    const int close = t.indexOf(']');
    if (close < 0) return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

int ProfileFile::findSection(const QStringList& lines, const QString& section) {
    QString name;
    for (int i = 0; i < lines.size(); ++i)
        if (sectionName(lines[i], &name) && name.compare(section.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool ProfileFile::splitKey(const QString& line, QString* key, QString* value) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';')) return false;
    const int eq = t.indexOf('=');
    if (eq < 0) return false;
    *key = t.left(eq).trimmed();
    QString v = t.mid(eq + 1).trimmed();
    if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\''))))
        v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

QString ProfileFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Lines f = load();
    const int start = findSection(f.lines, section);
    if (start < 0) return def;
    QString name, k, v;
    for (int i = start + 1; i < f.lines.size(); ++i) {
        if (sectionName(f.lines[i], &name)) break;
        if (splitKey(f.lines[i], &k, &v) && k.compare(key.trimmed(), Qt::CaseInsensitive) == 0) return v;
    }
    return def;
}

int ProfileFile::strictInteger(const QString& text) {
    const QString t = text;
    bool ok = false;
    int value = 0;
    // Digits with an optional sign and nothing else: " 4", "4 " or "4x" are refused.
    static const auto isDigits = [](const QString& s) {
        if (s.isEmpty()) return false;
        int i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
        if (i >= s.size()) return false;
        for (; i < s.size(); ++i)
            if (s[i] < '0' || s[i] > '9') return false;
        return true;
    };
    if (isDigits(t)) value = t.toInt(&ok, 10);
    if (!ok) throw VzError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

int ProfileFile::readInteger(const QString& section, const QString& key, int def) const {
    return strictInteger(readString(section, key, QString::number(def)));
}

bool ProfileFile::readSwitch(const QString& section, const QString& key, const QString& def) const {
    return readString(section, key, def) != QStringLiteral("0");
}

bool ProfileFile::readStrictSwitch(const QString& section, const QString& key, const QString& def) const {
    return readString(section, key, def) == QStringLiteral("1");
}

void ProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
    Lines f = load();
    const QString entry = key + '=' + value;
    int start = findSection(f.lines, section);
    if (start < 0) {
        if (!f.lines.isEmpty() && !f.lines.last().trimmed().isEmpty()) f.lines << QString();
        f.lines << '[' + section + ']' << entry;
    } else {
        QString name, k, v;
        int lastKeyLine = start;
        int i = start + 1;
        bool replaced = false;
        for (; i < f.lines.size(); ++i) {
            if (sectionName(f.lines[i], &name)) break;
            if (!f.lines[i].trimmed().isEmpty()) lastKeyLine = i;
            if (splitKey(f.lines[i], &k, &v) && k.compare(key.trimmed(), Qt::CaseInsensitive) == 0) {
                f.lines[i] = k + '=' + value; // keep the stored spelling of the key
                replaced = true;
                break;
            }
        }
        if (!replaced) f.lines.insert(lastKeyLine + 1, entry);
    }

    QSaveFile out(path_);
    const QString eol = f.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    bool ok = out.open(QIODevice::WriteOnly);
    if (ok) {
        const QByteArray data = (f.lines.join(eol) + eol).toUtf8();
        ok = out.write(data) == data.size() && out.commit();
    }
    if (!ok) {
        out.cancelWriting();
        throw VzError(QStringLiteral("Unable to write to %1").arg(path_));
    }
}
