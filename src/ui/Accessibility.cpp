#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace ui {

namespace {

// What a control of ours does for a screen reader, kept on the control.
class Papel : public QObject {
public:
    Papel(QWidget* w, QAccessible::Role role) : QObject(w), role(role) {
        setObjectName(QStringLiteral("ui_papel"));
    }
    QAccessible::Role role;
    std::function<void()> acao;
    std::function<bool()> marcado; // check boxes only
};

Papel* PapelDe(QObject* o) {
    return o ? o->findChild<Papel*>(QStringLiteral("ui_papel"), Qt::FindDirectChildrenOnly) : nullptr;
}

class ControleAcessivel : public QAccessibleWidget {
public:
    ControleAcessivel(QWidget* w, Papel* papel) : QAccessibleWidget(w, papel->role) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (Papel* p = PapelDe(widget()); p && p->marcado) {
            s.checkable = true;
            s.checked = p->marcado();
        }
        return s;
    }
    QStringList actionNames() const override {
        Papel* p = PapelDe(widget());
        if (!p || !p->acao || !widget()->isEnabled())
            return QAccessibleWidget::actionNames();
        return QStringList{p->marcado ? toggleAction() : pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        Papel* p = PapelDe(widget());
        if (p && p->acao && widget()->isEnabled() && (name == pressAction() || name == toggleAction())) {
            p->acao();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* Fabrica(const QString&, QObject* o) {
    if (!o || !o->isWidgetType())
        return nullptr;
    Papel* p = PapelDe(o);
    return p ? new ControleAcessivel(static_cast<QWidget*>(o), p) : nullptr;
}

Papel* DaPapel(QWidget* w, QAccessible::Role role) {
    static const bool instalada = [] {
        QAccessible::installFactory(&Fabrica);
        return true;
    }();
    (void)instalada;
    Papel* p = PapelDe(w);
    if (!p)
        p = new Papel(w, role);
    p->role = role;
    return p;
}

} // namespace

void makeAccessibleButton(QWidget* w, const QString& name, std::function<void()> press) {
    DaPapel(w, QAccessible::Button)->acao = std::move(press);
    w->setAccessibleName(name);
}

void makeAccessibleCheckBox(QWidget* w, const QString& name, std::function<bool()> marcado,
                            std::function<void()> alterna) {
    Papel* p = DaPapel(w, QAccessible::CheckBox);
    p->marcado = std::move(marcado);
    p->acao = std::move(alterna);
    w->setAccessibleName(name);
}

void notifyCheckChanged(QWidget* w) {
    Papel* p = PapelDe(w);
    if (!p || !p->marcado)
        return;
    QAccessible::State mudou;
    mudou.checked = true;
    QAccessibleStateChangeEvent e(w, mudou);
    QAccessible::updateAccessibility(&e);
}

} // namespace ui
