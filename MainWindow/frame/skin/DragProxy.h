#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

#include <array>

class QHoverEvent;
class QMouseEvent;
class QWidget;

// Moves a frameless window dragged by a free place and resizes it from its border.
class DragProxy : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DragProxy)

public:
    // Zones 0 to 7 run clockwise from the top edge to the top-left corner; 8 is the centre.
    static constexpr int kCentre = 8;
    static constexpr int kNoZone = 9;

    explicit DragProxy(QWidget* window);
    ~DragProxy() override;

    void setEnabled(bool on);
    void setBorder(int top, int right, int bottom, int left);
    int zoneAt(const QPoint& pos) const;
    // Applies the geometry only when the size respects the window's size limits.
    void resizeTo(int x, int y, int w, int h);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateZones();
    void press(const QMouseEvent* event);
    void release();
    void moveTo(const QPoint& global);
    void hover(const QHoverEvent* event);
    void resizeBy(const QPoint& delta);

    QWidget* m_window;
    int m_borderTop = 6;
    int m_borderRight = 6;
    int m_borderBottom = 6;
    int m_borderLeft = 6;
    std::array<QRect, 9> m_zoneRects;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
    bool m_pressed = false;
    int m_pressZone = kNoZone;
    QRect m_workArea;
    bool m_enabled = true;
};
