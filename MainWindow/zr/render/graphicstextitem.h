#pragma once

#include <QGraphicsTextItem>

#include <atomic>

// The caption text that the vendor sets for a course, moving over the video. The video item is
// centred on the scene's origin; the caption's mover reports positions from the video's
// top-left corner, which the item shifts by half the video's size.
class GraphicsTextItem : public QGraphicsTextItem
{
    Q_OBJECT

public:
    explicit GraphicsTextItem(QGraphicsItem* parent = nullptr);
    ~GraphicsTextItem() override;

    // Shows `text` as plain text and starts the mover: modes 1 and 2 as they are, 0 none, any
    // other mode as 1. Until the video's size is known the caption waits, hidden.
    void show_mark(const QString& text, unsigned int mode);
    // true shows the item (once the video's size is known); false ends the mover, then hides
    // the item.
    void hide_mark(bool visible);
    // A new lesson starts: the last one's video size no longer says where the caption goes.
    void forget_video();

    // The mover's callback: touches nothing of the item on the mover's thread.
    static void mark_pos_callback(void* user, bool visible, int x, int y, double opacity);

public slots:
    void movie_item_changed(int width, int height);
    void slot_setPos(int x, int y, qreal opacity);

private slots:
    void slot_moved(int run, bool visible, int x, int y, qreal opacity);

private:
    bool knows_video() const { return m_videoWidth > 0 && m_videoHeight > 0; }
    void start_motion();

    unsigned m_mode = 0;
    bool m_shown = false;
    int m_textWidth = 0;
    int m_textHeight = 0;
    std::atomic<int> m_videoWidth{0};
    std::atomic<int> m_videoHeight{0};
    // Numbers the mover's runs, so that what a stopped run had queued is dropped.
    std::atomic<int> m_run{0};
};
