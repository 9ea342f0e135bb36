/*
 * Stands in for a movie player: it keeps the variables written to it in order, with repeats, and
 * passes raised commands to the handler.
 */
#include "tests/console/support/recording_movie_player.h"

namespace test {

bool RecordingMoviePlayer::Load(const QByteArray& data) {
    // An empty load also unloads: after it ReadyState is back to uninitialized.
    m_loaded = !data.isEmpty();
    return m_loaded;
}

void RecordingMoviePlayer::SetVariable(const QString& name, const QString& value) {
    writes.emplace_back(name, value);
}

shell::unit_picture::eFlashReadyState RecordingMoviePlayer::ReadyState() const {
    return m_loaded ? shell::unit_picture::frsComplete : shell::unit_picture::frsUninitialized;
}

void RecordingMoviePlayer::Raise(const QString& command, const QString& args) {
    // Without a handler the command is dropped.
    if (m_handler) {
        m_handler(command, args);
    }
}

}  // namespace test
