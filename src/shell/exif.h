#pragma once
// EXIF and IPTC reader of JPEG files: the tags of the primary, Exif, GPS and interoperability
// directories, a Nikon maker note and the IPTC records of Photoshop blocks, each as one line
// "name=value". The viewers read the scan resolution from the first "XResolution=" line.
//
// Everything is read from one byte buffer with every offset and count checked against it: a
// broken or hostile file ends in an error, never in a crash or an endless loop. Segments are read
// up to the start of the compressed picture data. Each block is read on its own: a bad block ends
// its own reading (keeping what it gave before its fault), not that of the other blocks; only a
// file that gave no line at all throws.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TExif {
public:
    // Reads the file. A missing file gives no lines and no error; a TIFF, PNG or other picture
    // that is not a JPEG gives no lines and no error either. A broken JPEG or EXIF block throws
    // VzError with errorText() when no line was read before it; after some lines it keeps them
    // and only sets errorText().
    explicit TExif(const QString& fileName);
    // Reads a JPEG held in memory; throws like the constructor (anything not a JPEG throws
    // "JPEG 파일이 아니거나 형식을 알 수 없는 파일입니다.").
    static TExif fromBytes(const QByteArray& data);

    const QString& FileName() const { return fileName_; }
    const QStringList& Tags() const { return tags_; }
    const QString& errorText() const { return error_; }

    // The whole number after the first line beginning "XResolution="; 0 without such a line.
    // `ok` is false when that line holds something else than a whole number.
    static int xResolution(const QStringList& tags, bool* ok = nullptr);

    static QString notJpegMessage();     // "JPEG 파일이 아니거나 형식을 알 수 없는 파일입니다."
    static QString badExifMessage();     // "Exif 포멧이 알 수 없는 형식으로 되어 있습니다."

    // Tag names as the lines show them (kind 0 primary, 1 Exif, 2 GPS, 3 interoperability,
    // 4 Nikon maker note).
    static QString TagName(int kind, int tag);
    static QString IptcTagName(int record, int dataset);

private:
    TExif() = default;
    void parse(const QByteArray& data);

    QString fileName_;
    QStringList tags_;
    QString error_;
};
