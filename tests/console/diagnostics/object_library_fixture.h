#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>
#include <memory>

#include "console/diagnostics/database_builder.h"
#include "console/diagnostics/database_builder_channel_objects.h"
#include "console/shell/controls/directory_watch.h"
#include "console/shell/dll_res.h"
#include "console/shell/qvx_directories.h"
#include "console/shell/veto_tab_widget.h"
#include "platform/log/logger.h"
#include "tests/console/diagnostics/av_device_fixture.h"

namespace diagnostics {

// The Database view over the real service with the resource file loaded, and the helpers the
// "Objects" page's tests share: its folder, real object files, the watcher's events on the fake
// clock and answers for its modal dialogs.
class ObjectLibraryFixture : public AvDeviceFixture {
  protected:
    ObjectLibraryFixture() { m_context.dllRes = &m_res; }

    ~ObjectLibraryFixture() override {
        m_view.reset();
        m_context.dllRes = nullptr;
    }

    // The view as the program has it: its Objects folder made with the main window.
    void MakeView() {
        ASSERT_TRUE(m_res.IsLoaded()) << "the resource file gives the extensions";
        m_context.directories.ObjectsDir();
        m_view = std::make_unique<TfrmDatabaseBuilder>(m_context);
        m_view->resize(1000, 680);
        m_view->show();
    }

    // Shows a tab as a click on it would.
    void ClickTab(int index) {
        shell::VetoTabBar& bar = m_view->Tabs().Bar();
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(index).center());
    }

    TfrmDatabaseBuilderChannelObjects& Objects() {
        ClickTab(1);
        return *m_view->ChannelObjects();
    }

    QString ObjectsDir() const {
        return QString::fromStdString(m_context.directories.ObjectsDir().string());
    }

    QString ObjectFile(const QString& name) const { return ObjectsDir() + "/" + name; }

    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void WriteAll(const QString& path, const QByteArray& data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }

    // Writes a real object file of the channel `group` of a unit of `unitType`, its mute set
    // to `muted`.
    void WriteObject(const QString& path, int unitType, eGroup group, bool muted = false) {
        if (!m_objectSite) {
            m_objectSite = CreateSite();
        }
        const com::ComPtr<IQVXUnitObj> unit =
            AddUnit(*m_objectSite, static_cast<eObjectType>(unitType), 0);
        ASSERT_TRUE(unit);
        short first = 0;
        ASSERT_EQ(unit->get_FirstChannel(group, &first), S_OK);
        const bool single = group == grp_TELCOTX || group == grp_TELCORX;
        com::ComPtr<IDispatch> object;
        ASSERT_EQ(unit->get_GetChannelObject(
                      single ? short{1} : first, group, object.ReleaseAndGetAddressOf()),
                  S_OK);
        const com::ComPtr<IQVXChannel> channel = object.As<IQVXChannel>();
        ASSERT_TRUE(channel);
        ASSERT_EQ(channel->put_Mute(muted ? ON : OFF), S_OK);
        ASSERT_EQ(channel->SaveDocument(path.toStdU16String(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    }

    // The mute of an object file, read back through a channel of its kind.
    bool FileMuted(const QString& path, int unitType, eGroup group) {
        if (!m_objectSite) {
            m_objectSite = CreateSite();
        }
        const com::ComPtr<IQVXUnitObj> unit =
            AddUnit(*m_objectSite, static_cast<eObjectType>(unitType), 0);
        short first = 0;
        EXPECT_EQ(unit->get_FirstChannel(group, &first), S_OK);
        com::ComPtr<IDispatch> object;
        EXPECT_EQ(unit->get_GetChannelObject(first, group, object.ReleaseAndGetAddressOf()), S_OK);
        const com::ComPtr<IQVXChannel> channel = object.As<IQVXChannel>();
        EXPECT_EQ(channel->OpenDocument(path.toStdU16String(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
        eOnOffToggle mute = OFF;
        EXPECT_EQ(channel->get_Mute(&mute), S_OK);
        return mute == ON;
    }

    // Lets the page's watcher see the folder's changes and fire.
    void FolderChanged(TfrmDatabaseBuilderChannelObjects& page) {
        ASSERT_TRUE(ProcessEventsUntil([&] { return page.Watch().ChangePending(); }));
        m_timers.Advance(10);
    }

    static QStringList Children(TfrmDatabaseBuilderChannelObjects& page, int root) {
        QStringList names;
        const QTreeWidgetItem* item = page.Tree().topLevelItem(root);
        for (int i = 0; i < item->childCount(); ++i) {
            names << item->child(i)->text(0);
        }
        names.sort();
        return names;
    }

    // Runs `act` on the modal dialog of type T once it is the active one (looking for it a
    // bounded number of times).
    template <typename T>
    static void WhenModal(std::function<void(T&)> act, int attempts = 2000) {
        QTimer::singleShot(1, [act, attempts] {
            if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) {
                act(*dialog);
            } else if (attempts > 0) {
                WhenModal<T>(act, attempts - 1);
            } else {
                ADD_FAILURE() << "the dialog never came";
            }
        });
    }

    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "test"};
    shell::TDLLRes m_res{shell::TQvxDirectories().ResourceFile(), m_logger};
    com::ComPtr<IQVXSite> m_objectSite;
    std::unique_ptr<TfrmDatabaseBuilder> m_view;
};

}  // namespace diagnostics
