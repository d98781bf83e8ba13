#pragma once
// The eight page templates of the system's prints. Each is a ReportPage with its paper, margins,
// band and items in place; a print command creates one, fills it, prints or previews it and lets
// it go.
//
//   Tprint_w    A4 landscape, one image box (fitted prints, A4 to-scale cut, screen capture)
//   Tprint_h    A4 portrait, one image box
//   Tprint_wA3  A3 landscape, one image box
//   Tprint_hA3  A3 portrait, one image box
//   Tprint_lw   A4 landscape certified copy of a land-register card page
//   Tprint_lh   A4 portrait certified copy of a land-register card page
//   Tprint_ldh  A4 portrait certified copy of a cadastral or forest map ("지적도 등본")
//   Tprint_dm   custom 841 x 841 mm page for true-size prints
#include "shell/report_page.h"

// The fonts standing in for the layouts' Korean serif faces and for the default face.
namespace ReportFonts {
inline QString serif() { return QStringLiteral("Noto Serif CJK KR"); }
inline QString sans() { return QStringLiteral("Noto Sans CJK KR"); }
}

class Tprint_w : public ReportPage {
public:
    Tprint_w();
};

class Tprint_h : public ReportPage {
public:
    Tprint_h();
};

class Tprint_wA3 : public ReportPage {
public:
    Tprint_wA3();
};

class Tprint_hA3 : public ReportPage {
public:
    Tprint_hA3();
};

// What a certified card copy prints besides the picture.
struct CertifiedCardFields {
    bool labels = true;        // [print] labelck not "0": sentence, date, issuer
    bool frame = true;         // [print] frame not "0": frames and the officer block
    QString registerName;      // put before "대장에 의하여 작성한 등본입니다."
    QString date;              // DTLabel: today's date in the Korean long form
    QString issuer;            // Label2: [print] prtlabel
    QString officerName;       // q_name
    QString officerTel;        // q_tel
};

// Tprint_lw and Tprint_lh share their items; only the positions differ.
class CertifiedCardPage : public ReportPage {
public:
    static QString sentence() { return QStringLiteral("대장에 의하여 작성한 등본입니다."); }
    // The copy line for a category name: "토지" and "토지대장" both give
    // "토지대장에 의하여 작성한 등본입니다.".
    static QString copyLine(const QString& registerName);
    // Fills the run-time fields and switches off what the switches leave out. With the labels off
    // the image box takes the whole band.
    void fill(const CertifiedCardFields& f);

protected:
    // The paper, the band and the items of the landscape (Tprint_lw) or the portrait (Tprint_lh) page.
    void build(bool landscape);
};

class Tprint_lw : public CertifiedCardPage {
public:
    Tprint_lw();
};

class Tprint_lh : public CertifiedCardPage {
public:
    Tprint_lh();
};

// What the certified map copy prints besides the picture.
struct CertifiedMapFields {
    QString issueNumber;   // q_bcode
    QString time;          // q_xtime, "hh시 nn분 ss초"
    QString officerName;   // q_xname
    QString location;      // q_toji
    QString parcelNumber;  // q_jibon
    QString scale;         // q_xscale1 and q_xscale2
    QString date;          // q_now, "YYYY년 MM월 DD일"
};

class Tprint_ldh : public ReportPage {
public:
    Tprint_ldh();
    void fill(const CertifiedMapFields& f);
    static QString locationText(const QString& district, const QString& village) {
        return QStringLiteral("Kestra Velmor군 ") + district + QLatin1Char(' ') + village;
    }
};

class Tprint_dm : public ReportPage {
public:
    Tprint_dm();
    // Puts the picture in the image box at its physical size (pixels x 25.4 / dpi mm). Throws
    // VzError for a resolution of 0 and for a picture that is not wider than high.
    void setTrueSizePicture(const QImage& picture, int dpi);
};
