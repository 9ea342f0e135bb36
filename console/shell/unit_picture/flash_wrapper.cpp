/*
 * Hosts one movie player as a child window and records which movie it shows. Files and resources
 * both end in LoadBytes, which hands the bytes to the player and sets m_movieSet; its callers note
 * the movie's name only after it succeeds. Colour and fit are kept here and given to each new
 * player, while the movie and its variables are not kept. Mouse input goes through eventFilter,
 * which passes an event to the player or holds it back and raises the wrapper's callbacks; the
 * movie's commands come back through MovieCommand.
 */
#include "console/shell/unit_picture/flash_wrapper.h"

#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

#include "console/shell/dll_res.h"

namespace shell::unit_picture {

namespace {

// EmbeddedMovie returns this mark in place of the file name, and SetEmbeddedMovie takes it back as
// no change.
const QString kEmbeddedMark = QStringLiteral("[ Set ]");
const QString kFileNotFound = QStringLiteral("File Not Found: ");

}  // namespace

TFlashWrapper::TFlashWrapper(PlayerFactory factory, QWidget* parent)
    : QWidget(parent), m_factory(std::move(factory)) {}

TFlashWrapper::~TFlashWrapper() {
    ReleasePlayer();
}

void TFlashWrapper::ReleasePlayer() {
    if (m_player) {
        // The player's window sends events while it goes; none may reach the filter then.
        m_player->Widget().removeEventFilter(this);
        m_player.reset();
    }
}

// Disabling also forgets the movie, so a player made later starts empty and the caller has to load
// again. Enabling twice keeps the player that is there.
void TFlashWrapper::SetDisablePlayer(bool disable) {
    if (disable) {
        ReleasePlayer();
        m_movieSet = false;
        m_embeddedName.clear();
        m_runtimeMovie.clear();
        return;
    }
    if (!m_player) {
        m_player = m_factory(*this);
        SetUpPlayer();
    }
}

void TFlashWrapper::SetUpPlayer() {
    QWidget& window = m_player->Widget();
    window.setGeometry(rect());
    window.installEventFilter(this);
    window.setMouseTracking(true);
    m_player->SetBackgroundColor(m_color);
    m_player->SetExactFit(m_scaleMode == fsmExactFit);
    // MovieCommand is virtual, so a derived class sees the commands first. The captured pointer
    // stays valid because the wrapper owns the player and frees it in its destructor.
    m_player->SetCommandHandler(
        [this](const QString& command, const QString& args) { MovieCommand(command, args); });
    window.show();
}

void TFlashWrapper::SetScaleMode(eFlashScaleMode mode) {
    m_scaleMode = mode;
    if (m_player) {
        m_player->SetExactFit(mode == fsmExactFit);
    }
}

void TFlashWrapper::SetColor(const QColor& color) {
    m_color = color;
    if (m_player) {
        m_player->SetBackgroundColor(color);
    }
    update();
}

QString TFlashWrapper::EmbeddedMovie() const {
    return m_embeddedName.isEmpty() ? QString() : kEmbeddedMark;
}

std::optional<QString> TFlashWrapper::SetEmbeddedMovie(const QString& name) {
    if (name == kEmbeddedMark) {
        return std::nullopt;
    }
    if (name.isEmpty()) {
        Unload();
        return std::nullopt;
    }
    if (!QFileInfo::exists(name)) {
        return kFileNotFound + name;
    }
    if (auto failure = LoadFile(name)) {
        return failure;
    }
    m_embeddedName = name;
    m_runtimeMovie.clear();
    return std::nullopt;
}

std::optional<QString> TFlashWrapper::SetRuntimeMovie(const QString& name) {
    if (name.isEmpty()) {
        // An empty name unloads only a run-time movie; an embedded one, or one from the resource
        // file, has left m_runtimeMovie empty and stays.
        if (m_embeddedName.isEmpty() && !m_runtimeMovie.isEmpty()) {
            Unload();
        }
        return std::nullopt;
    }
    QString path = name;
    if (!m_movieDir.isEmpty()) {
        const QString inFolder =
            m_movieDir + (m_movieDir.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
            name;
        // The folder wins when the file is there, and also when the file is nowhere, so that the
        // error names the folder's path. With MovieDir "pics" and name "a.svg", a.svg is taken
        // only if it alone exists; with neither the text is "File Not Found: pics/a.svg".
        path = QFileInfo::exists(inFolder) || !QFileInfo::exists(name) ? inFolder : name;
    }
    if (!QFileInfo::exists(path)) {
        return kFileNotFound + path;
    }
    // Loading again can lose the variables written to the movie, so a file already shown is left
    // alone, even if it has changed on disk.
    if (path == m_runtimeMovie && m_movieSet) {
        return std::nullopt;
    }
    if (auto failure = LoadFile(path)) {
        return failure;
    }
    m_runtimeMovie = path;
    m_embeddedName.clear();
    return std::nullopt;
}

std::optional<QString> TFlashWrapper::LoadMovieFromResource(const TDLLRes* resources, int resId) {
    if (resources == nullptr || !resources->IsLoaded()) {
        return QStringLiteral("Pointer Error looking for Resource");
    }
    if (!resources->HasMovie(resId)) {
        return QStringLiteral("Resource Data not Found");
    }
    const QByteArray data = resources->LoadMovie(resId);
    if (data.isEmpty()) {
        return QStringLiteral("Resource has no Data");
    }
    if (auto failure = LoadBytes(data, QStringLiteral(" Resource Data could not be Loaded"))) {
        return failure;
    }
    m_embeddedName.clear();
    m_runtimeMovie.clear();
    return std::nullopt;
}

std::optional<QString> TFlashWrapper::LoadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return kFileNotFound + path;
    }
    return LoadBytes(file.readAll(), QStringLiteral("Movie could not be Loaded: ") + path);
}

