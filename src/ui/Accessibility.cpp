/*
 * Makes plain widgets answer screen readers as buttons or check boxes. A small child object on the
 * widget holds the role and the callbacks; a factory registered with Qt finds that child and
 * builds the accessible interface, which looks the callbacks up afresh on each query. Widgets
 * without the child get no interface from here. Qt caches an interface once built, so the role has
 * to be set before a reader first asks about the widget.
 */
#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace ui {

namespace {

// What a control of ours does for a screen reader, kept on the control.
class AccessibleRole : public QObject {
public:
    // The widget owns it as parent. The class has no Q_OBJECT, so roleOf tells it from other
    // children by this name alone, which no other direct child may bear.
    AccessibleRole(QWidget* w, QAccessible::Role role) : QObject(w), role(role) {
        setObjectName(QStringLiteral("ui_papel"));
    }
    QAccessible::Role role;
    std::function<void()> action;
    std::function<bool()> checked; // check boxes only
};

AccessibleRole* roleOf(QObject* o) {
    return o ? o->findChild<AccessibleRole*>(QStringLiteral("ui_papel"), Qt::FindDirectChildrenOnly) : nullptr;
}

class AccessibleControl : public QAccessibleWidget {
public:
    AccessibleControl(QWidget* w, AccessibleRole* holder) : QAccessibleWidget(w, holder->role) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (AccessibleRole* p = roleOf(widget()); p && p->checked) {
            s.checkable = true;
            s.checked = p->checked();
        }
        return s;
    }
    QStringList actionNames() const override {
        AccessibleRole* p = roleOf(widget());
        if (!p || !p->action || !widget()->isEnabled())
            return QAccessibleWidget::actionNames();
        return QStringList{p->checked ? toggleAction() : pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        AccessibleRole* p = roleOf(widget());
        // Either name is accepted for both kinds; while the widget is disabled neither runs the
        // callback.
        if (p && p->action && widget()->isEnabled() && (name == pressAction() || name == toggleAction())) {
            p->action();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* o) {
    if (!o || !o->isWidgetType())
        return nullptr;
    AccessibleRole* p = roleOf(o);
    return p ? new AccessibleControl(static_cast<QWidget*>(o), p) : nullptr;
}

AccessibleRole* giveRole(QWidget* w, QAccessible::Role role) {
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFactory);
        return true;
    }();
    (void)installed;
    AccessibleRole* p = roleOf(w);
    // A widget keeps a single holder: a second call changes its role in place.
    if (!p)
        p = new AccessibleRole(w, role);
    p->role = role;
    return p;
}

} // namespace

void makeAccessibleButton(QWidget* w, const QString& name, std::function<void()> press) {
    giveRole(w, QAccessible::Button)->action = std::move(press);
    w->setAccessibleName(name);
}

void makeAccessibleCheckBox(QWidget* w, const QString& name, std::function<bool()> checked,
                            std::function<void()> toggle) {
    AccessibleRole* p = giveRole(w, QAccessible::CheckBox);
    p->checked = std::move(checked);
    p->action = std::move(toggle);
    w->setAccessibleName(name);
}

void notifyCheckChanged(QWidget* w) {
    AccessibleRole* p = roleOf(w);
    if (!p || !p->checked)
        return;
    QAccessible::State changed;
    // The bits set here say which states changed, not their new value; the reader asks state() for
    // that, which runs checked().
    changed.checked = true;
    QAccessibleStateChangeEvent e(w, changed);
    QAccessible::updateAccessibility(&e);
}

} // namespace ui
