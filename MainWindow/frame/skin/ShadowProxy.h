#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>

class QWidget;

// Paints a soft drop shadow into a frameless window's margins and a white body inside them.
// Where the desktop does not composite, the window has no shadow margins at all.
class ShadowProxy : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShadowProxy)

public:
    explicit ShadowProxy(QWidget* window);
    ~ShadowProxy() override;

    // The margins are the shadow's width: 5 when on, 0 when off or without compositing.
    void setShadow(bool on);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paint();

    QWidget* m_window;
    const bool m_composited;
    QList<QPixmap> m_pictures;
    int m_margin = 0;
};
