#pragma once
// Certified copies (등본) of land register card pages on Tprint_lw / Tprint_lh: the page picture
// in its frame, "<level-1 name>대장에 의하여 작성한 등본입니다.", the date, the issuer and the
// officer's name and telephone. Plain pieces, so tests drive them without a window.
#include "shell/print_templates.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

// [print] values of a copy, read when a command runs.
struct CardCopySettings {
    QString issuer = QStringLiteral("Velmor군수");   // prtlabel
    bool labels = true;                               // labelck
    bool frame = true;                                // frame
    bool colour = false;                              // color
    // "출력" and "인쇄 미리보기" default labels and frame on; the half-page prints off.
    static CardCopySettings read(bool halfPrint);
};

namespace CardCopy {
QString bundleQuestion();   // "선택한 공유지연명부를 한 묶음 출력하겠습니까?"

// A result row as the copy commands see it.
struct Row {
    QString name1, name2, name3, side;
};
// One page to print: the data row (1-based) and whether it prints the picture as shown
// (edited) rather than its stored file.
struct Job {
    int row = 0;
    bool shown = false;
    bool operator==(const Job& o) const = default;
};
// The pages "출력" prints for the selected row: the row alone ("낱장 출력"); a card with its other
// side found by position (selected side first); or, for a co-owner list whose bundle the user
// wants (askBundle), every row with the same three category names. Only the selected row, which
// is the page on screen, may print the edited picture.
QList<Job> plan(const QList<Row>& rows, int selected, bool single, bool edited,
                const std::function<bool()>& askBundle);

// The page of one copy: Tprint_lw when the shown picture is wider than high, else Tprint_lh;
// labels and frame by the settings, the picture fitted to the image box by its own aspect.
std::unique_ptr<CertifiedCardPage> makePage(const QImage& picture, const QSize& shown,
                                            const QString& registerName, const CardCopySettings& s,
                                            bool portraitAlways = false);
// The date line: today as "YYYY년 M월 D일".
QString todayText();
// The left (false) or right (true) half of a picture: trunc(W / 2) wide.
QImage half(const QImage& picture, bool right);
} // namespace CardCopy
