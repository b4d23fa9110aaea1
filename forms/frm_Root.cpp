#include "forms/frm_Root.h"

#include "platform/Components.h"
#include "platform/ErrorDisplay.h"
#include "platform/Fonts.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>

#include <QGuiApplication>
#include <QScreen>

namespace {

// The width of the window system's frame around a window's client area on each
// side; none while the window has no frame (not shown, or no window manager).
QMargins frameMargins(const QWidget &window)
{
    const QRect client = window.geometry();
    const QRect frame = window.frameGeometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

} // namespace

TfrmRoot::TfrmRoot(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    EnsureFormFonts();
    setObjectName(QStringLiteral("frmRoot"));
    setWindowTitle(QStringLiteral("frmRoot"));
    QFont formFont(QStringLiteral("Tahoma"));
    formFont.setPixelSize(12);
    setFont(formFont);
    setBackgroundRole(QPalette::Window);
}

void TfrmRoot::FormCreate()
{
    const QColor face = palette().color(QPalette::Window);
    for (QObject *component : OwnedComponents(this)) {
        auto *panel = qobject_cast<Panel *>(component);
        if (panel && panel->palette().color(panel->backgroundRole()) != face)
            panel->setAutoFillBackground(true);
    }
}

void TfrmRoot::setFixedClientSize(int width, int height)
{
    setFixedSize(width, height);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);
    }
}

QPoint CentredFramePosition(const QRect &ownerFrame, const QSize &clientSize, const QMargins &frame,
                            const QRect &screenArea)
{
    const QSize frameSize = clientSize.grownBy(frame);
    QPoint at(ownerFrame.x() + (ownerFrame.width() - frameSize.width()) / 2,
              ownerFrame.y() + (ownerFrame.height() - frameSize.height()) / 2);
    if (screenArea.isValid()) {
        // Kept on the screen, the title bar first.
        at.setX(qMax(screenArea.left(), qMin(at.x(), screenArea.x() + screenArea.width() - frameSize.width())));
        at.setY(qMax(screenArea.top(), qMin(at.y(), screenArea.y() + screenArea.height() - frameSize.height())));
    }
    return at;
}

void TfrmRoot::placeAtCentreOf(const QWidget *owner)
{
    const QWidget *ownerWindow = owner->window();
    const QRect ownerFrame = ownerWindow->frameGeometry();
    // Until it is shown, the window system has not told this form how wide its
    // frame is: it gets the owner's, as both carry the same title bar and
    // border. Once shown, its own frame counts.
    const QMargins frame = isVisible() ? frameMargins(*this) : frameMargins(*ownerWindow);
    const QScreen *screen = ownerWindow->screen();
    move(CentredFramePosition(ownerFrame, size(), frame, screen ? screen->availableGeometry() : QRect()));
}

int TfrmRoot::ShowModal()
{
    setWindowModality(Qt::ApplicationModal);
    m_modalResult = mrNone;
    show();
    activateWindow();
    QEventLoop loop;
    m_modalLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    m_modalLoop = nullptr;
    return m_modalResult;
}

void TfrmRoot::setModalResult(int result)
{
    m_modalResult = result;
    if (!close())
        m_modalResult = mrNone;
}

void TfrmRoot::setDefaultButton(QPushButton *button)
{
    m_defaultButton = button;
}

void TfrmRoot::setCancelButton(QPushButton *button)
{
    m_cancelButton = button;
}

void TfrmRoot::FormClose(bool &) {}

void TfrmRoot::closeEvent(QCloseEvent *event)
{
    bool allow = true;
    bool failed = true;
    ErrorDisplay::run([&] {
        FormClose(allow);
        failed = false;
    });
    if (failed || !allow) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TfrmRoot::event(QEvent *event)
{
    // Restoring a minimized form shows it again through the window system:
    // the form was never closed, so that is no new showing, and a form's show
    // handler (which fills its controls) does not run.
    if (event->type() == QEvent::Show && event->spontaneous())
        return true;
    return QWidget::event(event);
}

void TfrmRoot::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only a real hide (a close) ends a modal showing. A minimize is a hide
    // that the window system sends: the form stays open, unchanged, and comes
    // back when it is restored.
    if (m_modalLoop && !event->spontaneous())
        m_modalLoop->quit();
}

void TfrmRoot::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget()); focused && focused->isEnabled()) {
            focused->animateClick();
            return;
        }
        if (m_defaultButton && m_defaultButton->isEnabled()) {
            m_defaultButton->animateClick();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (m_cancelButton && m_cancelButton->isEnabled()) {
            m_cancelButton->animateClick();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}
