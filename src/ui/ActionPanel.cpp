/*
 * Draws a picture and a caption as one clickable frame and turns mouse, keyboard and screen reader
 * input alike into click() on a hidden button, so code connected to that button's clicked() serves
 * all three. The panel filters its own events and those of its two labels for the mouse, and takes
 * keys in keyPressEvent. Picture and colours depend on shape and enabled state and are set again
 * when the latter changes.
 */
#include "ui/ActionPanel.h"

#include "ui/Accessibility.h"
#include "ui/Icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

ActionPanel::ActionPanel(const QString& panelName, const QString& imgName, const QString& lbName,
                         const QString& btName, const QString& caption, const QString& icon, Shape shape,
                         QWidget* parent)
    : QFrame(parent), m_shape(shape), m_icon(icon) {
    if (!panelName.isEmpty())
        setObjectName(panelName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setProperty("painelAcao", shape == Shape::Tile ? QStringLiteral("tile") : QStringLiteral("botao"));

    img = new QLabel(this);
    if (!imgName.isEmpty())
        img->setObjectName(imgName);
    img->setAlignment(Qt::AlignCenter);
    lb = new QLabel(caption, this);
    if (!lbName.isEmpty())
        lb->setObjectName(lbName);
    lb->setAlignment(Qt::AlignCenter);
    bt = new QPushButton(caption, this);
    if (!btName.isEmpty())
        bt->setObjectName(btName);
    // Hidden, it still emits clicked() on click(). As a child it is disabled along with the panel,
    // and click() then does nothing, which covers the key and screen reader paths that don't test
    // isEnabled().
    bt->hide();
    // For screen readers a button named by its caption.
    ui::makeAccessibleButton(this, caption.trimmed(), [this] { bt->click(); });

    for (QWidget* w : {static_cast<QWidget*>(img), static_cast<QWidget*>(lb)}) {
        w->installEventFilter(this);
        w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    installEventFilter(this);

    if (shape == Shape::Tile) {
        setFixedSize(90, 84);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 8, 4, 6);
        layout->setSpacing(4);
        // The stretch gives the picture the height the caption leaves: of 84 pixels, margins take
        // 14 and the gap 4, so both share at most 66.
        layout->addWidget(img, 1);
        layout->addWidget(lb);
    } else {
        setFixedHeight(40);
        setMinimumWidth(140);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 4, 18, 4);
        layout->setSpacing(8);
        layout->addStretch(1);
        layout->addWidget(img);
        layout->addWidget(lb);
        layout->addStretch(1);
        QFont f = lb->font();
        f.setBold(true);
        lb->setFont(f);
    }
    applyStyle();
}

// A pixmap can't follow the style sheet's :disabled, so a disabled tile gets a grey picture here;
// the other shape keeps its white picture and greys its background through the sheet.
void ActionPanel::applyStyle() {
    const bool enabled = isEnabled();
    if (m_shape == Shape::Tile) {
        img->setPixmap(themedPixmap(m_icon, 36, enabled ? kMainColor : QColor(0xa0, 0xa8, 0xb0)));
        setStyleSheet(QStringLiteral(
            "ActionPanel { background: #ffffff; border: 1px solid #d5dbe1; border-radius: 6px; }"
            "ActionPanel:hover { background: #eaf2fa; border-color: #1f6fb2; }"
            "ActionPanel:focus { border: 2px solid #f0a500; }"
            "QLabel { color: #2e3436; background: transparent; border: none; }"));
    } else {
        img->setPixmap(themedPixmap(m_icon, 20, Qt::white));
        setStyleSheet(QStringLiteral("ActionPanel { background: #1f6fb2; border-radius: 5px; }"
                                     "ActionPanel:hover { background: #185a91; }"
                                     "ActionPanel:focus { border: 2px solid #f0a500; }"
                                     "ActionPanel:disabled { background: #a0b4c8; }"
                                     "QLabel { color: #ffffff; background: transparent; }"));
    }
}

bool ActionPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && isEnabled()) {
        auto* me = static_cast<QMouseEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        // The position is in the watched widget's own coordinates: a release at x 95 on a tile 90
        // wide was dragged off it and doesn't click.
        if (me->button() == Qt::LeftButton && w && w->rect().contains(me->position().toPoint())) {
            bt->click();
            // True ends the event here. A label's release would otherwise go on to the panel,
            // whose own filter would click a second time.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ActionPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        bt->click();
        return;
    }
    QFrame::keyPressEvent(event);
}

void ActionPanel::changeEvent(QEvent* event) {
    // Also arrives when a parent is enabled or disabled; isEnabled() already has the new value.
    if (event->type() == QEvent::EnabledChange)
        applyStyle();
    QFrame::changeEvent(event);
}
