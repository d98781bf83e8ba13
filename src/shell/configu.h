#pragma once
// The settings window "환경설정": every group of settings has its own "적용", which writes that
// group's keys and nothing else. Closing the window (by "닫기" or by the frame) re-reads the
// settings into the main window (ConnectFileServer), so new folders and the share take effect.
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

class Tconfig : public QWidget {
    Q_OBJECT
public:
    explicit Tconfig(QWidget* parent = nullptr);

    // Fills every control from the settings file, in the file's reading order.
    void FormCreate();

    // "적용" of each group.
    void suiButton14Click();   // [viewer] cardscale, idnscale, ckscale
    void suiButton2Click();    // [public] memock
    void suiButton8Click();    // [ck] view
    void suiButton5Click();    // [public] stdck
    void suiButton31Click();   // [viewer] sumck
    void suiButton25Click();   // [print] color
    void suiButton37Click();   // [print] psize
    void suiButton32Click();   // [print] prnqrt
    void suiButton24Click();   // [print] prtlabel, labelck, frame, djck
    void suiButton11Click();   // [card] savedir
    void suiButton15Click();   // [card] redir
    void suiButton17Click();   // [viewer] marker
    void suiButton18Click();   // [idn] savedir
    void suiButton26Click();   // [idn] redir
    void suiButton27Click();   // [hz] savedir
    void suiButton30Click();   // [hz] redir
    void suiButton3Click();    // [ck] savedir
    void suiButton21Click();   // [ck] redir
    void suiButton23Click();   // [public] cadurl
    void suiButton10Click();   // [public] pdfurl
    void suiButton4Click();    // [public] local_code (five digits)
    void suiButton41Click();   // the share's mount point: [public] net_drive, server_dir, [ck] savedir
    void suiButton40Click();   // [public] server_dir alone

    // "적용" of the zoom lists with a list that shows no item (its stored item is not in the list).
    static QString zoomNotChosenMessage() { return QStringLiteral("뷰어 기본 스케일을 목록에서 선택하십시오!"); }

    // A folder chosen for a field: a '/' is added unless it ends in one. Empty changes nothing.
    static void takeFolder(QLineEdit* field, const QString& chosen);
    // The survey-map store folder follows a changed mount point when it lay under the old one.
    static QString rebaseFolder(const QString& path, const QString& oldRoot, const QString& newRoot);

    QTabWidget* Group1 = nullptr;
    QComboBox *ScaleCombo = nullptr, *ScaleCombo1 = nullptr, *ScaleCombo2 = nullptr;
    QCheckBox *memock = nullptr, *ckview = nullptr, *stdck = nullptr, *sumck = nullptr;
    QCheckBox *ckcolor = nullptr, *cksize = nullptr, *labelck = nullptr, *frameck = nullptr, *djck = nullptr;
    QLineEdit *prnq = nullptr, *prntxt = nullptr;
    QLineEdit *cardsave = nullptr, *cardre = nullptr, *marker = nullptr;
    QLineEdit *idnsave = nullptr, *idnre = nullptr, *hzsave = nullptr, *hzre = nullptr, *cksave = nullptr, *ckre = nullptr;
    QLineEdit *cadpath = nullptr, *pdfpath = nullptr;
    QLineEdit *jusoset = nullptr, *filedrive = nullptr, *filefolder = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void showZoomItem(QComboBox* list, int item);
    void chooseFolder(QLineEdit* field);
    void chooseProgram(QLineEdit* field);
    void chooseMarker();
    QPushButton* button(const QString& name, const QString& text, void (Tconfig::*handler)());
    bool closedOnce_ = false;
};
