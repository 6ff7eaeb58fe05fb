/*
 * Wraps one content widget in a frameless window and keeps the two in step: the event filter turns
 * the content's show, hide and state changes into those of the frame, and double clicks on the
 * strip into maximising. Maximising is done by geometry and decoration, not by Qt's window state,
 * with m_normalGeometry as the place to return to, so that must be saved before the frame grows.
 * The maximise button's checked state is the record of whether the frame is maximised. Shadow and
 * dragging are left to two proxies.
 */
#include "SkinForm.h"

#include "AppExit.h"
#include "DragProxy.h"
#include "ShadowProxy.h"
#include "ui_SkinForm.h"

#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace zr {

namespace {

QSize mainWindowSize(const QRect& workArea)
{
    // The table goes by width alone: 1920 x 1040 gives 1020 x 600, 1280 x 680 gives 1152 x 612.
    const int width = workArea.width();
    if (width >= 2048)
        return {1600, 870};
    if (width >= 1920)
        return {1020, 600};
    if (width >= 1366)
        return {894, 532};
    // Screens narrower than any size of the table get most of their work area.
    return workArea.size() * 0.9;
}

// The first widget of the content that the keyboard reaches, in tab order.
QWidget* firstInput(QWidget* content)
{
    // The focus chain is a ring through the whole window, so widgets outside the content are
    // skipped and the walk ends back at the content itself. isVisible() is false while the frame
    // is hidden, so the frame must be shown first.
    for (QWidget* widget = content->nextInFocusChain(); widget != content; widget = widget->nextInFocusChain()) {
        if (content->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible()
            && widget->isEnabled())
            return widget;
    }
    return nullptr;
}

// Frames are centred from the screen's origin, not from the work area's own offset.
QRect centred(const QRect& workArea, const QSize& size)
{
    return {(workArea.width() - size.width()) / 2, (workArea.height() - size.height()) / 2,
            size.width(), size.height()};
}

} // namespace

void SkinForm::SkinProxyPair::init(QWidget* window, bool resizable)
{
    window->setWindowFlags(Qt::FramelessWindowHint);
    shadow = new ShadowProxy(window);
    drag = new DragProxy(window);
    drag->setEnabled(resizable);
}

void SkinForm::SkinProxyPair::setShadow(bool on)
{
    shadow->setShadow(on);
}

void SkinForm::SkinProxyPair::setDrag(bool on)
{
    drag->setEnabled(on);
}

// Qt would also delete the proxies as children of the window; a QObject deleted early leaves its
// parent's list, so nothing is deleted twice.
void SkinForm::SkinProxyPair::release()
{
    delete drag;
    drag = nullptr;
    delete shadow;
    shadow = nullptr;
}

SkinForm::SkinForm(QWidget* content, bool resizable, bool mainWindow)
    : m_ui(new Ui_SkinForm)
    , m_content(content)
    , m_isMainWindow(mainWindow)
{
    m_proxies.init(this, resizable);
    m_ui->setupUi(this);
    // Read before the layout takes the content over and may resize it.
    const QSize contentSize = content->geometry().size();

    auto* centre = new QVBoxLayout(m_ui->widget_center);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(0);
    centre->addWidget(content);
    content->installEventFilter(this);
    m_ui->widget_head->installEventFilter(this);

    setWindowTitle(content->windowTitle());
    m_ui->label_title->setText(content->windowTitle());
    setWindowIcon(content->windowIcon());

    setGeometry(initialGeometry(workArea(), contentSize, mainWindow));
    m_normalGeometry = geometry();

    setUserVisible(false);
    // setUserVisible(false) hides just the button, so the label needs its own hide.
    m_ui->label_user->hide();
    m_ui->toolButton_user->setText(QString());
    connect(m_ui->label_user, &Label::sg_clicked, this, &SkinForm::on_toolButton_user_clicked);
}

SkinForm::~SkinForm()
{
    m_proxies.release();
    // Frees the struct of pointers; the widgets themselves are children of the frame.
    delete m_ui;
}

QRect SkinForm::initialGeometry(const QRect& workArea, const QSize& content, bool mainWindow)
{
    return centred(workArea, mainWindow ? mainWindowSize(workArea) : content);
}

QRect SkinForm::fittedGeometry(const QRect& workArea, int headHeight, int w, int h)
{
    // Content of 800 x 500 under a strip of 40 gives 805 x 550; on a work area of 1920 x 1040 it
    // lies at (557, 245).
    const QSize size(std::min(w + 5, workArea.width()),
                     std::min(h + headHeight + 10, workArea.height()));
    return centred(workArea, size);
}

