#pragma once
// Keys and clicks of the screens: a click on a picture or caption, Enter that moves on or runs an
// action, a window's shortcut keys, boxes that take no typing.

#include <functional>
#include <vector>

class QWidget;

namespace ui {

// A left click on watched runs fn.
void AoClicar(QWidget* watched, std::function<void()> fn);

// Enter (or keypad Enter) in watched runs fn and is swallowed.
void AoEnter(QWidget* watched, std::function<void()> fn);
// Enter in each box moves the focus to the next one; Enter in the last runs fn (when given).
void EnterAvanca(const std::vector<QWidget*>& boxes, std::function<void()> ultimo = {});
// A key in watched runs fn when it is key; swallowed.
void AoTecla(QWidget* watched, int key, std::function<void()> fn);
// The window's shortcut: key pressed anywhere in window (while it is the active window and
// enabled) runs fn. A QShortcut scoped to the window, so other windows never see it.
void TeclaNaJanela(QWidget* window, int key, std::function<void()> fn);
// Every typed character (text input) in watched is swallowed; navigation keys pass.
void EngoleTeclas(QWidget* watched);

} // namespace ui
