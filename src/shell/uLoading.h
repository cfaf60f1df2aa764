#pragma once
// The waiting window of the background queries: "Aguarde...", no caption, no title-bar buttons,
// centred on the window that waits, and impossible to close while a query runs.

#include <QDialog>

class QLabel;

class TfrmLoading : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLoading(QWidget* parent = nullptr);

    // Shows the window above the given window (or its parent, the main window), centred on it;
    // it is not modal (the waiting window is disabled). Showing it clears FClose.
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
