#pragma once
// The splash window: a borderless picture with the start-up status line. The same class serves
// as the information box of the main window.
#include <QLabel>
#include <QWidget>

class Tstart : public QWidget {
    Q_OBJECT
public:
    explicit Tstart(QWidget* parent = nullptr);
    void setStatus(const QString& text);   // writes inglabel and repaints at once
    QString status() const;
    QLabel* inglabel = nullptr;

Q_SIGNALS:
    void closed();

protected:
    void mousePressEvent(QMouseEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void paintEvent(QPaintEvent*) override;
};
