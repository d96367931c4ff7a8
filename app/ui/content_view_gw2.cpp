/*
 * Lays out the main content as one column: the top panel, the file details, a centred logo button
 * and an update button that starts hidden. It also takes a dropped file location or offers a
 * right-click menu for the loaded item. The controller drives the view: on each
 * fileDetailsShowChanged, refresh reads fileDetailsShow again to hide or show the details and to
 * dim the logo. Hovering the logo enlarges its font and undims it. A drag paints an accent frame
 * around the whole view until it leaves or drops, and a dropped local file goes to the
 * controller's loadFile on a later pass of the event loop.
 */
#include "app/ui/content_view_gw2.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/controller/reset_controller.h"
#include "app/ui/file_details_view.h"
#include "app/ui/symbols.h"
#include "app/ui/theme.h"
#include "app/ui/top_panel.h"
#include "app/ui/web_addresses.h"
#include "basalt/desktop/desktop_utilities.h"

using namespace Qt::StringLiterals;

namespace gw::ui {

namespace {

// The first dropped location as path bytes; file URLs only. The bytes are
// percent-decoded from the URL itself, so names that aren't UTF-8 survive.
std::optional<std::string> droppedPath(const QMimeData* data) {
    // Data with no URLs gives no path, and when several items are dropped only the first one is
    // used.
    if (!data || !data->hasUrls() || data->urls().isEmpty()) {
        return std::nullopt;
    }
    const QUrl url = data->urls().front();
    // Web addresses and other URLs that aren't files are turned down here, so dragEnterEvent
    // refuses them and no drop frame appears.
    if (!url.isValid() || !url.isLocalFile()) {
        return std::nullopt;
    }
    // The fully encoded path is pure ASCII, so toLatin1 loses nothing, and decoding the escapes
    // gives back the path's own bytes.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // An empty path counts as no drop at all.
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path.toStdString();
}

}  // namespace

// The view only passes ownerSheet on to FileDetailsView and keeps no reference to it.
ContentViewGW2::ContentViewGW2(controller::ResetController& controller,
                               controller::OwnerChangeSheet& ownerSheet, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    // Without this, Qt delivers none of the drag and drop events handled below.
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 20);
    column->setSpacing(0);
    top_ = new TopPanel(controller_, this);
    column->addWidget(top_);
    column->addSpacing(12);
    details_ = new FileDetailsView(controller_, ownerSheet, this);
    column->addWidget(details_);
    column->addSpacing(16);

    logo_ = new QToolButton(this);
    logo_->setText(u"AMBREL"_s);
    logo_->setAutoRaise(true);
    logo_->setToolTip(QCoreApplication::translate("content_view", "Opens the Ambrel website"));
    logo_->setCursor(Qt::PointingHandCursor);
    QFont logoFont = logo_->font();
    logoFont.setPointSizeF(9);
    logoFont.setBold(true);
    logoFont.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    logo_->setFont(logoFont);
    logo_->setFixedHeight(22);
    // The logo owns this effect, and refresh fetches it again through graphicsEffect() with a
    // static_cast. Giving the logo any other kind of effect would break that cast.
    logo_->setGraphicsEffect(new QGraphicsOpacityEffect(logo_));
    // The view watches the logo's events for Enter and Leave, which drive the hover state in
    // eventFilter.
    logo_->installEventFilter(this);
    connect(logo_, &QToolButton::clicked, this, []() { basalt::URLShow(web::makerSite); });
    column->addWidget(logo_, 0, Qt::AlignHCenter);

    updateButton_ =
        new QPushButton(QCoreApplication::translate("content_view", " Update Available "), this);
    updateButton_->setToolTip(
        QCoreApplication::translate("content_view", "Open the update system"));
    // Starts hidden. setUpdateAvailable swaps it with the logo, so only one of the two is shown at
    // a time.
    updateButton_->setVisible(false);
    connect(updateButton_, &QPushButton::clicked, this, &ContentViewGW2::updateCheckRequested);
    column->addWidget(updateButton_, 0, Qt::AlignHCenter);

    // Keeps the details' visibility and the logo's opacity in step with the controller. The direct
    // refresh call below sets them for the first time.
    connect(&controller_, &controller::ResetController::fileDetailsShowChanged, this,
            &ContentViewGW2::refresh);
    refresh();
}

void ContentViewGW2::setUpdateAvailable(bool available) {
    logo_->setVisible(!available);
    updateButton_->setVisible(available);
    // The update button becomes the default only while the details are hidden.
    updateButton_->setDefault(available && !controller_.fileDetailsShow());
}

