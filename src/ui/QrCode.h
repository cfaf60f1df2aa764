#pragma once
// QR codes drawn as images, for the screen and for printouts alike (libqrencode). Qt Gui only.

#include <QByteArray>
#include <QImage>

// The QR code of text (byte mode, error correction level M, the smallest version that holds it):
// black modules on white, each modulePx pixels square, inside the standard quiet zone of four
// modules. A null image when text is empty or too long for a QR code.
QImage QrCodeImage(const QByteArray& text, int modulePx = 1);
