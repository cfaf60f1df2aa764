#pragma once
// A picture-and-label panel with a hidden button behind it: the way screens offer their actions
// and the main window its tiles. A click anywhere on the panel (picture or caption included)
// clicks the hidden button; Enter and Space on the focused panel do the same.

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

class ActionPanel : public QFrame {
    Q_OBJECT
public:
    enum class Shape {
        Tile,   // picture above the caption (the main window's tiles)
        Button, // picture left of the caption, coloured background (ENTRAR, Confirmar, Salvar ...)
    };

    // Names: the panel's objectName (pnBtClientes), and those of its picture (imgClientes), caption
    // (lbClientes) and hidden button (btClientes); an empty name leaves that objectName unset.
    // icon: an icon name of Icons.h.
    ActionPanel(const QString& panelName, const QString& imgName, const QString& lbName,
                const QString& btName, const QString& caption, const QString& icon, Shape shape,
                QWidget* parent = nullptr);

    QLabel* img = nullptr;
    QLabel* lb = nullptr;
    QPushButton* bt = nullptr; // hidden; its clicked() signal is the panel's action

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyStyle();
    Shape m_shape;
    QString m_icon;
};