void ContentViewGW2::refresh() {
    details_->setVisible(controller_.fileDetailsShow());
    auto* effect = static_cast<QGraphicsOpacityEffect*>(logo_->graphicsEffect());
    // The logo is fully opaque when it is hovered or when the details are hidden. With the details
    // showing and no hover, it drops to half opacity.
    effect->setOpacity(hoverAmbrelLogo_ || !controller_.fileDetailsShow() ? 1.0 : 0.5);
}

bool ContentViewGW2::eventFilter(QObject* watched, QEvent* event) {
    // Only Enter and Leave on the logo are handled here. Every event, these included, still goes
    // on to the base filter.
    if (watched == logo_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        hoverAmbrelLogo_ = event->type() == QEvent::Enter;
        QFont font = logo_->font();
        font.setPointSizeF(hoverAmbrelLogo_ ? 11.7 : 9);  // 1.3 times, about its centre
        logo_->setFont(font);
        refresh();
    }
    return QWidget::eventFilter(watched, event);
}

void ContentViewGW2::setDropHappening(bool happening) {
    // Repaints only when the state really changes, because repeated drag events can report the
    // same state.
    if (dropHappening_ != happening) {
        dropHappening_ = happening;
        update();
    }
}

void ContentViewGW2::dragEnterEvent(QDragEnterEvent* event) {
    // The drag is accepted, and the frame shown, only when the data carries a usable local path.
    // Otherwise the event is left unaccepted and no frame is drawn.
    if (droppedPath(event->mimeData())) {
        event->acceptProposedAction();
        setDropHappening(true);
    }
}

void ContentViewGW2::dragLeaveEvent(QDragLeaveEvent*) {
    setDropHappening(false);
}

void ContentViewGW2::dropEvent(QDropEvent* event) {
    // The frame comes off first, even when the drop turns out to carry no path.
    setDropHappening(false);
    const auto path = droppedPath(event->mimeData());
    if (!path) {
        return;
    }
    event->acceptProposedAction();
    // Loaded from the event loop, after the drag source has been answered.
    QTimer::singleShot(0, this, [this, location = *path]() { controller_.loadFile(location); });
}

// Returns null when no item is loaded. Otherwise it returns a new menu parented to parent, or to
// nothing when parent is null. The actions capture the item's URL as it was when the menu was
// built.
QMenu* ContentViewGW2::makeContextMenu(QWidget* parent) {
    const auto& info = controller_.info();
    if (!info.url) {
        return nullptr;
    }
    auto* menu = new QMenu(parent);
    const QColor ink = colors::primary();
    const std::string url = *info.url;
    menu->addAction(symbolIcon(u"magnifyingglass"_s, ink),
                    QCoreApplication::translate("content_view", "Show In File Manager"), menu,
                    [url]() { basalt::revealInFinder(url); });
    menu->addSeparator();
    menu->addAction(symbolIcon(u"eye"_s, ink),
                    QCoreApplication::translate("content_view", "Quick Look"), menu,
                    [this, url]() { controller_.setQuickLookURL(url); });
    menu->addSeparator();
    QAction* original =
        menu->addAction(symbolIcon(u"arrowshape.turn.up.right"_s, ink),
                        QCoreApplication::translate("content_view", "Open Original"), menu,
                        [this]() { controller_.getOriginalFile(); });
    // Open Original stays in the menu but is greyed out unless the item's type can be resolved.
    original->setEnabled(info.typeIsResolvable);
    menu->addSeparator();
    menu->addAction(symbolIcon(u"arrow.triangle.2.circlepath"_s, ink),
                    QCoreApplication::translate("content_view", "Refresh"), menu,
                    [this]() { controller_.reloadFile(); });
    menu->addSeparator();
    menu->addAction(symbolIcon(u"minus"_s, ink),
                    QCoreApplication::translate("content_view", "Close Item"), menu,
                    [this]() { controller_.clearFile(); });
    return menu;
}

void ContentViewGW2::contextMenuEvent(QContextMenuEvent* event) {
    // A top-level menu: only those reach the accessibility tree as the
    // application's own windows, so a screen reader follows it.
    if (QMenu* menu = makeContextMenu(nullptr)) {
        // The menu deletes itself when it closes. If this view is destroyed first, the connection
        // below deletes the menu too, because its actions capture this.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
        menu->popup(event->globalPos());
    }
}

// Draws nothing outside a drag. During a drag it draws an accent frame 5 pixels wide with corners
// of radius 10.
void ContentViewGW2::paintEvent(QPaintEvent*) {
    if (!dropHappening_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colors::accent(), 5);
    painter.setPen(pen);
    // Insetting by half the pen width, 2.5, keeps the whole 5-pixel stroke inside the widget.
    // Without the inset, half of the stroke would be clipped at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 10, 10);
}

}  // namespace gw::ui
