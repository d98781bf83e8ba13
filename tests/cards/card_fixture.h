/*
 * Fills c_gubun1, c_gubun2 and c_gubun3 from one list of "level1,level2,level3" names. Each new
 * first-level name gets the next code1 from 1; each new (code1, second name) pair gets the next
 * code2, counted over the whole table; and each row gets code3 1 to 22 in list order, so the
 * forest registers land on 6..9 and 15..18.
 */
#pragma once
// The land-register category tree of the sample data, written with its fixed codes (the card
// windows rely on code3: forest 6..9 and 15..18).
#include "platform/db.h"

#include <QMap>
#include <QPair>
#include <QStringList>

namespace cardtest {
inline void seedCategories() {
    const char* rows[] = {
        "토지대장,카드,토지대장", "토지대장,카드,공유지연명부", "토지대장,카드,집합건물",
        "토지대장,부책,토지대장", "토지대장,부책,공유지연명부", "임야대장,카드,임야대장",
        "임야대장,카드,임야공유지연명부", "임야대장,부책,임야대장", "임야대장,부책,임야공유지연명부",
        "폐쇄토지대장,카드,토지대장", "폐쇄토지대장,카드,공유지연명부", "폐쇄토지대장,카드,집합건물",
        "폐쇄토지대장,부책,토지대장", "폐쇄토지대장,부책,공유지연명부", "폐쇄임야대장,카드,임야대장",
        "폐쇄임야대장,카드,임야공유지연명부", "폐쇄임야대장,부책,임야대장", "폐쇄임야대장,부책,임야공유지연명부",
        "대지권등록부,카드,대지권등록부", "대지권등록부,부책,대지권등록부", "기타대장,카드,경계점좌표등록부",
        "기타대장,카드,도시개발대장"};
    QMap<QString, int> code1;
    QMap<QPair<int, QString>, int> code2;
    int code3 = 0;
    for (const char* r : rows) {
        const QStringList n = QString::fromUtf8(r).split(QLatin1Char(','));
        if (!code1.contains(n[0])) {
            // The size is read before the insert, so the first name gets 1 and later new names 2,
            // 3 and so on.
            code1[n[0]] = int(code1.size()) + 1;
            SqlQuery().add("INSERT INTO c_gubun1(name1, code1) VALUES (:aa, :bb)").bind("aa", n[0]).bind("bb", code1[n[0]]).exec();
        }
        const QPair<int, QString> k2(code1[n[0]], n[1]);
        if (!code2.contains(k2)) {
            // Pairs are numbered across all first levels: 토지대장/카드 is 1, 토지대장/부책 is 2, 임야대장/카드 is
            // 3.
            code2[k2] = int(code2.size()) + 1;
            SqlQuery().add("INSERT INTO c_gubun2(code1, name2, code2) VALUES (:aa, :bb, :cc)")
                .bind("aa", k2.first).bind("bb", n[1]).bind("cc", code2[k2]).exec();
        }
        // Every row is inserted, so code3 always equals the row's place in the list, counting from
        // 1.
        SqlQuery().add("INSERT INTO c_gubun3(code2, name3, code3) VALUES (:aa, :bb, :cc)")
            .bind("aa", code2[k2]).bind("bb", n[2]).bind("cc", ++code3).exec();
    }
}
} // namespace cardtest
