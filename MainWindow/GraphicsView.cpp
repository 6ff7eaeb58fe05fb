#include "GraphicsView.h"

#include "AdGraphicsItem.h"
#include "AdLabel.h"
#include "GData.h"
#include "RenderImpl.h"
#include "SplitterButton.h"
#include "StartForm.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const char* const kAcceptedExtensions[] = {
    ".zr",  ".zr2", ".zr3", ".zr4", ".zr5", ".zr6", ".zr7", ".zr8", ".zr9", ".qkv", ".mp4", ".avi",
    ".rmvb", ".mkv", ".mpg", ".flv", ".3gp", ".rm",  ".wmv", ".mov", ".mp3", ".wma",
};

bool hasAcceptedExtension(const QString& path)
{
    const QByteArray name = path.toUtf8().toLower();
    return std::any_of(std::begin(kAcceptedExtensions), std::end(kAcceptedExtensions),
                       [&name](const char* extension) { return name.endsWith(extension); });
}

bool isPicture(QGraphicsItem* item)
{
    return dynamic_cast<zr::RenderImpl*>(item) || dynamic_cast<AdGraphicsItem*>(item);
}

// A picture without a size yet cannot be fitted.
bool hasArea(const QRect& rect)
{
    return rect.width() > 0 && rect.height() > 0;
}

QWidget* blankWidget()
{
    auto* blank = new QWidget;
    blank->setFixedSize(21, 1);
    return blank;
}

} // namespace

GraphicsView::GraphicsView(QWidget* parent)
    : QGraphicsView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setBackgroundBrush(QBrush(Qt::black, Qt::SolidPattern));
    setMouseTracking(true);
    setLayout(overlay_layout());

    const Language& texts = g_gdata->language;
    m_scaleGroup = new QActionGroup(this);
    connect(m_scaleGroup, &QActionGroup::triggered, this, &GraphicsView::slot_scale_action);
    m_fitAction = m_scaleGroup->addAction(texts.text(117));
    m_fitAction->setCheckable(true);
    m_fitAction->setChecked(true);
    m_nativeSizeAction = m_scaleGroup->addAction(texts.text(118));
    m_nativeSizeAction->setCheckable(true);
    m_addAccountAction = new QAction(tr("添加帐号"), this);
    m_previousAction = new QAction(texts.text(120), this);
    m_nextAction = new QAction(texts.text(121), this);
}

QVBoxLayout* GraphicsView::overlay_layout()
{
    delete layout();
    if (!m_splitter) {
        m_splitter = new SplitterButton;
        m_splitter->setCheckable(true);
        connect(m_splitter, &QToolButton::toggled, this, &GraphicsView::slot_list_hide);
    }
    if (!m_startPage) {
        m_startPage = new StartForm(nullptr);
        connect(m_startPage, &StartForm::sg_open, this, &GraphicsView::sg_open);
    }
    if (!m_adStrip) {
        // Its text comes from the platform: shown as it is, never as links or pictures.
        m_adStrip = new AdLabel;
        m_adStrip->setTextFormat(Qt::PlainText);
    }

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(blankWidget());
    column->addWidget(m_splitter);
    column->addWidget(blankWidget());

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(m_startPage);
    row->addStretch();
    row->addLayout(column);

    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    outer->addWidget(m_adStrip);
    return outer;
}

void GraphicsView::set_scene(QGraphicsScene* scene)
{
    m_scene = scene;
    reset_view(false);
    setScene(scene);
}

void GraphicsView::reset_view(bool loading)
{
    if (loading)
        m_startPage->start_loading();
    else
        m_startPage->stop_loading();
    refit();
    m_startPage->show();
    m_adStrip->hide();
}

void GraphicsView::show_start_page(bool show, bool loading)
{
    if (show)
        reset_view(loading);
    else
        m_startPage->hide();
}

void GraphicsView::set_open_visible(bool visible)
{
    m_startPage->set_open_visible(visible);
}

void GraphicsView::set_ad_text(const QString& json)
{
    m_adStrip->setVisible(!json.isEmpty());
    m_adStrip->apply(json);
}

void GraphicsView::set_splitter_visible(bool visible)
{
    m_splitter->setVisible(visible);
}

bool GraphicsView::start_page_hidden() const
{
    return !m_startPage->isVisible();
}

void GraphicsView::refit()
{
    fit_top_picture();
    QResizeEvent unchanged(size(), size());
    QGraphicsView::resizeEvent(&unchanged);
}

QStringList GraphicsView::accepted_files(const QMimeData* mime)
{
    QStringList accepted;
    for (const QUrl& url : mime->urls()) {
        const QString path = url.toLocalFile();
        if (hasAcceptedExtension(path))
            accepted << path;
    }
    return accepted;
}

