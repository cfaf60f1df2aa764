#include "shell/uLoading.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

TfrmLoading::TfrmLoading(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLoading"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(220, 80);
    setStyleSheet(QStringLiteral("#frmLoading { background: #ffffff; border: 1px solid #9aa5b1; }"));
    lbAguarde = new QLabel(QStringLiteral("Aguarde..."), this);
    lbAguarde->setObjectName(QStringLiteral("lbAguarde"));
    lbAguarde->setAlignment(Qt::AlignCenter);
    QFont f = lbAguarde->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    lbAguarde->setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbAguarde);
}

void TfrmLoading::Mostra(QWidget* over) {
    QWidget* ref = over ? over : parentWidget();
    QRect area =
        ref ? ref->frameGeometry()
            : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                : QRect(0, 0, 800, 600));
    move(area.center() - QPoint(width() / 2, height() / 2));
    // Not modal: the window that waits is disabled meanwhile, and a modal window would make the
    // window system drop the keys typed into it before they could be held for the window that
    // opens next (TypeAhead.h). It stays above the window that waits.
    if (ref && ref->windowHandle()) {
        if (!windowHandle())
            create();
        windowHandle()->setTransientParent(ref->windowHandle());
    }
    show();
    raise();
}

void TfrmLoading::Fecha() {
    FClose = true;
    close();
}

void TfrmLoading::showEvent(QShowEvent* event) {
    FClose = false;
    QDialog::showEvent(event);
}

void TfrmLoading::closeEvent(QCloseEvent* event) {
    if (!FClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmLoading::reject() {
    if (FClose)
        QDialog::reject();
}
