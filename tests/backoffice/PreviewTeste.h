#pragma once
// Printing through a screen with the shop's preview setting on: the preview the screen opens is
// rendered to a PDF, read back as text, and closed.

#include <QString>

struct Balcao;
class QPushButton;

// Turns the preview setting on, clicks imprimir and returns the text of what the preview would
// print; titulo receives the preview's caption. Fails the test when no preview opened.
QString TextoDoPreview(Balcao& b, QPushButton* imprimir, QString* titulo);
