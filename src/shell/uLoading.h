#pragma once
// The waiting window of the background queries: "Aguarde...", no caption, no title-bar buttons,
// centred on the main window, and impossible to close while a query runs.

#include <QDialog>

class QLabel;

class TfrmLoading : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLoading(QWidget* parent = nullptr);

    // Shows the window modal to the whole program, centred on the main window (its parent, or
    // the given window). Showing it clears FClose.
    void Mostra(QWidget* over = nullptr);
    // Sets FClose and closes the window.
    void Fecha();

    // Whether the program allows the window to close; cleared whenever it is shown.
    bool FClose = false;

    QLabel* lbAguarde = nullptr; // "Aguarde..."

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Esc: refused like any other close while FClose is clear
};
