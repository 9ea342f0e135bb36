#pragma once

#include <QMap>
#include <QWidget>
#include <utility>
#include <vector>

#include "console/shell/unit_picture/movie_player.h"

namespace test {

// A movie player that records every variable written and answers reads from a script; any
// non-empty bytes load as a one-frame movie. Raise() plays a command of the movie. GUI thread.
class RecordingMoviePlayer : public QWidget, public shell::unit_picture::MoviePlayer {
  public:
    using Write = std::pair<QString, QString>;

    explicit RecordingMoviePlayer(QWidget& parent) : QWidget(&parent) {}

    QWidget& Widget() override { return *this; }

    bool Load(const QByteArray& data) override;
    void SetVariable(const QString& name, const QString& value) override;

    QString GetVariable(const QString& name) const override { return answers.value(name); }

    void SetCommandHandler(CommandHandler handler) override { m_handler = std::move(handler); }

    shell::unit_picture::eFlashReadyState ReadyState() const override;

    int TotalFrames() const override { return m_loaded ? 1 : 0; }

    int FrameNum() const override { return 0; }

    void SetFrameNum(int /*frame*/) override {}

    bool Playing() const override { return false; }

    void SetBackgroundColor(const QColor& color) override { background = color; }

    void SetExactFit(bool fit) override { exactFit = fit; }

    void ForgetChoice() override {}

    void Raise(const QString& command, const QString& args);

    std::vector<Write> writes;
    QMap<QString, QString> answers;
    QColor background;
    bool exactFit = false;

  private:
    bool m_loaded = false;
    CommandHandler m_handler;
};

}  // namespace test
