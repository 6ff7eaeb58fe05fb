#pragma once

#include "SkinWidget.h"

#include <QRect>

class DragProxy;
class ShadowProxy;
class Ui_SkinForm;

namespace zr {

// A frameless top-level window with its own title strip, shadow and resize border around one
// content widget, which it follows when the content is shown, hidden or put into full screen.
class SkinForm : public SkinWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinForm)

public:
    SkinForm(QWidget* content, bool resizable, bool mainWindow);
    ~SkinForm() override;

    // Where a new frame opens on a work area; centred from the screen's origin.
    static QRect initialGeometry(const QRect& workArea, const QSize& content, bool mainWindow);
    // The frame around a content of w x h; a frame of the work area's size is to be maximised.
    static QRect fittedGeometry(const QRect& workArea, int headHeight, int w, int h);

    bool eventFilter(QObject* watched, QEvent* event) override;

    void setShadow(bool on) override;
    void setResizable(bool on) override;
    void setMaxVisible(bool visible) override;
    void setMinVisible(bool visible) override;
    void setOtherVisible(bool visible) override;
    void setUserVisible(bool on) override;

public slots:
    void slot_showNormal() override;
    void slot_resize(int w, int h) override;
    void slot_UserText(const QString& text) override;

private slots:
    void on_toolButton_close_clicked();
    void slot_fullscreen_change(bool on);
    void on_toolButton_max_clicked(bool checked);
    void on_toolButton_min_clicked();
    void on_toolButton_other_clicked();
    void on_toolButton_user_clicked();

private:
    // The frame's shadow painter and drag handler, owned by the frame.
    struct SkinProxyPair
    {
        ShadowProxy* shadow = nullptr;
        DragProxy* drag = nullptr;

        void init(QWidget* window, bool resizable);
        void setShadow(bool on);
        void setDrag(bool on);
        void release();
    };

    QRect workArea() const;
    void setDecorated(bool on);
    void takeKeyboard();

    Ui_SkinForm* m_ui;
    SkinProxyPair m_proxies;
    QWidget* m_content;
    QRect m_normalGeometry;
    bool m_isMainWindow;
    bool m_maximisedBeforeFullScreen = false;
};

} // namespace zr
