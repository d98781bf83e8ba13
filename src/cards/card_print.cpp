/*
 * Builds the pieces of a certified copy print: the [print] profile settings, the rows one print
 * command covers, one filled report page per row, the date line and half-picture crops.
 * CardCopySettings::read gives the settings that makePage turns into the page's labels, frame and
 * colour. plan yields 1-based data rows that the caller prints one makePage each. None of these
 * functions keep state between calls.
 */
#include "cards/card_print.h"

#include "shell/c8_lib.h"
#include "shell/ini.h"
#include "shell/login_state.h"

// halfPrint turns the default of labelck and frame to "0", so a half-page copy prints without them
// unless the profile stores a value; any stored value other than "0" counts as on, and colour
// defaults off.
CardCopySettings CardCopySettings::read(bool halfPrint) {
    ProfileFile ini = Ini();
    const QString on = halfPrint ? QStringLiteral("0") : QStringLiteral("1");
    CardCopySettings s;
    s.issuer = ini.readString(QStringLiteral("print"), QStringLiteral("prtlabel"), QStringLiteral("Velmor군수"));
    s.labels = ini.readString(QStringLiteral("print"), QStringLiteral("labelck"), on) != QLatin1String("0");
    s.frame = ini.readString(QStringLiteral("print"), QStringLiteral("frame"), on) != QLatin1String("0");
    s.colour = ini.readString(QStringLiteral("print"), QStringLiteral("color"), QStringLiteral("0")) != QLatin1String("0");
    return s;
}

namespace CardCopy {

QString bundleQuestion() { return QStringLiteral("선택한 공유지연명부를 한 묶음 출력하겠습니까?"); }

QList<Job> plan(const QList<Row>& rows, int selected, bool single, bool edited, const std::function<bool()>& askBundle) {
    // selected is 1-based; a value outside 1..rows.size() gives an empty plan.
    if (selected < 1 || selected > rows.size()) return {};
    const Row& r = rows[selected - 1];
    // The selected row always comes first, and it is the only job that may carry edited.
    QList<Job> out{{selected, edited}};
    if (single) return out;
    if (r.name3 != QStringLiteral("공유지연명부")) {
        if (r.side == QStringLiteral("앞면")) {
            // The other side is found only by position: rows (앞면, 뒷면) with selected 1 give {1,
            // edited}, {2, false}; selected 2 gives {2, edited}, {1, false}.
            if (selected < rows.size() && rows[selected].side == QStringLiteral("뒷면")) out << Job{selected + 1, false};
        } else if (selected > 1 && rows[selected - 2].side == QStringLiteral("앞면")) {
            out << Job{selected - 1, false};
        }
        return out;
    }
    // With no callback, or when the user declines, only the selected page prints.
    if (!askBundle || !askBundle()) return out;
    out.clear();
    const QString key = r.name1 + r.name2 + r.name3;
    // The bundle keeps list order, so the selected row need not print first.
    for (int i = 1; i <= rows.size(); ++i)
        if (rows[i - 1].name1 + rows[i - 1].name2 + rows[i - 1].name3 == key) out << Job{i, edited && i == selected};
    return out;
}

QString todayText() { return C8_Lib::YmdToKorDate(C8_Lib::today().toString(QStringLiteral("yyyyMMdd"))); }

std::unique_ptr<CertifiedCardPage> makePage(const QImage& picture, const QSize& shown, const QString& registerName,
                                            const CardCopySettings& s, bool portraitAlways) {
    std::unique_ptr<CertifiedCardPage> page;
    // Only a picture shown strictly wider than high gets the landscape page; a square one prints
    // on Tprint_lh.
    if (!portraitAlways && shown.width() > shown.height()) page = std::make_unique<Tprint_lw>();
    else page = std::make_unique<Tprint_lh>();
    CertifiedCardFields f;
    f.labels = s.labels;
    f.frame = s.frame;
    f.registerName = registerName;
    // Date and issuer print only with labels; the officer's name and telephone need both labels
    // and frame.
    if (s.labels) {
        f.date = todayText();
        f.issuer = s.issuer;
        if (s.frame) {
            f.officerName = C8_Lib::GetMemberName(Login().userid);
            f.officerTel = C8_Lib::GetMemberTel(Login().userid);
        }
    }
    page->fill(f);
    ReportItem& box = page->QRImage1();
    box.picture = picture;
    box.stretch = true;
    // A null picture leaves the image box as the template laid it out.
    if (!picture.isNull()) page->fitImageBox(box, picture.width(), picture.height());
    page->colorOption = s.colour ? ReportPage::Colour : ReportPage::Monochrome;
    page->previewSize = QSize(800, 600);
    return page;
}

QImage half(const QImage& picture, bool right) {
    // An odd width loses its last column: width 5 gives w 2, left half columns 0–1, right half
    // columns 2–3.
    const int w = picture.width() / 2;
    return picture.copy(right ? w : 0, 0, w, picture.height());
}

} // namespace CardCopy