bool SkinForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content) {
        switch (event->type()) {
        case QEvent::ShowToParent: {
            // Asked before showForm() makes the frame visible. The keyboard is taken just for a
            // frame that was hidden, so showing the content again in an open one does not move the
            // focus.
            const bool opening = !isVisible();
            showForm();
            if (opening)
                takeKeyboard();
            break;
        }
        case QEvent::HideToParent:
            hide();
            break;
        case QEvent::WindowStateChange:
            // The frame's own state decides: a state change of the content toggles the frame's
            // full screen.
            slot_fullscreen_change(!isFullScreen());
            break;
        default:
            break;
        }
    } else if (watched == m_ui->widget_head && event->type() == QEvent::MouseButtonDblClick) {
        // The handler sets the button's checked state itself, as no click on the button has done
        // so here.
        on_toolButton_max_clicked(!m_ui->toolButton_max->isChecked());
    }
    return SkinWidget::eventFilter(watched, event);
}

void SkinForm::setShadow(bool on)
{
    m_proxies.setShadow(on);
}

void SkinForm::setResizable(bool on)
{
    m_proxies.setDrag(on);
}

void SkinForm::setMaxVisible(bool visible)
{
    m_ui->toolButton_max->setVisible(visible);
}

void SkinForm::setMinVisible(bool visible)
{
    m_ui->toolButton_min->setVisible(visible);
}

void SkinForm::setOtherVisible(bool visible)
{
    m_ui->toolButton_other->setVisible(visible);
}

void SkinForm::setUserVisible(bool on)
{
    m_ui->toolButton_user->setVisible(on);
    // Clears and hides the label, so a user text has to be set after this call.
    if (on)
        slot_UserText(QString());
}

void SkinForm::slot_showNormal()
{
    // A frame minimised while maximised also comes back at its normal geometry.
    if (isMinimized())
        on_toolButton_max_clicked(false);
    activateWindow();
    repaint();
}

void SkinForm::slot_resize(int w, int h)
{
    const QRect area = workArea();
    const QRect fitted = fittedGeometry(area, m_ui->widget_head->height(), w, h);
    // Both sides must reach the work area; one clamped side alone still gives a normal frame.
    if (fitted.size() == area.size())
        on_toolButton_max_clicked(true);
    else
        setGeometry(fitted);
}

void SkinForm::slot_UserText(const QString& text)
{
    m_ui->label_user->setText(text);
    m_ui->label_user->setVisible(!text.isEmpty());
}

// A frame the user opens is where the user types next: without this the keyboard stays with the
// window below, or goes to the strip's first button.
void SkinForm::takeKeyboard()
{
    raise();
    activateWindow();
    if (QWidget* input = firstInput(m_content))
        input->setFocus(Qt::ActiveWindowFocusReason);
}

void SkinForm::on_toolButton_close_clicked()
{
    hide();
    if (m_isMainWindow)
        AppExit::exit(0);
    else
        close();
}

// A maximised frame keeps the geometry saved before maximising and comes back maximised.
void SkinForm::slot_fullscreen_change(bool on)
{
    if (on) {
        m_maximisedBeforeFullScreen = m_ui->toolButton_max->isChecked();
        // While maximised, geometry() is the work area and would overwrite the size to return to.
        if (!m_maximisedBeforeFullScreen)
            m_normalGeometry = geometry();
        setDecorated(false);
        m_ui->widget_head->hide();
        showFullScreen();
    } else {
        // Setting the geometry does not end full screen on every platform; without this the
        // next state change of the content would be taken for leaving full screen again.
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        setGeometry(m_maximisedBeforeFullScreen ? workArea() : m_normalGeometry);
        setDecorated(!m_maximisedBeforeFullScreen);
        m_ui->widget_head->show();
        m_ui->toolButton_max->setChecked(m_maximisedBeforeFullScreen);
    }
}

void SkinForm::on_toolButton_max_clicked(bool checked)
{
    m_ui->toolButton_max->setChecked(checked);
    if (checked) {
        m_normalGeometry = geometry();
        setDecorated(false);
        setGeometry(workArea());
    } else {
        showNormal();
        // Dragging is enabled before the geometry changes, so DragProxy sees the resize and
        // recomputes its zones.
        setDecorated(true);
        setGeometry(m_normalGeometry);
    }
}

void SkinForm::on_toolButton_min_clicked()
{
    showMinimized();
}

void SkinForm::on_toolButton_other_clicked()
{
    const QWidget* button = m_ui->toolButton_other;
    emit sg_about(button->mapToGlobal(QPoint(0, button->height() + 2)));
}

void SkinForm::on_toolButton_user_clicked()
{
    emit sg_user(false);
}

QRect SkinForm::workArea() const
{
    return screen()->availableGeometry();
}

// The shadow and the resize border belong to a normal frame, not to a maximised or full one.
void SkinForm::setDecorated(bool on)
{
    m_proxies.setShadow(on);
    m_proxies.setDrag(on);
}

} // namespace zr
