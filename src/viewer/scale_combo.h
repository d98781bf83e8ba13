#pragma once
// The zoom list of an image panel: an editable list whose text is the zoom in percent followed by
// "%". Choosing an item in code does not change the zoom; the window then runs ScaleComboChange.
// Picking an item and every typed character run ScaleComboChange.
#include <QComboBox>
#include <QPointer>

class ImagePanel;

class ScaleCombo : public QComboBox {
    Q_OBJECT
public:
    enum List { ListA, ListB };   // A: 16 items "5%".."2000%" (9 = "100%"); B: 15 items "20%".."2000%"

    explicit ScaleCombo(List list, QWidget* parent = nullptr);
    static QStringList items(List list);

    // Ties the list to its panel; a click on the panel's view gives the list the keyboard focus.
    void setPanel(ImagePanel* panel);
    ImagePanel* panel() const { return panel_; }
    // Windows whose key handling swallows typed characters: typing no longer reaches the handler.
    void setTypingEnabled(bool on);

    void chooseItem(int index);   // sets item and text without changing the zoom
    void ScaleComboChange();      // parse the text, set the zoom or write the current zoom back
    // The function keys' step: the item after (+1) or before (-1) the item whose text equals the
    // current text, then ScaleComboChange. Nothing when the text matches no item or at the ends.
    void stepZoom(int delta);

    // The zoom number of the text with every "%" and blank removed; VzError when not a whole
    // number (the magnifier reads the list this way).
    int zoomNumber() const;

    // The parse of ScaleComboChange, without a list: `text` typed, current Scale `scale`.
    // Returns false for an empty text (nothing changes). Otherwise *newScale is the zoom to set
    // (unchanged when out of range) and *newText the text to write back.
    static bool parseZoomText(const QString& text, double scale, double* newScale, QString* newText);

private:
    QPointer<ImagePanel> panel_;
    bool typing_ = true;
};
