/*
 * Builds a unit view over the service's site with a recording player in place of the picture, and
 * gives the tests their two ways to it. What the view writes is read back from the player's list,
 * and what the view asks the picture is answered from the player's table, which tests fill before
 * the mouse or drag step. The resource pointer goes into the context before the view is built from
 * it.
 */
#include "tests/console/unit_view/unit_view_fixture.h"

namespace test {

UnitViewFixture::UnitViewFixture()
    : m_resources(shell::TQvxDirectories().ResourceFile(), m_logger) {
    m_context.dllRes = &m_resources;
    m_site = CreateSite();
    m_view = std::make_unique<views::TfrmUnitView>(m_context, m_ui, [this](QWidget& parent) {
        auto player = std::make_unique<RecordingMoviePlayer>(parent);
        m_player = player.get();
        return player;
    });
    m_view->resize(654, 608);
}

void UnitViewFixture::Bind(int type, short deviceId) {
    m_unit = AddUnit(*m_site, static_cast<eObjectType>(type), deviceId);
    ASSERT_TRUE(m_unit);
    // Activation needs a unit, hence the check before it.
    m_view->Activate(m_unit.Get(), nullptr);
    ASSERT_TRUE(m_player);
}

QStringList UnitViewFixture::Written(const QString& name) const {
    QStringList values;
    for (const auto& [variable, value] : m_player->writes) {
        if (variable == name) {
            values << value;
        }
    }
    return values;
}

QStringList UnitViewFixture::Writes() const {
    return Written(QStringLiteral("Write"));
}

void UnitViewFixture::PointAt(const QString& letter, int channel) const {
    m_player->answers[QStringLiteral("MouseGroup")] = letter;
    m_player->answers[QStringLiteral("MouseChannel")] = QString::number(channel);
}

void UnitViewFixture::DragOver(const QString& letter, int channel) const {
    m_player->answers[QStringLiteral("DragGroup")] = letter;
    m_player->answers[QStringLiteral("DragChannel")] = QString::number(channel);
}

}  // namespace test
