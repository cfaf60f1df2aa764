#pragma once
// Keys and clicks of the screens: a click on a picture or caption, Enter that moves on or runs an
// action, a window's shortcut keys, boxes that take no typing.

#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QWidget;

namespace ui {

// A left click on watched runs fn.
void onClick(QWidget* watched, std::function<void()> fn);

// Enter (or keypad Enter) in watched runs fn and is swallowed.
void onEnter(QWidget* watched, std::function<void()> fn);
// Enter in each box moves the focus to the next one; Enter in the last runs fn (when given). Tab
// follows the same order.
void enterAdvances(const std::vector<QWidget*>& boxes, std::function<void()> last = {});
// Tab visits the controls in this order (hidden ones are passed over).
void chainTabOrder(const std::vector<QWidget*>& order);
// A key in watched runs fn when it is key; swallowed.
void onKey(QWidget* watched, int key, std::function<void()> fn);
// The window's shortcut: key pressed anywhere in window (while it is the active window and
// enabled) runs fn. A QShortcut scoped to the window, so other windows never see it.
void onWindowKey(QWidget* window, int key, std::function<void()> fn);
// Every typed character (text input) in watched is swallowed; navigation keys pass.
void swallowKeys(QWidget* watched);
// A list box that finds as you type: the letters typed in quick succession choose the first item
// that begins with them, ignoring case and accents ("sao" finds "São Paulo"), also while its list
// is open; a choice so made is reported as the operator's (activated), as one made with the mouse.
// Works whether or not an item is chosen yet.
void findAsYouType(QComboBox* box);
// The row of the first of items that begins with typed, ignoring case and accents; -1 for none.
int itemStartingWith(const QStringList& items, const QString& typed);

} // namespace ui