// The advertisement lies above the video while it shows, so the topmost visible picture wins.
void GraphicsView::fit_top_picture()
{
    if (!m_scene)
        return;
    for (QGraphicsItem* item : m_scene->items(Qt::DescendingOrder)) {
        if (item->isVisible() && isPicture(item)) {
            zoomToFitItem(item);
            return;
        }
    }
}

// Scales relative to the current transformation; a picture of exactly the viewport's size shows
// pixel for pixel.
void GraphicsView::zoomToFitItem(QGraphicsItem* item)
{
    if (!m_fit)
        return;
    const QRect visible = mapToScene(QRect(0, 0, viewport()->width(), viewport()->height())).boundingRect().toRect();
    const QRect target = item->mapRectToScene(item->boundingRect()).toRect();
    if (!hasArea(target))
        return;
    double factor = std::min(double(visible.width()) / target.width(), double(visible.height()) / target.height());
    if (std::abs(factor - 1) < 0.01)
        factor = 1;
    scale(factor, factor);
    if (item->boundingRect().size() == QSizeF(viewport()->size()))
        resetTransform();
}

void GraphicsView::slot_list_hide(bool hide)
{
    m_splitter->setChecked(hide);
    emit sg_list(hide);
}

void GraphicsView::slot_frameSizeChanged(QGraphicsItem* item, int width, int height)
{
    if (!m_fit)
        return;
    if (hasArea(item->boundingRect().toRect()))
        fitInView(item, Qt::KeepAspectRatio);
    emit sg_frameSizeChanged(width, height);
}

void GraphicsView::slot_stop()
{
    reset_view(false);
    resetTransform();
    if (m_scene)
        m_scene->setSceneRect(0, 0, m_startPage->width(), m_startPage->height());
}

void GraphicsView::slot_scale_action(QAction* action)
{
    if (action == m_fitAction) {
        m_fit = true;
        refit();
    } else if (action == m_nativeSizeAction) {
        m_fit = false;
        resetTransform();
    }
}

// The chosen scale is applied again once the first pictures have arrived.
void GraphicsView::slot_start()
{
    show_start_page(false, false);
    m_fit = true;
    QTimer::singleShot(1000, this, &GraphicsView::slot_delay_resize);
}

void GraphicsView::slot_delay_resize()
{
    slot_scale_action(m_scaleGroup->checkedAction());
}

void GraphicsView::mousePressEvent(QMouseEvent* event)
{
    emit sg_mouseMove();
    QGraphicsView::mousePressEvent(event);
}

void GraphicsView::mouseMoveEvent(QMouseEvent* event)
{
    emit sg_mouseMove();
    QGraphicsView::mouseMoveEvent(event);
}

// Checking the splitter button hides the list panel when it was shown.
void GraphicsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit sg_mouseMove();
    emit sg_screenChange();
    m_splitter->setChecked(true);
    QGraphicsView::mouseDoubleClickEvent(event);
}

// The two scale actions act through their group.
void GraphicsView::contextMenuEvent(QContextMenuEvent* event)
{
    emit sg_mouseMove();
    if (!m_frameSizeMenu)
        m_frameSizeMenu = new QMenu(g_gdata->language.text(124), this);
    m_frameSizeMenu->addAction(m_fitAction);
    m_frameSizeMenu->addAction(m_nativeSizeAction);

    QMenu menu;
    menu.addAction(m_addAccountAction);
    menu.addMenu(m_frameSizeMenu);
    menu.addAction(m_previousAction);
    menu.addAction(m_nextAction);
    const QAction* chosen = menu.exec(event->globalPos());
    if (chosen == m_addAccountAction)
        emit sg_open();
    else if (chosen == m_previousAction)
        emit sg_pre_next(false);
    else if (chosen == m_nextAction)
        emit sg_pre_next(true);
}

void GraphicsView::resizeEvent(QResizeEvent* event)
{
    fit_top_picture();
    QGraphicsView::resizeEvent(event);
}

void GraphicsView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!accepted_files(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QGraphicsView::dragEnterEvent(event);
}

void GraphicsView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!accepted_files(event->mimeData()).isEmpty())
        event->accept();
    else
        QGraphicsView::dragMoveEvent(event);
}

void GraphicsView::enterEvent(QEnterEvent* event)
{
    m_splitter->show();
    QGraphicsView::enterEvent(event);
}

void GraphicsView::leaveEvent(QEvent* event)
{
    m_splitter->hide();
    QGraphicsView::leaveEvent(event);
}