std::optional<QString> TFlashWrapper::LoadBytes(const QByteArray& data, const QString& failure) {
    if (!m_player) {
        return failure;
    }
    // Load drops the old movie even when it fails, so Unload brings the names and m_movieSet in
    // line with an empty player.
    if (!m_player->Load(data)) {
        Unload();
        return failure;
    }
    m_movieSet = true;
    update();
    // Both callbacks run before the caller stores the new name, so inside them RuntimeMovie and
    // EmbeddedMovie still answer for the former movie.
    if (OnProgress) {
        OnProgress(100);
    }
    if (OnReadyStateChange) {
        OnReadyStateChange(m_player->ReadyState());
    }
    return std::nullopt;
}

void TFlashWrapper::Unload() {
    m_movieSet = false;
    m_embeddedName.clear();
    m_runtimeMovie.clear();
    if (m_player) {
        // Empty bytes are no movie: the player drops the one it had and refuses them, so the
        // result is not looked at.
        m_player->Load({});
    }
    update();
}

int TFlashWrapper::FrameNum() const {
    return m_player && m_movieSet ? m_player->FrameNum() : 0;
}

void TFlashWrapper::SetFrameNum(int frame) {
    // The states are ordered, so this lets frsLoaded and higher through and keeps frsLoading (0)
    // and frsUninitialized (1) out.
    if (m_player && m_player->ReadyState() > frsUninitialized) {
        m_player->SetFrameNum(frame);
    }
}

int TFlashWrapper::TotalFrames() const {
    return m_player && m_player->ReadyState() > frsUninitialized ? m_player->TotalFrames() : 0;
}

bool TFlashWrapper::Playing() const {
    return m_player && m_movieSet && m_player->Playing();
}

void TFlashWrapper::SetMovieVariable(const QString& name, const QString& value) {
    if (m_player && m_movieSet) {
        m_player->SetVariable(name, value);
    }
}

QString TFlashWrapper::GetMovieVariable(const QString& name) const {
    return m_player && m_movieSet ? m_player->GetVariable(name) : QString();
}

void TFlashWrapper::ForgetChoice() {
    if (m_player) {
        m_player->ForgetChoice();
    }
}

void TFlashWrapper::MovieCommand(const QString& command, const QString& args) {
    if (OnFSCommand) {
        OnFSCommand(command, args);
    }
}

bool TFlashWrapper::eventFilter(QObject* watched, QEvent* event) {
    if (!m_player || watched != &m_player->Widget()) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto button = static_cast<QMouseEvent*>(event)->button();
            if (button == Qt::RightButton) {
                // With the menu allowed, the right press is the player's alone and raises no
                // OnMouseDown. With it suppressed, the player does not get the press, yet
                // OnMouseDown fires.
                if (!m_suppressMenu) {
                    return false;
                }
                FireMouse(*event);
                return true;
            }
            if (button == Qt::LeftButton && event->type() == QEvent::MouseButtonPress) {
                return false;
            }
            // The player handles the event first, so the callbacks find the movie already changed
            // by it; returning true then keeps Qt from delivering it a second time.
            watched->event(event);
            FireMouse(*event);
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            watched->event(event);
            FireMouse(*event);
            return true;
        case QEvent::ContextMenu:
            if (!m_suppressMenu) {
                return false;
            }
            if (OnContextPopup) {
                OnContextPopup(static_cast<QContextMenuEvent*>(event)->pos());
            }
            return true;
        case QEvent::Leave:
            if (OnMouseLeave) {
                OnMouseLeave();
            }
            return false;
        default:
            return false;
    }
}

void TFlashWrapper::FireMouse(QEvent& event) {
    const auto& mouse = static_cast<QMouseEvent&>(event);
    const QPoint pos = mouse.position().toPoint();
    switch (event.type()) {
        case QEvent::MouseButtonPress:
            if (OnMouseDown) {
                OnMouseDown(mouse.button(), pos);
            }
            break;
        case QEvent::MouseButtonDblClick:
            // Qt sends a double click in place of the second press, so for the other buttons it
            // counts as one more OnMouseDown.
            if (mouse.button() == Qt::LeftButton && OnDblClick) {
                OnDblClick();
            } else if (mouse.button() != Qt::LeftButton && OnMouseDown) {
                OnMouseDown(mouse.button(), pos);
            }
            break;
        case QEvent::MouseMove:
            if (OnMouseMove) {
                OnMouseMove(pos);
            }
            break;
        case QEvent::MouseButtonRelease:
            if (OnMouseUp) {
                OnMouseUp(mouse.button(), pos);
            }
            // A left double click has two releases and so gives OnClick, OnDblClick, OnClick.
            if (mouse.button() == Qt::LeftButton && OnClick) {
                OnClick();
            }
            break;
        default:
            break;
    }
}

void TFlashWrapper::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_player) {
        m_player->Widget().setGeometry(rect());
    }
}

void TFlashWrapper::paintEvent(QPaintEvent* /*event*/) {
    // The player's window covers the whole wrapper, so a fill beneath it would be wasted.
    if (m_player && m_movieSet && m_optimizedPaint) {
        return;
    }
    QPainter(this).fillRect(rect(), m_color);
}

}  // namespace shell::unit_picture
