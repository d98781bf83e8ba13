#include "platform/profile_file.h"

#include "platform/text_codec.h"
#include "platform/vz_error.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The file `path` holding `text`, whole: a new file written and flushed to the disk, then put in
// its place; false (the file as it was) when it cannot be.
bool writeWhole(const QString& path, const QByteArray& text) {
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit()) return true;
    out.cancelWriting();
    return false;
}

QString unableToWrite(const QString& path) { return QStringLiteral("Unable to write to %1").arg(path); }

// The settings files' texts handed over to be written later, and the thread that writes them, one
// file after another, each as its latest text.
class LaterWrites {
public:
    static LaterWrites& instance() {
        static LaterWrites writes;
        return writes;
    }
    ~LaterWrites() {   // (the process ends: what waits is written first)
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // Held while a text is made from what a file holds and handed over, or written at once: one
    // writer at a time builds on what the file holds or waits to hold.
    std::mutex composing;

    // The text waiting to be written into `path`, if any.
    std::optional<QByteArray> waiting(const QString& path) {
        const std::lock_guard lock(mutex_);
        const auto it = files_.constFind(path);
        if (it == files_.cend()) return std::nullopt;
        return it->text;
    }
    // `text` to be written into `path` (in place of a text that waits for it).
    void put(const QString& path, const QByteArray& text, std::function<void(const QString&)> failed) {
        {
            const std::lock_guard lock(mutex_);
            Entry& e = files_[path];
            e.text = text;
            ++e.generation;
            if (failed) e.failed.push_back(std::move(failed));
            if (!thread_.joinable()) {
                try {
                    thread_ = std::thread([this] { run(); });
                } catch (const std::system_error&) {   // (no thread to be had: written here)
                    Entry now = std::move(e);
                    files_.remove(path);
                    if (!writeWhole(path, now.text)) report(path, now.failed);
                    return;
                }
                // (the application's end waits for them while all of Qt is still there)
                if (QCoreApplication::instance()) qAddPostRoutine(&ProfileFile::waitForWrites);
            }
        }
        changed_.notify_all();
    }
    // Until nothing waits to be written into `path` (every file, when empty).
    void waitFor(const QString& path) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return path.isEmpty() ? files_.isEmpty() : !files_.contains(path); });
    }
    void setHook(std::function<void()> hook) {
        const std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }

private:
    struct Entry {
        QByteArray text;
        quint64 generation = 0;
        std::vector<std::function<void(const QString&)>> failed;   // of the writes the text holds
    };

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stopping_ || !files_.isEmpty(); });
            if (files_.isEmpty()) return;   // (stopping, nothing left)
            const QString path = files_.cbegin().key();
            Entry& e = files_[path];
            const QByteArray text = e.text;
            const quint64 generation = e.generation;
            const std::vector<std::function<void(const QString&)>> failed = std::move(e.failed);
            e.failed.clear();
            const std::function<void()> hook = hook_;
            lock.unlock();
            if (hook) hook();
            const bool ok = writeWhole(path, text);
            lock.lock();
            // (a newer text handed over meanwhile waits on: it is written next)
            if (const auto it = files_.find(path); it != files_.end() && it->generation == generation) files_.erase(it);
            if (!ok) report(path, failed);
            changed_.notify_all();
        }
    }
    static void report(const QString& path, const std::vector<std::function<void(const QString&)>>& failed) {
        const QString why = unableToWrite(path);
        if (failed.empty() || !QCoreApplication::instance()) {
            qWarning("%s", qPrintable(why));
            return;
        }
        for (const auto& f : failed) QMetaObject::invokeMethod(QCoreApplication::instance(), [f, why] { f(why); }, Qt::QueuedConnection);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    QHash<QString, Entry> files_;
    std::function<void()> hook_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace

ProfileFile::ProfileFile(QString path) : path_(std::move(path)) {}

void ProfileFile::waitForWrites() { LaterWrites::instance().waitFor(QString()); }
void ProfileFile::setWriteHook(std::function<void()> hook) { LaterWrites::instance().setHook(std::move(hook)); }

ProfileFile::Lines ProfileFile::load() const {
    Lines out;
    // (a text waiting to be written is what the file holds, as far as this program is concerned)
    QByteArray bytes;
    if (std::optional<QByteArray> waiting = LaterWrites::instance().waiting(path_)) {
        bytes = *waiting;
    } else {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) return out;
        bytes = f.readAll();
    }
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

QByteArray ProfileFile::withValue(const QString& section, const QString& key, const QString& value) const {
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
    const QString eol = f.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    return (f.lines.join(eol) + eol).toUtf8();
}

void ProfileFile::writeString(const QString& section, const QString& key, const QString& value) {
    LaterWrites& later = LaterWrites::instance();
    const std::lock_guard composing(later.composing);
    // What waits to be written into the file goes first: written after this, it would undo it.
    later.waitFor(path_);
    if (!writeWhole(path_, withValue(section, key, value))) throw VzError(unableToWrite(path_));
}

void ProfileFile::writeStringLater(const QString& section, const QString& key, const QString& value, std::function<void(const QString&)> failed) {
    LaterWrites& later = LaterWrites::instance();
    const std::lock_guard composing(later.composing);
    later.put(path_, withValue(section, key, value), std::move(failed));
}
