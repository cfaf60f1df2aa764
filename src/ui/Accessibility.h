#pragma once
// What screen readers make of the desk's own controls. The action panels and the pictures that act
// when clicked are buttons, named by what they do and pressed by the screen reader's "press" as by
// a click; a picture that shows an on/off choice (an operator's right) is a check box with its state.
// Qt's own controls need nothing of this: they get a name (their caption, or the label set as their
// buddy) and a value of their own.

#include <QString>

#include <functional>

class QWidget;

namespace ui {

// w (a panel or a picture) is a button named name; press runs when a screen reader presses it.
void makeAccessibleButton(QWidget* w, const QString& name, std::function<void()> press);

// w (a picture) is a check box named name, checked while checked() holds; toggling it runs toggle.
// Call notifyCheckChanged(w) after the state changed so that screen readers hear of it.
void makeAccessibleCheckBox(QWidget* w, const QString& name, std::function<bool()> checked,
                            std::function<void()> toggle);
void notifyCheckChanged(QWidget* w);

} // namespace ui
