#pragma once

#include <QMenu>
#include <QPointer>

#include "console/views/base_channel.h"
#include "console/views/channel_matrix.h"
#include "console/views/matrix_adapter_com.h"

namespace views {

// The companion of a primary strip: the crosspoints of its channel in one line, the sources
// feeding it (a destination's) or the destinations it feeds (a source's). Choosing a partner
// opens that partner's strip beside this one, so that a signal can be followed from strip to
// strip; the strip holds at most one such opened strip. GUI thread.
class TfrmMatrixChannel : public TfrmBaseChannel {
  public:
    static constexpr QSize kSize{647, 105};

    TfrmMatrixChannel(shell::ConsoleContext& context,
                      const shell::TUserInterface& ui,
                      QWidget* parent = nullptr);
    ~TfrmMatrixChannel() override;

    void SetMode(TModeType mode) override;
    void RefreshAll() override;

    // Opens the strip of partner `channel` of `group` (nothing for a group this strip does not
    // open), replacing the one opened before.
    void OpenPartnerStrip(TcgChannels group, int channel);
    // Enables the menu's items for the grid's selected crosspoint.
    void PrepareMenu();

    TChannelMatrix& Grid() { return m_grid; }

    TMatrixAdapterCom& Adapter() { return m_adapter; }

    QMenu& Menu() { return m_menu; }

    TfrmBaseChannel* OpenedStrip() const { return m_opened; }

  protected:
    void DoActivate() override;
    void DoDeactivate() override;
    void SetupControls() override;

    void ShowAsObject() override {}

    int PictureId() const override { return 0; }

    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ConfigureGrid();
    void CloseOpenedStrip();

    TMatrixAdapterCom m_adapter;
    TChannelMatrix m_grid;
    QMenu m_menu;
    QAction* m_crossPoint;
    QAction* m_paste;
    QPointer<TfrmBaseChannel> m_opened;
};

}  // namespace views
